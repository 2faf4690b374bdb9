/*
 * Draws its quad only from time 0 to the duration, both ends included, with triangleEnvelope
 * supplying the alpha.
 */
#include "effects/picture_flash.h"

#include "effects/triangle_envelope.h"
#include "platform/gl/gl_dispatch.h"
#include "texture/screen_quad.h"
#include "texture/texture_cache.h"

PictureFlash::PictureFlash(const char* fileName, float duration, float x0, float y0, float x1, float y1)
    : duration_(duration), picture_(textureCache.get(fileName)), x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}

void PictureFlash::render(int time) {
    const float t = static_cast<float>(time);
    if (t < 0.0f || t > duration_) return;
    glDispatch.color4f(1.0f, 1.0f, 1.0f, triangleEnvelope(t, duration_));
    // A destination factor of one keeps the frame at full strength, so black parts of the picture
    // leave it unchanged.
    drawScreenQuad({.texture = picture_, .x0 = x0_, .y0 = y0_, .x1 = x1_, .y1 = y1_, .blend = true,
                    .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE});
}
