#pragma once
// What particle sprites need from the scene being drawn: the camera's view direction and up
// vector, and the world matrix of the object being drawn. The scene renderer installs the
// source (it reads its current scene's camera and current object); without one, sprites face
// a camera looking down −z with +y up at an object placed by the identity.

#include "math/matrix.h"
#include "math/vector.h"

struct ParticleView {
    Vec3 viewDirection{0.0f, 0.0f, -1.0f};
    Vec3 upVector{0.0f, 1.0f, 0.0f};
    Mat4 worldMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};

using ParticleViewSource = void (*)(ParticleView& view);
extern ParticleViewSource particleViewSource;
