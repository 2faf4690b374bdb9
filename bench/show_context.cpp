#include "bench/show_context.h"

#include "platform/gl_caps.h"
#include "platform/render_state.h"
#include "platform/screen_size.h"
#include "scene/mesh_registry.h"
#include "texture/texture_cache.h"

#include <SDL2/SDL_opengl.h>

#include <cstdlib>

ShowContext::OffscreenDriver::OffscreenDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

ShowContext::ShowContext(benchmark::State& state) {
    if (!gl_.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    loadGlExtensions();
    renderState = &globalRenderState;
    *renderState = RenderState();
    screenWidth = 640;
    screenHeight = 480;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    renderState->enable(GL_TEXTURE_2D);
    renderState->enable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    renderState->enable(GL_LIGHTING);
    renderState->enable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glViewport(0, 0, 640, 480);
    if (data_.mount(QUORVEL_SHOW_ARCHIVE) != 0) {
        state.SkipWithError("cannot mount " QUORVEL_SHOW_ARCHIVE);
        return;
    }
    archive = &data_;
    ok_ = true;
}

ShowContext::~ShowContext() {
    meshRegistry.release();
    textureCache.release();
    if (archive == &data_) archive = nullptr;
}
