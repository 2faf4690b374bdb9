// The CPU side of drawing the show's LightWave scenes: motions, matrices, culling, light
// and fog set-up, the surfaces' state and the flare tests, with the meshes' draw calls
// replaced by no-ops so the software rasteriser does not dominate. Runs on an offscreen
// context with the archive the build wrote, one frame of 1/30 s after another, and counts
// the heap allocations of steady playback.

#include "bench/allocation_counter.h"
#include "platform/archive.h"
#include "platform/gl_caps.h"
#include "platform/gl_dispatch.h"
#include "platform/render_state.h"
#include "platform/screen_size.h"
#include "lwo/surface_reader.h"
#include "scene/mesh_registry.h"
#include "scene/scene.h"
#include "texture/texture_cache.h"
#include "tests/support/gl_context.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL_opengl.h>

#include <cstdlib>

namespace {

void noDrawElements(GLenum, GLsizei, GLenum, const void*) {}
void noDrawArrays(GLenum, GLint, GLsizei) {}
void noBegin(GLenum) {}
void noEnd() {}
void noMultiTexCoord(GLenum, const GLfloat*) {}
void noVector(const GLfloat*) {}

GlDispatch withoutDraws() {
    GlDispatch table = defaultGlDispatch();
    table.drawElements = noDrawElements;
    table.drawArrays = noDrawArrays;
    table.begin = noBegin;
    table.end = noEnd;
    table.multiTexCoord2fv = noMultiTexCoord;
    table.texCoord2fv = noVector;
    table.normal3fv = noVector;
    table.vertex3fv = noVector;
    return table;
}

Texture* noTexture(const TextureDesc&) { return nullptr; }

void BM_SceneRender(benchmark::State& state, const char* file, float unitScale) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TestGlContext gl(640, 480);
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    loadGlExtensions();
    RenderState renderStateCache;
    renderState = &renderStateCache;
    screenWidth = 640;
    screenHeight = 480;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    Archive data;
    if (data.mount(QUORVEL_SHOW_ARCHIVE) != 0) {
        state.SkipWithError("cannot mount " QUORVEL_SHOW_ARCHIVE);
        return;
    }
    archive = &data;
    surfaceTextureSource = noTexture;
    {
        Scene scene(file, unitScale);
        ScopedGlDispatch noDraws(withoutDraws());
        int time = 0;
        for (int warmUp = 0; warmUp < 30; ++warmUp, time += 33) scene.render(time);

        long frames = 0;
        const long before = heapAllocations();
        for (auto _ : state) {
            scene.render(time);
            time = (time + 33) % 30000;
            ++frames;
        }
        // Counts every allocation in the process, the driver's included.
        state.counters["objects"] = static_cast<double>(scene.objects.size());
        state.counters["allocs_per_frame"] =
            static_cast<double>(heapAllocations() - before) / static_cast<double>(frames ? frames : 1);
    }
    meshRegistry.release();
    textureCache.release();
    archive = nullptr;
    renderState = nullptr;
}

BENCHMARK_CAPTURE(BM_SceneRender, opening, "scenes/scenka_5.lws", 3.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, hall, "scenka4c.lws", 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, scene_ten, "scenka_10.lws", 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, tunnel, "scenka_ba.lws", 1.2f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, shards, "scenka_9.lws", 2.5f)->Unit(benchmark::kMicrosecond);

}  // namespace
