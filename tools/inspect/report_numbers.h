#pragma once
// Floats in reports as their shortest decimal form, so 0.2f reads 0.2 rather than the
// digits of its widening to double.

#include <charconv>
#include <cstdlib>

inline double reportFloat(float f) {
    char text[32];
    char* end = std::to_chars(text, text + sizeof text - 1, f).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}
