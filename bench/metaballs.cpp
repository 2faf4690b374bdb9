// The blob section's metaball field: Metaballs::update over the section's four balls on
// their own paths at the production's grid of 16 and at 32 and 64 to show the growth, and
// the laser blob's update with its streaks at 16. One frame of 1/30 s after another through
// the 480-frame loop of the paths; heap allocations are counted once the buffers have grown.
// Then the whole section drawn at 640 x 480 on the offscreen context (Mesa's rasteriser
// included, each frame finished), beside its scene alone, 20 ms of show time per frame.

#include "tests/support/allocation_counter.h"
#include "bench/show_context.h"
#include "effects/blob_effect.h"
#include "grid/laser_blob.h"
#include "platform/archive.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL_opengl.h>

#include <cstdlib>

namespace {

template <typename Blob>
void BM_BlobUpdate(benchmark::State& state) {
    Archive data;
    if (data.mount(QUORVEL_SHOW_ARCHIVE) != 0) {
        state.SkipWithError("cannot mount " QUORVEL_SHOW_ARCHIVE);
        return;
    }
    archive = &data;
    const int n = static_cast<int>(state.range(0));
    Blob blob(-blobHalfEdge, blobHalfEdge, -blobHalfEdge, blobHalfEdge, -blobHalfEdge, blobHalfEdge, n);
    for (const char* file : blobBallFiles) blob.addBall(file, Sphere, blobBallStrength);
    archive = nullptr;
    Envelope level;
    level.makeConstant(blobThreshold);
    blob.setThreshold(level);
    // One pass through the loop grows the buffers to the largest mesh the paths make.
    for (int frame = 0; frame < 480; ++frame) blob.update(static_cast<float>(frame));

    long frames = 0, triangles = 0;
    for (auto _ : state) {
        blob.update(static_cast<float>(frames % 480));
        triangles += blob.triangleCount();
        ++frames;
    }
    state.counters["triangles"] = static_cast<double>(triangles) / static_cast<double>(frames ? frames : 1);
    state.counters["allocs_per_frame"] = 0.0;
    // Another whole loop of the paths, counted alone: the benchmark's own bookkeeping stays out.
    const long before = heapAllocations();
    for (int frame = 0; frame < 480; ++frame) blob.update(static_cast<float>(frame));
    const long allocations = heapAllocations() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / 480.0;
}

// The plain field, without the laser blob's texture.
struct PlainBlob : Metaballs {
    using Metaballs::Metaballs;
};
struct StreakedBlob : LaserBlob {
    StreakedBlob(float x0, float x1, float y0, float y1, float z0, float z1, int n)
        : LaserBlob(x0, x1, y0, y1, z0, z1, n, nullptr) {}
};

BENCHMARK_TEMPLATE(BM_BlobUpdate, PlainBlob)->Name("Metaballs_update")->Arg(16)->Arg(32)->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_BlobUpdate, StreakedBlob)->Name("LaserBlob_update")->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_BlobSectionDrawn(benchmark::State& state, bool sceneOnly) {
    ShowContext show(state);
    if (!show.ok()) return;
    {
        BlobEffect effect;
        int time = 0;
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            if (sceneOnly)
                effect.scene().render(time);
            else
                effect.render(time);
            glFinish();
            time = (time + 20) % 16000;
        }
    }
}

BENCHMARK_CAPTURE(BM_BlobSectionDrawn, section, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BlobSectionDrawn, scene_alone, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
