/*
 * Fits a 4:3 picture into a frame of another shape and gives the show a framebuffer of its own to
 * draw that picture in. Construction checks the driver's entry points and builds the target; after
 * that a frame goes through bind(), the drawing and present(), which blits the picture into the
 * rectangle placePicture() works out. When the target could not be made, valid() is false and
 * bind() and present() do nothing.
 */
#include "platform/frame_placement.h"

#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>

// Compares the shapes by cross-multiplying in 64 bits, which avoids division and int overflow. A
// 1920 × 1080 frame gives 5760 > 4320, hence width (8640 + 3) / 6 = 1440 and x = 240; the 3 is
// half the divisor and does the rounding.
PictureRect placePicture(int width, int height) {
    PictureRect r{0, 0, width, height};
    // Rounded to the nearest pixel; never larger than the frame.
    if (std::int64_t{width} * 3 > std::int64_t{height} * 4)
        r.width = static_cast<int>((std::int64_t{height} * 8 + 3) / 6);
    else if (std::int64_t{width} * 3 < std::int64_t{height} * 4)
        r.height = static_cast<int>((std::int64_t{width} * 6 + 4) / 8);
    r.x = (width - r.width) / 2;
    r.y = (height - r.height) / 2;
    return r;
}

OffscreenFrame::OffscreenFrame(int width, int height) : width_(width), height_(height) {
    const GlDispatch& gl = glDispatch;
    if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") || !gl.genFramebuffers || !gl.genRenderbuffers ||
        !gl.bindRenderbuffer || !gl.renderbufferStorage || !gl.framebufferRenderbuffer ||
        !gl.checkFramebufferStatus || !gl.bindFramebuffer || !gl.blitFramebuffer || !gl.deleteFramebuffers ||
        !gl.deleteRenderbuffers)
        return;
    // Set before the first object is made: release() returns early without it and would leave an
    // incomplete target's objects behind.
    usable_ = true;

    GLint alphaBits = 0;
    glDispatch.getIntegerv(GL_ALPHA_BITS, &alphaBits);
    // Just the allocation grows; width_ and height_ keep the picture's size, the corner that
    // present() reads.
    const int allocatedWidth = std::max(width, 512), allocatedHeight = std::max(height, 512);
    gl.genRenderbuffers(1, &colour_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, colour_);
    gl.renderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, allocatedWidth, allocatedHeight);
    gl.genRenderbuffers(1, &depthStencil_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, allocatedWidth, allocatedHeight);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.genFramebuffers(1, &framebuffer_);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) release();
}

OffscreenFrame::~OffscreenFrame() { release(); }

// Zeroing the names makes valid() false and lets the destructor run this again after a failed
// construction, since GL ignores name 0 when deleting.
void OffscreenFrame::release() {
    if (!usable_) return;
    if (framebuffer_) {
        glDispatch.bindFramebuffer(GL_FRAMEBUFFER, 0);
        glDispatch.deleteFramebuffers(1, &framebuffer_);
    }
    const GLuint renderbuffers[] = {colour_, depthStencil_};
    glDispatch.deleteRenderbuffers(2, renderbuffers);
    framebuffer_ = colour_ = depthStencil_ = 0;
}

void OffscreenFrame::bind() const {
    if (valid()) glDispatch.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void OffscreenFrame::present(int frameWidth, int frameHeight) const {
    if (!valid()) return;
    const PictureRect to = placePicture(frameWidth, frameHeight);
    // The show's own state stays as it left it: the clear colour, scissor and colour mask
    // are the show's, the bars must be black whatever they are.
    GLfloat clearColour[4];
    GLboolean colourMask[4];
    glDispatch.getFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glDispatch.getBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const GLboolean scissor = glDispatch.isEnabled(GL_SCISSOR_TEST);
    // Scissoring would cut both the clear and the blit; the colour mask would hold back channels
    // of the clear.
    glDispatch.disable(GL_SCISSOR_TEST);
    glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glDispatch.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glDispatch.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDispatch.clearColor(0, 0, 0, 0);
    glDispatch.clear(GL_COLOR_BUFFER_BIT);
    // At equal size each pixel lands on one pixel, so GL_NEAREST copies it exactly.
    const bool scaled = to.width != width_ || to.height != height_;
    glDispatch.blitFramebuffer(0, 0, width_, height_, to.x, to.y, to.x + to.width, to.y + to.height, GL_COLOR_BUFFER_BIT,
                     scaled ? GL_LINEAR : GL_NEAREST);
    glDispatch.bindFramebuffer(GL_FRAMEBUFFER, 0);

    glDispatch.clearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glDispatch.colorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor) glDispatch.enable(GL_SCISSOR_TEST);
}
