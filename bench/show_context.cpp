/*
 * Prepares GL state first and the archive second, stopping at the first failure, so ok_ becomes
 * true only after both steps.
 */
#include "bench/show_context.h"

#include "scene/mesh_registry.h"
#include "texture/texture_cache.h"

#include <cstdlib>

// The final 0 keeps a video driver already chosen in the environment.
ShowContext::OffscreenDriver::OffscreenDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

ShowContext::ShowContext(benchmark::State& state) {
    if (!gl_.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    enterShowGlState(640, 480);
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
    // data_ is about to be destroyed, so the global must not keep pointing at it; a different
    // archive installed since then stays.
    if (archive == &data_) archive = nullptr;
}
