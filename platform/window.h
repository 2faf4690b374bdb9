#pragma once
// The show's one window and its OpenGL context.

#include <SDL2/SDL.h>

struct WindowConfig {
    int width = 640;
    int height = 480;
    bool fullscreen = true;  // borderless over the whole screen, display switched to the mode
};

// Creates the window with a compatibility-profile context (double buffer, 24 depth bits,
// 8 stencil bits) and makes the context current. False with a reason in SDL_GetError()
// when either cannot be created.
bool openShowWindow(const WindowConfig& config);

// Switches the display to the window's size at 32 bits per pixel; the desktop mode comes
// back when the window closes. Does nothing for a windowed show.
void switchDisplayMode();

void swapBuffers();

// Deletes the context and the window; the display returns to the desktop mode.
void closeShowWindow();

SDL_Window* showWindow();
