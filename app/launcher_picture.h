#pragma once
// The launcher's picture: a dark blue and violet night with a plasma glow, a ringed planet
// and stars, computed at start-up so the program carries no image file.

#include <cstdint>
#include <vector>

// RGBA rows, top row first, fully opaque.
std::vector<std::uint8_t> makeLauncherPicture(int width, int height);
