#pragma once
// An offscreen OpenGL context for rendering tests (SDL's offscreen driver on Mesa).

#include "platform/gl_window.h"

#include <cstdint>
#include <vector>

class TestGlContext {
public:
    // Creates a hidden window of the given size with a compatibility context
    // (double buffer, 24 depth bits, 8 stencil bits) and makes it current.
    TestGlContext(int width = 640, int height = 480);
    TestGlContext(const TestGlContext&) = delete;
    TestGlContext& operator=(const TestGlContext&) = delete;

    bool ok() const { return window_.ok(); }
    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Window* window() const { return window_.window(); }

    // RGBA of the back-buffer pixel at (x, y), y counted from the top.
    std::uint32_t pixel(int x, int y) const;
    // The whole back buffer as RGBA rows, top row first.
    std::vector<std::uint8_t> readRgba() const;

private:
    int width_, height_;
    GlWindow window_;
};

// Loads the extensions, empties the render state cache and turns on the vertex and normal
// arrays, which every draw of the program expects to find on.
void enterDrawingState();

// Puts the current context in the state the player's window creation leaves for the show:
// extensions loaded, the render state cache fresh, the client arrays and the fixed GL state
// the effects expect, the screen size set to width × height.
void enterShowGlState(int width, int height);
