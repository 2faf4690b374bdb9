#pragma once
// The scene's camera: a Frustum placed by a keyed motion, with an optional parent object
// that carries its position and an optional target object it looks at. The zoom envelope
// narrows the view (its use is the renderer's).

#include "anim/envelope.h"
#include "anim/motion.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "platform/frustum.h"
#include "scene/scene_object.h"

#include <cstdint>

class Scene;

// A culling plane: a point p lies on its outer side when a·p.x + b·p.y + c·p.z + d ≥ 0.
struct FrustumPlane {
    float a = 0, b = 0, c = 0, d = 0;
    bool outside(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d >= 0.0f; }
};

class SceneCamera : public Frustum {
public:
    // The camera of `scene`, which owns it and sizes its view by the scene's unit scale.
    explicit SceneCamera(const Scene& scene);
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;

    // Evaluates the motion at the frame and copies position and angles onto the Frustum.
    void update(double frame);
    // The position carried by the parent's world matrix; the camera's own rotation never
    // moves it.
    void worldPosition(Vec3& out) const;
    // Towards the target's own motion position from the camera's own (parents are not
    // applied to either), or the camera's rotation applied to (0, 0, −1) without a target
    // or with one at the camera's very position. Not normalised.
    void viewDirection(Vec3& out) const;
    // (0, 1, 0) towards a target, but the heading's level forward direction when the target
    // is straight above or below; else the camera's rotation applied to (0, 1, 0).
    void upVector(Vec3& out) const;
    // LookAt(origin, viewDirection, upVector) · T(−worldPosition).
    void viewMatrix(Mat4& out) const;
    // update(frame) and the zoom at the frame; sets the frustum from its scene's unit scale
    // (the zoom moves only the near plane), loads the view matrix on the modelview matrix and
    // the frustum on the projection matrix, leaving the modelview matrix current.
    void apply(double frame);
    // World-space planes left, right, top, bottom, near and far of the view apply() set up,
    // normals pointing out of the view.
    void frustumPlanes(FrustumPlane out[6]) const;
    // The near distance at the latest zoom value.
    float nearDistance() const { return unitScale() * zoom.value * 0.08f; }
    float unitScale() const;
    SceneObject* parent() const { return sceneObjectByNumber(sceneObjects, parentIndex); }
    SceneObject* target() const { return sceneObjectByNumber(sceneObjects, targetIndex); }

    float scale[3] = {};  // the motion's scale channels, not used
    Motion motion;
    std::int32_t targetIndex = 0;
    std::int32_t parentIndex = 0;
    Envelope zoom;
    Mat4 localMatrix;
    const SceneObjectList* sceneObjects = nullptr;  // set by finishLoad

private:
    const Scene& scene_;
};
