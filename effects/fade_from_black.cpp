#include "effects/fade_from_black.h"

#include "texture/screen_quad.h"

void FadeFromBlack::render(int time) {
    const float t = static_cast<float>(time);
    if (!(t < duration_)) return;
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f - t / duration_);
    drawScreenQuad(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0);
}
