#pragma once
// An SDL window with an OpenGL compatibility context made current: the one way the program
// opens a context, for the show, the launcher, the commands that draw nothing and the tests.

#include <SDL2/SDL.h>

struct GlWindowRequest {
    const char* title = "Quorvel";
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = 64;
    int height = 64;
    Uint32 flags = 0;  // beside SDL_WINDOW_OPENGL
    // Bits the context's framebuffer asks for; 0 leaves SDL's own minimum. The show asks for
    // 8 bits a channel, 24 of depth and 8 of stencil; the launcher draws flat and asks for none.
    int channelBits = 0;
    int depthBits = 24;
    int stencilBits = 8;
    // OpenGL ES 2.0 (or a later ES the driver offers) instead of the compatibility profile.
    bool openGlEs = false;
};

class GlWindow {
public:
    // Starts SDL's video, which stays started while this lives, opens the window with a
    // double-buffered context and makes the context current. When either cannot be made,
    // ok() is false, nothing is left open and SDL_GetError() says why.
    explicit GlWindow(const GlWindowRequest& request);
    // The context stops being current and goes, then the window. Whatever holds GL names of
    // this context must be gone before: live in a scope opened after this and closed before it.
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }

private:
    void close();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
};
