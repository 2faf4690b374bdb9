#pragma once
// Textures for object tests that never build a GL object: surfaces hold them, the render
// state binds them (a recorder then sees their names) and tests compare their addresses.

#include "texture/texture.h"

#include <cstddef>

struct StandInTexture : Texture {
    StandInTexture() = default;
};

// Stand-in number i (modulo 64), named 100 + i; the same i gives the same texture.
inline Texture* standInTexture(std::size_t i) {
    static StandInTexture textures[64];
    StandInTexture& texture = textures[i % 64];
    texture.glName = static_cast<GLuint>(100 + i % 64);
    return &texture;
}
