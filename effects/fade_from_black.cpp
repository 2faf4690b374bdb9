/*
 * Lays a black quad over the frame with alpha falling linearly, for example 0.75 at 500 of 2000
 * ms.
 */
#include "effects/fade_from_black.h"

#include "platform/gl/gl_dispatch.h"
#include "texture/screen_quad.h"

void FadeFromBlack::render(int time) {
    const float t = static_cast<float>(time);
    if (!(t < duration_)) return;
    glDispatch.color4f(0.0f, 0.0f, 0.0f, 1.0f - t / duration_);
    drawScreenQuad({.blend = true, .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE_MINUS_SRC_ALPHA});
}
