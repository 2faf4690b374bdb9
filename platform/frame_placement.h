#pragma once
// The show drawn at a 4:3 size of its own and placed in a frame of another shape: centred,
// at the frame's full height with black bars at the sides when the frame is wider, at its
// full width with bars above and below when it is taller. Every effect's screen arithmetic
// keeps seeing a 4:3 screen.

#include <SDL2/SDL_opengl.h>

struct PictureRect {
    int x = 0;  // from the frame's left
    int y = 0;  // from the frame's bottom, as GL counts rows
    int width = 0;
    int height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The largest 4:3 rectangle centred in a frame of `width` × `height`; the whole frame when
// it is 4:3 already.
PictureRect placePicture(int width, int height);

// A colour, depth and stencil target the show draws into instead of the window, and its
// placement in the window's frame. Needs a current context with framebuffer objects.
class OffscreenFrame {
public:
    // A target for a picture of `width` × `height`, at least 512 × 512 so that the screen
    // copies of the glow effects, which draw into a 512-pixel corner, stay inside it. The
    // colour keeps an alpha channel only when the window's has one, as the effects that
    // read the frame's alpha expect. Valid() tells whether the driver made it.
    OffscreenFrame(int width, int height);
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    bool valid() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The show draws into the target from now on.
    void bind() const;
    // Paints the window's back buffer of `frameWidth` × `frameHeight` black and scales the
    // picture into its centred 4:3 rectangle, filtered linearly. The window's framebuffer
    // stays bound, for reading the placed frame back; bind() goes back to the target.
    void present(int frameWidth, int frameHeight) const;

private:
    void release();

    int width_, height_;
    GLuint framebuffer_ = 0, colour_ = 0, depthStencil_ = 0;
    bool usable_ = false;  // glDispatch has the framebuffer-object calls
};
