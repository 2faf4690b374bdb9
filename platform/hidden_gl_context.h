#pragma once
// A hidden window with an OpenGL context made current, for the commands that need GL but
// show nothing (the capability report, the inspector). The display's video driver first,
// then SDL's offscreen one, which gives a Mesa context with no display at all.

#include "platform/gl_window.h"

#include <optional>

class HiddenGlContext {
public:
    HiddenGlContext();
    // Whatever holds GL objects must have released them before this runs.
    ~HiddenGlContext() = default;
    HiddenGlContext(const HiddenGlContext&) = delete;
    HiddenGlContext& operator=(const HiddenGlContext&) = delete;

    // False when neither video driver gave a context; SDL_GetError says why.
    bool ok() const { return window_ && window_->ok(); }

private:
    std::optional<GlWindow> window_;
};
