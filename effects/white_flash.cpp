/*
 * Sets white with an alpha taken from triangleEnvelope and blends a screen quad in that colour;
 * before 0 and after duration_ it draws nothing.
 */
#include "effects/white_flash.h"

#include "effects/triangle_envelope.h"
#include "platform/gl/gl_dispatch.h"
#include "texture/screen_quad.h"

void WhiteFlash::render(int time) {
    const float t = static_cast<float>(time);
    if (t < 0.0f || t > duration_) return;
    glDispatch.color4f(1.0f, 1.0f, 1.0f, triangleEnvelope(t, duration_));
    drawScreenQuad({.x0 = x0_, .y0 = y0_, .x1 = x1_, .y1 = y1_, .blend = true, .srcFactor = GL_SRC_ALPHA,
                    .dstFactor = GL_ONE_MINUS_SRC_ALPHA});
}
