/*
 * Captures the wrapped effect in the shared screen texture, then draws that texture several times,
 * each copy overhanging the sides by one more music-driven step.
 */
#include "effects/level_glow.h"

#include "platform/music_level.h"

#include <SDL2/SDL_opengl.h>

LevelGlow::LevelGlow(Effect* wrapped, int timeOffset) : wrapped_(wrapped), timeOffset_(timeOffset) {}

float LevelGlow::stretchFor(float level) {
    const float above = level > 0.2f ? level - 0.2f : 0.0f;
    return above * above;
}

// At level 0.7 the step is 0.25, so copy 3 spans -0.75 to 1.75 while copy 0 fits the screen
// exactly.
ScreenRect LevelGlow::copyCorners(float stretch, int copy) {
    const float e = static_cast<float>(copy) * stretch;
    return {-e, 0.0f, 1.0f + e, 1.0f};
}

void LevelGlow::render(int time) {
    // Without the shared texture (no ZoomGlowFade built yet) the section is shown plainly.
    if (!screenCopyTexture) {
        wrapped_->render(time + timeOffset_);
        return;
    }
    captureScreenCopy(*wrapped_, time + timeOffset_);
    const float stretch = stretchFor(musicLevel());
    ScreenRect corners[copies];
    for (int i = 0; i < copies; ++i) corners[i] = copyCorners(stretch, i);
    drawScreenCopies(corners, copies, 0.25f);
}
