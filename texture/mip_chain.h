#pragma once
// Box-filtered mip levels of square RGBA textures, computed in place.

#include <cstdint>

// Replaces the edge × edge RGBA texels at `pixels` by the next level (edge / 2 square) at
// the start of the same buffer: each byte the sum of its 2 × 2 block shifted right by 2.
void halveMipLevel(std::uint8_t* pixels, int edge);
