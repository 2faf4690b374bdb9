/*
 * Converts the current music level into a sideways overhang and draws one additive quad that wide,
 * while the effect's own local time sets the brightness. The two inputs are independent, so a loud
 * passage widens the picture but does not brighten it.
 */
#include "effects/beat_picture.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/music_level.h"
#include "effects/triangle_envelope.h"
#include "texture/screen_quad.h"
#include "texture/texture_cache.h"

BeatPicture::BeatPicture(const char* fileName, float duration)
    : duration_(duration), picture_(textureCache.get(fileName)) {}

float BeatPicture::stretchFor(float level) {
    // Only the part above 0.2 counts, squared, so quiet passages leave the picture still.
    const float above = level > 0.2f ? level - 0.2f : 0.0f;
    // At level 0.7 the excess is 0.5 and its square 0.25, so the picture reaches half a screen
    // width past each side.
    const float loudness = above * above;
    return 2.0f * loudness;
}

void BeatPicture::render(int time) {
    const float t = static_cast<float>(time);
    if (t < 0.0f || t > duration_) return;
    const float w = stretchFor(musicLevel());
    glDispatch.color4f(1.0f, 1.0f, 1.0f, triangleEnvelope(t, duration_));
    drawScreenQuad({.texture = picture_, .x0 = -w, .x1 = 1 + w, .blend = true, .srcFactor = GL_SRC_ALPHA,
                    .dstFactor = GL_ONE});
}
