#pragma once
// The browser build's stand-in for the few SDL calls the shared platform files make: the
// current GL context, its extensions and entry points, the swap interval (the browser paces
// frames itself) and the message box (the page shows the text). Nothing else of SDL exists
// here; a shared file that needs more belongs behind a seam of its own.

#include <cstdint>

using Uint32 = std::uint32_t;
using SDL_GLContext = void*;
struct SDL_Window;

SDL_GLContext SDL_GL_GetCurrentContext();
bool SDL_GL_ExtensionSupported(const char* extension);
void* SDL_GL_GetProcAddress(const char* name);
int SDL_GL_SetSwapInterval(int interval);
int SDL_GL_GetSwapInterval();

constexpr Uint32 SDL_MESSAGEBOX_INFORMATION = 0x40;
// Always succeeds: the text goes to the page, which shows it over the show.
int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message, SDL_Window* window);

// The reason the last call that failed gave.
const char* SDL_GetError();
int SDL_SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SDL_Quit();
