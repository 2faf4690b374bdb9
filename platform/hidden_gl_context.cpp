/*
 * Opens a small hidden window, retrying once with another video driver.
 */
#include "platform/hidden_gl_context.h"

namespace {

GlWindowRequest hiddenWindow() {
    GlWindowRequest request;
    request.x = 0;
    request.y = 0;
    request.flags = SDL_WINDOW_HIDDEN;
    return request;
}

}  // namespace

HiddenGlContext::HiddenGlContext() {
    window_.emplace(hiddenWindow());
    if (window_->ok()) return;
    window_.reset();
    // SDL reads this hint when video starts, so it must precede the second attempt; resetting it
    // leaves later starts unaffected.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    window_.emplace(hiddenWindow());
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
