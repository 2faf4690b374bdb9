#pragma once
// One light of a scene: colour, type, keyed motion, an optional parent and target object,
// and the envelopes of intensity, range, cone angle and lens flare. Lights are numbered
// GL_LIGHT0 plus their slot; OpenGL offers eight, so lights past the eighth are kept as
// data (flares still read them) but get no OpenGL set-up.

#include "anim/envelope.h"
#include "anim/motion.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "scene/scene_object.h"

#include <cstdint>

class SceneLight {
public:
    static constexpr int glLightLimit = 8;
    enum Type { Distant = 0, Spot = 2 };  // any other type is a point light

    // slot: the light's place among the scene's lights, from 0.
    explicit SceneLight(int slot);
    SceneLight(const SceneLight&) = delete;
    SceneLight& operator=(const SceneLight&) = delete;

    // Evaluates the motion at the frame, copies its values and rebuilds localMatrix.
    void update(double frame);
    // The parent object's world matrix times localMatrix, or localMatrix alone.
    void worldMatrix(Mat4& out) const;
    void worldPosition(Vec3& out) const;
    SceneObject* parent() const { return sceneObjectByNumber(sceneObjects, parentIndex); }
    SceneObject* target() const { return sceneObjectByNumber(sceneObjects, targetIndex); }
    // Multiplies worldMatrix onto the current OpenGL matrix.
    void applyGlTransform() const;
    // update(frame), then the light's OpenGL set-up under the modelview matrix current at
    // the call (the camera's view): orientation, spot cut-off, attenuation, enable, colour
    // and position. The caller skips it for lights past the eighth.
    void applyGl(double frame);
    // The spot cut-off OpenGL accepts for a cone angle: 0 to 90 degrees.
    static float spotCutoff(float coneDegrees);
    // Whether OpenGL has a light of this number.
    bool hasGlLight() const { return slot_ < glLightLimit; }

    std::uint32_t glLight;  // GL_LIGHT0 + slot
    float values[motionChannelCount] = {};  // the scale values are not used
    // A file that never gives "LightColor" or "LightType" gets a white distant light.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t type = Distant;
    Motion motion;
    std::int32_t parentIndex = 0;
    std::int32_t targetIndex = 0;
    Mat4 localMatrix;
    const SceneObjectList* sceneObjects = nullptr;  // set by finishLoad
    Envelope intensity;
    Envelope range;
    Envelope coneAngle;  // degrees; no keys until "ConeAngle"
    std::int32_t hasFlare = 0;
    Envelope flareIntensity;
    float flareFade = 0.0f;       // flare visibility 0..1
    float flareLastFrame = 0.0f;  // scene frame of the latest fade step

private:
    int slot_;
};
