/*
 * Draws one alpha-blended quad whose opacity is a piecewise linear function of local time; nothing
 * is drawn before time 0.
 */
#include "effects/logo_fade.h"

#include "platform/gl/gl_dispatch.h"
#include "texture/screen_quad.h"
#include "texture/texture_cache.h"

LogoFade::LogoFade(const char* fileName, float duration, float x0, float y0, float x1, float y1)
    : duration_(duration), picture_(textureCache.get(fileName)), x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}

float LogoFade::alphaAt(float t, float duration) {
    if (t > duration) return 1.0f - (t - duration) * 0.00033333333f;
    // With duration 5000 the rise takes 3000 ms, so t = 1500 gives 0.5. At durations of 2000 or
    // less, times from 0 on skip this division.
    if (t < duration - 2000.0f) return t / (duration - 2000.0f);
    return 1.0f;
}

void LogoFade::render(int time) {
    const float t = static_cast<float>(time);
    if (t < 0.0f) return;
    glDispatch.color4f(1.0f, 1.0f, 1.0f, alphaAt(t, duration_));
    drawScreenQuad({.texture = picture_, .x0 = x0_, .y0 = y0_, .x1 = x1_, .y1 = y1_, .blend = true,
                    .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE_MINUS_SRC_ALPHA});
}
