/*
 * Places a light in the scene: update() turns its motion into values and localMatrix, and the
 * world functions carry that matrix through the parent. They only read stored state, so update()
 * for the frame comes first.
 */
#include "scene/scene_light.h"

#include "scene/item_transform.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>

SceneLight::SceneLight(int slot) : glLight(GL_LIGHT0 + static_cast<std::uint32_t>(slot)), slot_(slot) {
    mat4Identity(localMatrix);
    intensity.makeConstant(1.0f);
    range.makeConstant(0.0f);
    flareIntensity.makeConstant(1.0f);
}

void SceneLight::update(double frame) {
    motion.evaluate(frame);
    std::copy(motion.values, motion.values + motionChannelCount, values);
    itemPlacement(values, localMatrix);
}

void SceneLight::worldMatrix(Mat4& out) const {
    const SceneObject* p = parent();
    if (!p) {
        out = localMatrix;
        return;
    }
    Mat4 parentWorld;
    p->worldMatrix(parentWorld);
    // The light's own placement acts on a point first, then the parent's.
    mat4Multiply(parentWorld, localMatrix, out);
}

void SceneLight::worldPosition(Vec3& out) const {
    Mat4 world;
    worldMatrix(world);
    mat4TransformPoint(world, Vec3{}, out);
}
