#pragma once
// Sine and cosine of a float angle in radians, for the grid surfaces and textured grids.

#include <cmath>

inline float sinRadians(float angle) { return std::sin(angle); }
inline float cosRadians(float angle) { return std::cos(angle); }
