#include "effects/periodic_glow.h"

#include <SDL2/SDL_opengl.h>

PeriodicGlow::PeriodicGlow(Effect* wrapped, int plainTime, int glowTime, float amplitude)
    : wrapped_(wrapped), plainTime_(plainTime), glowTime_(glowTime), amplitude_(amplitude) {}

PeriodicGlow::Phase PeriodicGlow::phaseAt(int time, int plainTime, int glowTime, float amplitude) {
    const int period = plainTime + glowTime;
    // A period of zero or less has no glow window; it plays plainly rather than divide by zero.
    if (period <= 0) return {true, 0.0f};
    // A negative time keeps a negative remainder and so plays plainly while plainTime > 0.
    const int m = time % period;
    if (m < plainTime) return {true, 0.0f};
    const int u = m - plainTime;  // 0 <= u < glowTime
    const int half = glowTime / 2;
    const float g = static_cast<float>(glowTime);
    const float stretch = u < half ? 2.0f * amplitude * static_cast<float>(u) / g
                                   : amplitude - 2.0f * amplitude * static_cast<float>(u - half) / g;
    return {false, stretch};
}

ScreenRect PeriodicGlow::copyCorners(float stretch, int copy) {
    if (copy == 0) return {0.0f, 0.0f, 1.0f + stretch, 1.0f};
    return {-stretch, 0.0f, 1.0f, 1.0f};
}

void PeriodicGlow::render(int time) {
    const Phase phase = phaseAt(time, plainTime_, glowTime_, amplitude_);
    // Without the shared texture (no ZoomGlowFade built yet) the section is shown plainly.
    if (phase.plain || !screenCopyTexture) {
        wrapped_->render(time);
        return;
    }
    captureScreenCopy(*wrapped_, time);
    ScreenRect corners[copies];
    for (int i = 0; i < copies; ++i) corners[i] = copyCorners(phase.stretch, i);
    drawScreenCopies(corners, copies, 0.5f);
}
