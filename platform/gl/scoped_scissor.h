#pragma once
// Holds drawing and clears to a box of pixels for one scope, inside whatever scissor box was
// already set, and puts the scissor test and box back as they were when it ends.

#include <SDL2/SDL_opengl.h>

// Window pixels from (x0, y0) up to but not including (x1, y1).
struct PixelBox {
    int x0, y0, x1, y1;
};

class ScopedScissor {
public:
    explicit ScopedScissor(const PixelBox& box);
    ~ScopedScissor();
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;

    // Whether no pixel is left to draw on.
    bool empty() const { return empty_; }

private:
    GLint previous_[4] = {};
    bool wasOn_ = false;
    bool empty_ = false;
};
