/*
 * Computes the faces of a cube map whose texels hold their own normalised direction, and uploads
 * them to the cube map bound by the caller. One buffer, allocated before the first GL call, is
 * refilled and uploaded face by face, so a false result leaves GL's state as it was.
 */
#include "platform/gl/gl_dispatch.h"
#include "texture/normalizer_cube_map.h"

#include <SDL2/SDL_opengl.h>

#include <cmath>
#include <new>
#include <vector>

void normalizerFace(int face, int edge, std::uint8_t* rgb) {
    for (int t = 0; t < edge; ++t)
        for (int s = 0; s < edge; ++s) {
            // Texel centres, scaled to −1..1: edge 2 gives −0.5 and 0.5.
            const float sc = (float(s) + 0.5f) / float(edge) * 2.0f - 1.0f;
            const float tc = (float(t) + 0.5f) / float(edge) * 2.0f - 1.0f;
            float v[3];
            // Inverts GL's cube map face selection, so the signs must match its conventions. One
            // component is ±1, which keeps the length at 1 or more.
            switch (face) {
            case 0: v[0] = 1; v[1] = -tc; v[2] = -sc; break;
            case 1: v[0] = -1; v[1] = -tc; v[2] = sc; break;
            case 2: v[0] = sc; v[1] = 1; v[2] = tc; break;
            case 3: v[0] = sc; v[1] = -1; v[2] = -tc; break;
            case 4: v[0] = sc; v[1] = -tc; v[2] = 1; break;
            default: v[0] = -sc; v[1] = -tc; v[2] = -1; break;
            }
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            std::uint8_t* texel = rgb + (static_cast<std::size_t>(t) * edge + s) * 3;
            for (int k = 0; k < 3; ++k) texel[k] = static_cast<std::uint8_t>(v[k] / length * 127.0f + 128.0f);
        }
}

bool buildNormalizerFaces(int edge) {
    if (edge <= 0) return false;
    std::vector<std::uint8_t> rgb;
    try {
        rgb.resize(static_cast<std::size_t>(edge) * edge * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    glDispatch.texParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glDispatch.texParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glDispatch.texParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 exists; GL's default mipmapped minification would make the texture incomplete.
    glDispatch.texParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Rows are packed: at edge 2 they take 6 bytes, where GL's default alignment of 4 would step
    // 8. The setting stays at 1 afterwards.
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int face = 0; face < 6; ++face) {
        normalizerFace(face, edge, rgb.data());
        // The six face targets are consecutive constants, in the order of normalizerFace's cases.
        glDispatch.texImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB8, edge, edge, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     rgb.data());
    }
    return true;
}
