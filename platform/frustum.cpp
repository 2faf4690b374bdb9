/*
 * Loads a viewer's perspective projection and placement into the OpenGL matrices through
 * glDispatch.
 */
#include "platform/frustum.h"
#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL_opengl.h>

Frustum projection;

void Frustum::set(double l, double r, double b, double t, double n, double f) {
    left = l;
    right = r;
    bottom = b;
    top = t;
    nearPlane = n;
    farPlane = f;
}

void Frustum::setPosition(float px, float py, float pz) {
    x = px;
    y = py;
    z = pz;
}

void Frustum::applyProjection() const {
    glDispatch.matrixMode(GL_PROJECTION);
    glDispatch.loadIdentity();
    glDispatch.frustum(left, right, bottom, top, nearPlane, farPlane);
    glDispatch.matrixMode(GL_MODELVIEW);
}

void Frustum::applyView() const {
    glDispatch.loadIdentity();
    glDispatch.rotatef(heading, 0, 1, 0);
    glDispatch.rotatef(pitch, 1, 0, 0);
    glDispatch.rotatef(bank, 0, 0, 1);
    // Issued last, so it reaches vertices first: the world shifts by minus the viewer's position,
    // then turns by bank, pitch and heading.
    glDispatch.translatef(-x, -y, -z);
}
