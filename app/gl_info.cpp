/*
 * Prints the driver's strings, extension flags and limits as lines of name and value, read from a
 * hidden OpenGL context. The loading and settings steps come before the printing, which reads the
 * shared glCaps and glDispatch.
 */
#include "app/gl_info.h"

#include "app/render_settings.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/hidden_gl_context.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

namespace {

const char* driverText(GLenum name) {
    // glGetString gives null on an error, which must not reach the %s in printGlInfo.
    const GLubyte* text = glDispatch.getString(name);
    return text ? reinterpret_cast<const char*>(text) : "(unknown)";
}

}  // namespace

void printGlInfo(std::FILE* out) {
    std::fprintf(out, "GL_VERSION %s\n", driverText(GL_VERSION));
    std::fprintf(out, "GL_RENDERER %s\n", driverText(GL_RENDERER));
    for (std::size_t i = 0; i < glCapsFlagCount; ++i)
        std::fprintf(out, "%s %d\n", glCapsFlags[i].extension, glCaps.*glCapsFlags[i].flag);
    std::fprintf(out, "maxTextureUnits %d\n", glCaps.maxTextureUnits);
    std::fprintf(out, "maxTextureSize %d\n", glCaps.maxTextureSize);
    // The emulated mark counts only while the extension flag is set; with the flag at 0 the answer
    // is "absent" either way.
    const char* combiners = !glCaps.NV_register_combiners    ? "absent"
                            : glCaps.registerCombinersEmulated ? "emulated"
                                                               : "native";
    std::fprintf(out, "registerCombiners %s\n", combiners);
}

int runGlInfo(std::FILE* out) {
    HiddenGlContext hidden;
    if (!hidden.ok()) {
        std::fprintf(stderr, "No OpenGL context: %s\n", SDL_GetError());
        return 1;
    }
    loadWglExtensions();
    glCaps.WGL_ARB_pbuffer = 0;
    loadGlExtensions();
    applyRenderSettingsFirstGroup();
    applyRenderSettingsSecondGroup();
    printGlInfo(out);
    return 0;
}
