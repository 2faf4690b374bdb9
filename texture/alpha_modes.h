#pragma once
// The colour and alpha steps of picture textures, on Rgba8 pictures already made square.

#include "texture/image.h"
#include "texture/texture_desc.h"

// 255 − value for every red, green and blue byte; alpha bytes stay.
void invertColors(Image& picture);

// Writes the alpha of every texel by the request's alphaMode:
//   0, 2, 7 and unknown modes: unchanged;  1: params[0] × 255;
//   3: mask brightness;  4: 255 − mask brightness;  5: own brightness;  6: 255 − own brightness;
//   8, 9: radial ramp rising / falling outwards, centre (params[0], params[1]) and radius
//         params[2] as fractions of the width and height;
//   10–12: R, G or B;  13–15: 255 − R, G or B.
// Modes 3 and 4 need a mask of the picture's size; without one (it could not be decoded)
// the picture keeps its own alpha, as in mode 2.
void applyAlphaMode(Image& picture, const TextureDesc& desc, const Image* mask);
