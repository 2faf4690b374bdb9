#include "effects/white_flash.h"

#include "effects/triangle_envelope.h"
#include "texture/screen_quad.h"

void WhiteFlash::render(int time) {
    const float t = static_cast<float>(time);
    if (t < 0.0f || t > duration_) return;
    glColor4f(1.0f, 1.0f, 1.0f, triangleEnvelope(t, duration_));
    drawScreenQuad(nullptr, x0_, y0_, x1_, y1_, 0, 0, 1, 1, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0);
}
