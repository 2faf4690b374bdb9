#include "platform/window.h"

#include "platform/es2/es2_renderer.h"
#include "platform/gl/combiner_emulation.h"
#include "platform/frame_placement.h"
#include "platform/gl/frames_in_flight.h"
#include "platform/gl_window.h"

#include <memory>
#include <optional>
#include <string>

namespace {

// The show's window and what lives in its context, made in this order and gone in the
// reverse: the offscreen target and the fences before the context they belong to.
struct ShowWindow {
    // Fences are released by hand; holding them here makes it happen before the context goes.
    struct Fences {
        FramesInFlight ring;
        ~Fences() { ring.release(); }
    };

    explicit ShowWindow(const GlWindowRequest& request, bool fullScreen) : gl(request), fullscreen(fullScreen) {
        if (gl.ok()) fences.emplace();
    }
    ~ShowWindow() {
        if (!gl.ok()) return;
        releaseCombinerEmulation();
        releaseEs2Renderer();
        SDL_SetWindowFullscreen(gl.window(), 0);
    }
    ShowWindow(const ShowWindow&) = delete;
    ShowWindow& operator=(const ShowWindow&) = delete;

    GlWindow gl;
    bool fullscreen;
    std::optional<Fences> fences;
    std::optional<OffscreenFrame> offscreenFrame;
    bool presented = false;
};

std::unique_ptr<ShowWindow> shown;

}  // namespace

bool openShowWindow(const WindowConfig& config) {
    // Started here already to ask for the desktop's size; the window keeps video started on its own.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const bool fullscreen = config.fullscreen && !config.desktop;
    GlWindowRequest request;
    request.title = "Demo";
    request.width = config.width;
    request.height = config.height;
    request.flags = fullscreen ? SDL_WINDOW_BORDERLESS : 0;
    request.channelBits = 8;
    request.openGlEs = config.openGlEs;
    SDL_DisplayMode desktop{};
    if (config.desktop && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // Made at the desktop's size over the whole screen: an X server without a window
        // manager leaves a window the size it was made.
        request.flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
        request.width = desktop.w;
        request.height = desktop.h;
    }
    const bool atCorner = fullscreen || (request.flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    request.x = request.y = atCorner ? 0 : SDL_WINDOWPOS_CENTERED;
    shown = std::make_unique<ShowWindow>(request, fullscreen);
    if (!shown->gl.ok()) {
        const std::string why = SDL_GetError();
        shown.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("%s", why.c_str());
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (fullscreen || config.desktop) SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
    return true;
}

void switchDisplayMode() {
    if (!shown || !shown->fullscreen) return;
    SDL_Window* window = shown->gl.window();
    SDL_DisplayMode mode{};
    mode.format = SDL_PIXELFORMAT_RGB888;  // 32 bits per pixel
    SDL_GetWindowSize(window, &mode.w, &mode.h);
    SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
}

bool drawOffscreen(int width, int height) {
    if (!shown) return false;
    std::optional<OffscreenFrame>& offscreenFrame = shown->offscreenFrame;
    offscreenFrame.emplace(width, height);
    if (!offscreenFrame->valid()) {
        offscreenFrame.reset();
        return false;
    }
    offscreenFrame->bind();
    return true;
}

bool drawsOffscreen() { return shown && shown->offscreenFrame.has_value(); }

void presentFrame() {
    if (!shown || !shown->offscreenFrame || shown->presented) return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(shown->gl.window(), &width, &height);
    shown->offscreenFrame->present(width, height);
    shown->presented = true;
}

void swapBuffers() {
    if (!shown) return;
    presentFrame();
    SDL_GL_SwapWindow(shown->gl.window());
    if (shown->fences) shown->fences->ring.frameEnded();
    if (shown->offscreenFrame) shown->offscreenFrame->bind();
    shown->presented = false;
}

void closeShowWindow() {
    shown.reset();
    SDL_ShowCursor(SDL_ENABLE);
}

SDL_Window* showWindow() { return shown ? shown->gl.window() : nullptr; }
