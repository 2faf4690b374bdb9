#include "effects/pulse_picture.h"

#include "platform/gl/gl_dispatch.h"
#include "texture/screen_quad.h"
#include "texture/texture_cache.h"

#include <cmath>

PulsePicture::PulsePicture(const char* fileName, float period, float offset, float amplitude)
    : picture_(textureCache.get(fileName)), period_(period), offset_(offset), amplitude_(amplitude) {}

float PulsePicture::alphaAt(int time) const {
    // 6.28 rather than 2π: one pulse lasts a little longer than the period.
    return static_cast<float>(std::sin(6.28 / period_ * static_cast<float>(time)) * amplitude_ + offset_);
}

void PulsePicture::render(int time) {
    // GL clamps the alpha: at 0 or below the picture blends to nothing, so it is not drawn,
    // which spares the rasteriser a full-screen layer for most of each pulse with an offset
    // below 0.
    const float alpha = alphaAt(time);
    if (alpha <= 0.0f) return;
    glDispatch.color4f(1.0f, 1.0f, 1.0f, alpha);
    drawScreenQuad({.texture = picture_, .blend = true, .srcFactor = GL_SRC_ALPHA,
                    .dstFactor = GL_ONE_MINUS_SRC_ALPHA});
}
