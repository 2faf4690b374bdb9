#include "effects/zoom_glow_fade.h"

#include "texture/texture.h"

#include <SDL2/SDL_opengl.h>

namespace {

// How far the fade has come. A length of zero or less has ended at once instead of
// dividing by zero into a NaN colour.
float progress(int time, int length) {
    return length > 0 ? static_cast<float>(time) / static_cast<float>(length) : 1.0f;
}

}  // namespace

ZoomGlowFade::ZoomGlowFade(Effect* wrapped, int timeOffset, int length)
    : wrapped_(wrapped), timeOffset_(timeOffset), length_(length), screenCopy_(createScreenCopyTexture()) {
    screenCopyTexture = screenCopy_.get();
}

ZoomGlowFade::~ZoomGlowFade() {
    if (screenCopyTexture == screenCopy_.get()) screenCopyTexture = nullptr;
}

float ZoomGlowFade::alphaAt(int time, int length) { return (1.0f - progress(time, length)) * 0.25f; }

ScreenRect ZoomGlowFade::copyCorners(int time, int length, int copy) {
    const float step = progress(time, length) * 0.25f;
    const float e = static_cast<float>(copy) * step;
    return {-e, -e, 1.0f + e, 1.0f + e};
}

void ZoomGlowFade::render(int time) {
    captureScreenCopy(*wrapped_, time + timeOffset_);
    ScreenRect corners[copies];
    for (int i = 0; i < copies; ++i) corners[i] = copyCorners(time, length_, i);
    drawScreenCopies(corners, copies, alphaAt(time, length_));
}
