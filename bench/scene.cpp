// The CPU side of drawing the show's LightWave scenes: motions, matrices, culling, light
// and fog set-up, the surfaces' state and the flare tests, with the meshes' draw calls
// replaced by no-ops so the software rasteriser does not dominate. Runs on an offscreen
// context with the archive the build wrote, one frame of 1/30 s after another, and counts
// the heap allocations of steady playback.

#include "tests/support/allocation_counter.h"
#include "bench/show_context.h"
#include "platform/gl/gl_dispatch.h"
#include "lwo/surface_reader.h"
#include "scene/scene.h"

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
    ShowContext show(state);
    if (!show.ok()) return;
    const SurfaceTextureSource drawnTextures = surfaceTextureSource;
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
    surfaceTextureSource = drawnTextures;
}

BENCHMARK_CAPTURE(BM_SceneRender, opening, "scenes/scenka_5.lws", 3.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, hall, "scenka4c.lws", 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, scene_ten, "scenka_10.lws", 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, tunnel, "scenka_ba.lws", 1.2f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneRender, shards, "scenka_9.lws", 2.5f)->Unit(benchmark::kMicrosecond);

}  // namespace
