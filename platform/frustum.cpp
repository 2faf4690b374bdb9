#include "platform/frustum.h"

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
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(left, right, bottom, top, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void Frustum::applyView() const {
    glLoadIdentity();
    glRotatef(heading, 0, 1, 0);
    glRotatef(pitch, 1, 0, 0);
    glRotatef(bank, 0, 0, 1);
    glTranslatef(-x, -y, -z);
}
