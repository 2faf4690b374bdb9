/*
 * Opens a hidden window for drawing and reads its back buffer back with the top row first, whereas
 * GL counts rows from the bottom. The two free functions prepare the state that drawing relies on,
 * and the one for the show builds on the other. Both need a current context.
 */
#include "tests/support/gl_context.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"

#include <SDL2/SDL_opengl.h>

#include <cstring>

namespace {

GlWindowRequest hiddenWindow(int width, int height) {
    GlWindowRequest request;
    request.title = "test";
    request.x = 0;
    request.y = 0;
    request.width = width;
    request.height = height;
    request.flags = SDL_WINDOW_HIDDEN;
    return request;
}

}  // namespace

TestGlContext::TestGlContext(int width, int height)
    : width_(width), height_(height), window_(hiddenWindow(width, height)) {
    // Without a context there is nothing to set the viewport on, so callers check ok() first.
    if (ok()) glViewport(0, 0, width, height);
}

std::uint32_t TestGlContext::pixel(int x, int y) const {
    std::uint8_t p[4] = {};
    glReadBuffer(GL_BACK);
    // In a window 480 high, y = 0 reads GL row 479.
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Red lands in the lowest byte on any machine: opaque red is 0xFF0000FF.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::vector<std::uint8_t> TestGlContext::readRgba() const {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width_) * height_ * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> line(stride);
    // Swaps rows in place from the outside in; the middle row of an odd height stays put.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = rows.data() + y * stride;
        std::uint8_t* b = rows.data() + (height_ - 1 - y) * stride;
        std::memcpy(line.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, line.data(), stride);
    }
    return rows;
}

void enterDrawingState() {
    loadGlExtensions();
    *renderState = RenderState();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

void enterShowGlState(int width, int height) {
    // Must come first, since enterDrawingState resets whichever object this pointer names.
    renderState = &globalRenderState;
    enterDrawingState();
    screenWidth = width;
    screenHeight = height;
    renderState->enable(GL_TEXTURE_2D);
    renderState->enable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    renderState->enable(GL_LIGHTING);
    renderState->enable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glViewport(0, 0, width, height);
}
