#pragma once
// Numbers in reports: floats as their shortest decimal form, so 0.2f reads 0.2 rather than
// the digits of its widening to double; vectors and the nine motion values built of them.

#include "tools/inspect/inspect_command.h"

#include "math/vector.h"

#include <charconv>
#include <cstdlib>

inline double reportFloat(float f) {
    char text[32];
    char* end = std::to_chars(text, text + sizeof text - 1, f).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

inline InspectReport reportVec3(const Vec3& v) {
    return InspectReport::array({reportFloat(v.x), reportFloat(v.y), reportFloat(v.z)});
}

// Position, heading, pitch, bank and scale, by name.
InspectReport reportMotionValues(const float* values);
