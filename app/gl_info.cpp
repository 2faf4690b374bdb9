#include "app/gl_info.h"

#include "app/render_settings.h"
#include "platform/gl_caps.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

namespace {

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(unknown)";
}

// A hidden window and its context; empty when neither the default nor the offscreen video
// driver gives one.
struct HiddenContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;

    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        videoStarted = true;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("Quorvel", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (context) SDL_GL_MakeCurrent(window, context);
        return context != nullptr;
    }
    void close() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        context = nullptr;
        window = nullptr;
        videoStarted = false;
    }
    ~HiddenContext() { close(); }
};

}  // namespace

void printGlInfo(std::FILE* out) {
    std::fprintf(out, "GL_VERSION %s\n", glText(GL_VERSION));
    std::fprintf(out, "GL_RENDERER %s\n", glText(GL_RENDERER));
    for (std::size_t i = 0; i < glCapsFlagCount; ++i)
        std::fprintf(out, "%s %d\n", glCapsFlags[i].extension, glCaps.*glCapsFlags[i].flag);
    std::fprintf(out, "maxTextureUnits %d\n", glCaps.maxTextureUnits);
    std::fprintf(out, "maxTextureSize %d\n", glCaps.maxTextureSize);
}

int runGlInfo(std::FILE* out) {
    HiddenContext hidden;
    if (!hidden.open()) {
        // No display: SDL's offscreen driver still gives a Mesa context.
        hidden.close();
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        const bool opened = hidden.open();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!opened) {
            std::fprintf(stderr, "No OpenGL context: %s\n", SDL_GetError());
            return 1;
        }
    }
    loadWglExtensions();
    glCaps.WGL_ARB_pbuffer = 0;
    loadGlExtensions();
    applyRenderSettingsFirstGroup();
    applyRenderSettingsSecondGroup();
    printGlInfo(out);
    return 0;
}
