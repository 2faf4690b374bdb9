#pragma once
// The placement of a scene item from its nine motion values (position x, y, z; heading,
// pitch, bank in degrees; scale x, y, z). LightWave turns heading and pitch the other way
// round from OpenGL, so both enter their rotations negated; bank is used as stored.

#include "math/matrix.h"
#include "math/vector.h"

// Degrees to radians, as the items have always converted them.
constexpr float itemDegreesToRadians = 0.01745328f;

// R = Ry(−heading) · Rx(−pitch) · Rz(bank).
void itemRotation(const float values[9], Mat4& out);
// T(position) · R: a light's local matrix.
void itemPlacement(const float values[9], Mat4& out);
// T(position) · R · S(scale) · T(−pivot): an object's local matrix.
void itemPlacement(const float values[9], const Vec3& pivot, Mat4& out);
