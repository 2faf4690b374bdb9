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

class SceneCamera : public Frustum {
public:
    SceneCamera();
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;

    // Evaluates the motion at the frame and copies position and angles onto the Frustum.
    void update(double frame);
    // The position carried by the parent's world matrix; the camera's own rotation never
    // moves it.
    void worldPosition(Vec3& out) const;
    // Towards the target's own motion position from the camera's own (parents are not
    // applied to either), or the camera's rotation applied to (0, 0, −1). Not normalised.
    void viewDirection(Vec3& out) const;
    // (0, 1, 0) with a target, else the camera's rotation applied to (0, 1, 0).
    void upVector(Vec3& out) const;
    // LookAt(origin, viewDirection, upVector) · T(−worldPosition).
    void viewMatrix(Mat4& out) const;
    SceneObject* parent() const { return sceneObjectByNumber(sceneObjects, parentIndex); }
    SceneObject* target() const { return sceneObjectByNumber(sceneObjects, targetIndex); }

    float scale[3] = {};  // the motion's scale channels, not used
    Motion motion;
    std::int32_t targetIndex = 0;
    std::int32_t parentIndex = 0;
    Envelope zoom;
    Mat4 localMatrix;
    const SceneObjectList* sceneObjects = nullptr;  // set by finishLoad
};
