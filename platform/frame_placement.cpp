#include "platform/frame_placement.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>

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

namespace {

template <typename F>
F entry(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

}  // namespace

OffscreenFrame::OffscreenFrame(int width, int height) : width_(width), height_(height) {
    auto genFramebuffers = entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto genRenderbuffers = entry<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bindRenderbuffer = entry<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto renderbufferStorage = entry<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto framebufferRenderbuffer = entry<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    auto checkFramebufferStatus = entry<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    bindFramebuffer_ = entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    blitFramebuffer_ = entry<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
    deleteFramebuffers_ = entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    deleteRenderbuffers_ = entry<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
    if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") || !genFramebuffers || !genRenderbuffers ||
        !bindRenderbuffer || !renderbufferStorage || !framebufferRenderbuffer || !checkFramebufferStatus ||
        !bindFramebuffer_ || !blitFramebuffer_ || !deleteFramebuffers_ || !deleteRenderbuffers_)
        return;

    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    const int allocatedWidth = std::max(width, 512), allocatedHeight = std::max(height, 512);
    genRenderbuffers(1, &colour_);
    bindRenderbuffer(GL_RENDERBUFFER, colour_);
    renderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, allocatedWidth, allocatedHeight);
    genRenderbuffers(1, &depthStencil_);
    bindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, allocatedWidth, allocatedHeight);
    bindRenderbuffer(GL_RENDERBUFFER, 0);
    genFramebuffers(1, &framebuffer_);
    bindFramebuffer_(GL_FRAMEBUFFER, framebuffer_);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    const bool complete = checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    bindFramebuffer_(GL_FRAMEBUFFER, 0);
    if (!complete) release();
}

OffscreenFrame::~OffscreenFrame() { release(); }

void OffscreenFrame::release() {
    if (!deleteFramebuffers_) return;
    if (framebuffer_) {
        bindFramebuffer_(GL_FRAMEBUFFER, 0);
        deleteFramebuffers_(1, &framebuffer_);
    }
    const GLuint renderbuffers[] = {colour_, depthStencil_};
    deleteRenderbuffers_(2, renderbuffers);
    framebuffer_ = colour_ = depthStencil_ = 0;
}

void OffscreenFrame::bind() const {
    if (valid()) bindFramebuffer_(GL_FRAMEBUFFER, framebuffer_);
}

void OffscreenFrame::present(int frameWidth, int frameHeight) const {
    if (!valid()) return;
    const PictureRect to = placePicture(frameWidth, frameHeight);
    // The show's own state stays as it left it: the clear colour, scissor and colour mask
    // are the show's, the bars must be black whatever they are.
    GLfloat clearColour[4];
    GLboolean colourMask[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    bindFramebuffer_(GL_READ_FRAMEBUFFER, framebuffer_);
    bindFramebuffer_(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool scaled = to.width != width_ || to.height != height_;
    blitFramebuffer_(0, 0, width_, height_, to.x, to.y, to.x + to.width, to.y + to.height, GL_COLOR_BUFFER_BIT,
                     scaled ? GL_LINEAR : GL_NEAREST);
    bindFramebuffer_(GL_FRAMEBUFFER, 0);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}
