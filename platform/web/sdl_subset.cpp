/*
 * Answers a few SDL calls through emscripten's WebGL functions and the page's JavaScript. The
 * extension query needs a current GL context and reports false without one. Error text lives in
 * one static buffer, which SDL_SetError overwrites and SDL_GetError returns by pointer.
 */
#include <SDL2/SDL.h>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SDL_GLContext SDL_GL_GetCurrentContext() {
    return reinterpret_cast<SDL_GLContext>(static_cast<std::uintptr_t>(emscripten_webgl_get_current_context()));
}

// WebGL names its extensions without GL's "GL_" (emscripten's GL_EXTENSIONS string adds it).
bool SDL_GL_ExtensionSupported(const char* extension) {
    if (!SDL_GL_GetCurrentContext() || !extension || std::strncmp(extension, "GL_", 3) != 0) return false;
    const char* name = extension + 3;
    const std::size_t length = std::strlen(name);
    if (length == 0) return false;
    char* list = emscripten_webgl_get_supported_extensions();
    bool found = false;
    // A hit counts only as a whole word, bounded by spaces or the list's ends: "EXT_foo" inside
    // "EXT_foo_bar" is followed by '_', so the search resumes after those seven characters.
    for (const char* p = list; p && !found && (p = std::strstr(p, name)) != nullptr; p += length)
        found = (p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0');
    // The list is heap memory that the caller owns; free also accepts null.
    std::free(list);
    return found;
}

void* SDL_GL_GetProcAddress(const char* name) { return emscripten_webgl_get_proc_address(name); }

// The browser shows a frame when the main loop's callback returns, at the display's rate:
// there is no interval to set.
int SDL_GL_SetSwapInterval(int interval) { return interval == 1 ? 0 : -1; }
int SDL_GL_GetSwapInterval() { return 1; }

EM_JS(void, quorvelShowMessage, (const char* text), {
    const message = UTF8ToString(text);
    if (Module.onShowMessage) Module.onShowMessage(message);
    else console.warn(message);
});

int SDL_ShowSimpleMessageBox(Uint32, const char*, const char* message, SDL_Window*) {
    quorvelShowMessage(message ? message : "");
    return 0;
}

namespace {
char lastError[512] = "";
}  // namespace

const char* SDL_GetError() { return lastError; }

int SDL_SetError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(lastError, sizeof lastError, format, args);
    va_end(args);
    return -1;
}

void SDL_Quit() {}
