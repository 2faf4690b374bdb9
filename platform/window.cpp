#include "platform/window.h"

#include "platform/gl/combiner_emulation.h"
#include "platform/frame_placement.h"
#include "platform/gl/frames_in_flight.h"

#include <optional>

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
bool fullscreen = false;
std::optional<FramesInFlight> framesInFlight;
std::optional<OffscreenFrame> offscreenFrame;
bool presented = false;

}  // namespace

bool openShowWindow(const WindowConfig& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    fullscreen = config.fullscreen && !config.desktop;
    Uint32 flags = SDL_WINDOW_OPENGL | (fullscreen ? SDL_WINDOW_BORDERLESS : 0);
    int width = config.width, height = config.height;
    SDL_DisplayMode desktop{};
    if (config.desktop && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // Made at the desktop's size over the whole screen: an X server without a window
        // manager leaves a window the size it was made.
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
        width = desktop.w;
        height = desktop.h;
    }
    const bool atCorner = fullscreen || (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    window = SDL_CreateWindow("Demo", atCorner ? 0 : SDL_WINDOWPOS_CENTERED, atCorner ? 0 : SDL_WINDOWPOS_CENTERED,
                              width, height, flags);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    framesInFlight.emplace();
    if (fullscreen || config.desktop) SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
    return true;
}

void switchDisplayMode() {
    if (!window || !fullscreen) return;
    SDL_DisplayMode mode{};
    mode.format = SDL_PIXELFORMAT_RGB888;  // 32 bits per pixel
    SDL_GetWindowSize(window, &mode.w, &mode.h);
    SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
}

bool drawOffscreen(int width, int height) {
    offscreenFrame.emplace(width, height);
    if (!offscreenFrame->valid()) {
        offscreenFrame.reset();
        return false;
    }
    offscreenFrame->bind();
    return true;
}

bool drawsOffscreen() { return offscreenFrame.has_value(); }

void presentFrame() {
    if (!window || !offscreenFrame || presented) return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    offscreenFrame->present(width, height);
    presented = true;
}

void swapBuffers() {
    if (!window) return;
    presentFrame();
    SDL_GL_SwapWindow(window);
    if (framesInFlight) framesInFlight->frameEnded();
    if (offscreenFrame) offscreenFrame->bind();
    presented = false;
}

void closeShowWindow() {
    if (context) {
        releaseCombinerEmulation();
        offscreenFrame.reset();
        if (framesInFlight) framesInFlight->release();
        framesInFlight.reset();
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

SDL_Window* showWindow() { return window; }
