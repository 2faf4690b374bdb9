/*
 * Opens the show's window, brings its GL context to a known starting state and takes both down
 * again. A ShowWindowScope has to outlive the ShowContext made on it, whose destructor releases
 * what was loaded into the context. The ShowContext constructor also fills globals, among them
 * renderState and fastMemoryArena, so it must run before code that relies on them, resize
 * included.
 */
#include "app/show_context.h"

#include "app/render_settings.h"
#include "app/swap_interval.h"
#include "platform/es2/es2_renderer.h"
#include "platform/frustum.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/settings.h"
#include "scene/mesh_registry.h"
#include "texture/texture_cache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>
#include <string>

ShowWindowScope::ShowWindowScope(const WindowConfig& config) : ok_(openShowWindow(config)) {}

ShowWindowScope::~ShowWindowScope() {
    // Runs even when opening failed: the constructor completes either way, and only ok_ records
    // the result.
    closeShowWindow();
    SDL_Quit();
}

namespace {

void setInitialGlState() {
    glDispatch.clearColor(0, 0, 0, 0);
    if (!renderSettings.noClientArrays) {
        glDispatch.enableClientState(GL_VERTEX_ARRAY);
        glDispatch.enableClientState(GL_NORMAL_ARRAY);
    }
    renderState->enable(GL_TEXTURE_2D);
    renderState->enable(GL_CULL_FACE);
    // Fragments at equal depth pass, so a surface drawn again at the same depth is not rejected as
    // it would be under the default GL_LESS.
    glDispatch.depthFunc(GL_LEQUAL);
    glDispatch.matrixMode(GL_MODELVIEW);
    glDispatch.loadIdentity();
    glDispatch.fogi(GL_FOG_MODE, GL_LINEAR);
    if (settings.useNormalize) glDispatch.enable(GL_NORMALIZE);
    if (settings.useLighting) {
        renderState->enable(GL_LIGHTING);
        renderState->enable(GL_LIGHT0);
    } else {
        renderState->disable(GL_LIGHTING);
        renderState->lock(GL_LIGHTING);
    }
}

}  // namespace

ShowContext::ShowContext(bool onDisplay) {
    // Set first, because setInitialGlState calls through this pointer.
    renderState = &globalRenderState;
    loadWglExtensions();
    glCaps.WGL_ARB_pbuffer = 0;  // pixel buffers are never used
    if (settings.shaderRenderer) {
        std::string why;
        if (!installEs2Renderer([](const char* name) { return SDL_GL_GetProcAddress(name); }, why))
            std::fprintf(stderr, "quorvel: the OpenGL ES 2 renderer cannot draw on this context: %s\n", why.c_str());
    } else {
        loadGlExtensions();
    }
    applyRenderSettingsFirstGroup();
    setInitialGlState();
    applyRenderSettingsSecondGroup();

    // A refusal (some X servers) is not an error: the driver's own pacing stays.
    if (glCaps.WGL_EXT_swap_control && glDispatch.swapInterval)
        applySwapInterval(onDisplay, settings.vsync,
                          [](int interval) { return glDispatch.swapInterval(interval) != 0; });
    arena_ = std::make_unique<FastMemoryArena>(4000000);
    // The global only borrows the arena, which arena_ owns; the destructor clears the global
    // before the member is destroyed.
    fastMemoryArena = arena_.get();
    glDispatch.lightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
}

ShowContext::~ShowContext() {
    // The shared meshes live in the fast memory, so they go before it.
    meshRegistry.release();
    textureCache.release();
    fastMemoryArena = nullptr;
}

void resize(int width, int height) {
    // Bounds of ±0.125 by ±0.1 are 5:4 at every window size, so a 640 × 480 viewport, being 4:3,
    // shows the picture slightly widened.
    projection.set(-0.125, 0.125, -0.1, 0.1, 0.1, 40.0);
    projection.setPosition(0, 0, 1.5f);
    projection.applyProjection();
    projection.applyView();
    glDispatch.viewport(0, 0, width, height);
}
