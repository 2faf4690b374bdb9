#pragma once
// The normaliser cube map: each texel holds the unit vector towards it, encoded as
// RGB bytes trunc(v × 127 + 128), so a lookup with any direction gives it normalised.

#include <cstdint>

// Fills edge × edge × 3 bytes with face f (0 to 5: +X, −X, +Y, −Y, +Z, −Z), rows first.
void normalizerFace(int face, int edge, std::uint8_t* rgb);
// Uploads the six faces as level 0 of the cube map currently bound, with clamped wraps and
// linear filters. False when the buffer cannot be had.
bool buildNormalizerFaces(int edge);
