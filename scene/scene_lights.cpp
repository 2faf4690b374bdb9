// The OpenGL side of a scene light: its place on the modelview matrix and its set-up.

#include "scene/scene_light.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>

// The same matrix the flares and the targeted lights read, so the lighting cannot drift from
// them: the parent's world matrix times the light's translation and rotations.
void SceneLight::applyGlTransform() const {
    Mat4 world;
    worldMatrix(world);
    glDispatch.multMatrixf(world.data());
}

// OpenGL rejects cut-offs outside 0..90 (other than 180) and keeps the light's previous
// one, which may be another scene's; a cone wider than a half space lights the half space.
float SceneLight::spotCutoff(float coneDegrees) { return std::clamp(coneDegrees, 0.0f, 90.0f); }

void SceneLight::applyGl(double frame) {
    update(frame);
    glDispatch.pushMatrix();

    if (const SceneObject* t = target()) {
        // Pointed at the target's pivot; a targeted light ignores its parent.
        Mat4 targetWorld;
        t->worldMatrix(targetWorld);
        Vec3 aim, from;
        mat4TransformPoint(targetWorld, t->pivot, aim);
        worldPosition(from);
        Mat4 look, turn;
        mat4LookAt(0.0, 0.0, 0.0, aim.x - from.x, aim.y - from.y, aim.z - from.z, 0.0, 1.0, 0.0, look);
        glDispatch.translatef(values[0], values[1], values[2]);
        if (mat4Invert(look, turn)) glDispatch.multMatrixf(turn.data());
    } else {
        applyGlTransform();
    }

    if (type == Spot) {
        static const GLfloat down[4] = {0.0f, 0.0f, -1.0f, 1.0f};
        glDispatch.lightfv(glLight, GL_SPOT_DIRECTION, down);
        coneAngle.evaluate(frame);
        glDispatch.lightf(glLight, GL_SPOT_CUTOFF, spotCutoff(coneAngle.value));
    } else {
        glDispatch.lightf(glLight, GL_SPOT_CUTOFF, 180.0f);
    }

    range.evaluate(frame);
    const float r = range.value;
    glDispatch.lightf(glLight, GL_QUADRATIC_ATTENUATION, r != 0.0f ? 0.25f / r : 0.0f);
    glDispatch.lightf(glLight, GL_CONSTANT_ATTENUATION, r != 0.0f ? 0.0f : 1.0f);

    renderState->enable(glLight);
    static const GLfloat noAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glDispatch.lightfv(glLight, GL_AMBIENT, noAmbient);
    intensity.evaluate(frame);
    const float i = intensity.value;
    const GLfloat diffuse[4] = {color[0] * i, color[1] * i, color[2] * i, 1.0f};
    glDispatch.lightfv(glLight, GL_DIFFUSE, diffuse);

    static const GLfloat distant[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    static const GLfloat positional[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glDispatch.lightfv(glLight, GL_POSITION, type == Distant ? distant : positional);
    glDispatch.popMatrix();
}
