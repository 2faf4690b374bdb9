#pragma once
// The screen-aligned rectangle every overlay, fade and screen copy is drawn with.

#include "platform/gl/gl_dispatch.h"
#include "texture/texture.h"

#include <SDL2/SDL_opengl.h>


// The fixed projection every full-screen drawing uses, independent of any scene: the frustum
// ±0.133 × ±0.1 from 0.1 to 2, both matrices pushed, the modelview identity and current.
// popScreenProjection restores both and leaves the modelview current.
void pushScreenProjection();
void popScreenProjection();

// The texture coordinates of a quad (TexCoordRect, texture/texture.h): corner (x0, y0) gets
// (s0, t0), (x0, y1) gets (s0, t1), (x1, y1) gets (s1, t1), (x1, y0) gets (s1, t0).

// One screen-aligned rectangle, written at the call with designated initialisers; what is
// left out is the whole screen, the whole texture, untextured and unblended.
struct ScreenQuadDesc {
    // Null: untextured, in the current colour.
    Texture* texture = nullptr;
    // Corners in viewport fractions, (0, 0) top left and (1, 1) bottom right; values outside
    // 0..1 reach beyond the screen.
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    TexCoordRect texCoords = {0.0f, 0.0f, 1.0f, 1.0f};
    // On: glDispatch.blendFunc(srcFactor, dstFactor); off: blending off and the factors unused.
    bool blend = false;
    GLenum srcFactor = GL_ONE;
    GLenum dstFactor = GL_ZERO;
    // With a texture: opaque white first, so the picture shows as it is.
    bool forceWhite = false;
};

// Leaves lighting, fog and alpha test off, blending as asked, texture units 1 and up off and
// unit 0 with the quad's texture (or 2D off without one); restores both matrices, the
// modelview matrix mode, depth test, face culling, the depth mask and the normal array. The
// quad's coordinate arrays stay valid after the call: unit 0's coordinate-array request and
// the vertex pointer keep pointing at them until the next user sets its own.
void drawScreenQuad(const ScreenQuadDesc& quad);

// The viewport painted in one colour, as the untextured, unblended full-screen quad would
// paint it, and the state left as that quad leaves it; but by a clear held to the viewport
// (and to the scissor box a caller set), so that the rasteriser shades no fragment for it.
void fillScreen(const float colour[4]);

// The weighted mean of `count` layers of one texture over the rectangle, in one pass: unit
// i samples `texture` at layers[i] with weight weights[i] (null: all equal), the units
// average them with GL_EXT_texture_env_combine, and the result is blended with (srcFactor,
// dstFactor) carrying the current colour's alpha (the texture's alpha plays no part).
// Otherwise as drawScreenQuad, with units count and up off. Returns false and draws nothing
// when the driver lacks the combine modes or `count` units.
bool drawScreenQuadMean(Texture* texture, float x0, float y0, float x1, float y1, const TexCoordRect* layers,
                        const float* weights, int count, GLenum srcFactor, GLenum dstFactor);
