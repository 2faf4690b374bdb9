// The opening section's per-frame CPU cost: update of a 50 × 50 bump-mapped blend grid over
// a sphere and a torus (sines per vertex, tangents, normals, tangent-space light vectors),
// and the heap allocations it makes per frame.

#include "tests/support/allocation_counter.h"
#include "grid/blend_grid.h"
#include "grid/sphere_grid.h"
#include "grid/torus_grid.h"
#include "platform/gl/gl_caps.h"
#include "tests/support/gl_context.h"
#include "texture/texture_cache.h"

#include <benchmark/benchmark.h>

namespace {

void blendGridUpdate(benchmark::State& state) {
    TestGlContext gl(16, 16);  // the bump grid's normaliser cube map is a texture
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    loadGlExtensions();
    {
        SphereGrid sphere(GridRenderKind::ShapeOnly, 50);
        sphere.setWaveCounts(4, 3);
        sphere.setAmplitude(0.2f);
        TorusGrid torus(GridRenderKind::ShapeOnly, 50);
        torus.setWaveCounts(3, 2);
        torus.setRingAmplitude(0.1f);
        torus.setTubeAmplitude(0.1f);
        BlendGrid blend(GridRenderKind::BumpDot3, 50);
        Envelope envelope;
        envelope.reserveKeys(2);
        envelope.addKey(0.0f, 0, 0, 0, 1, 0);
        envelope.addKey(1.0f, 0, 0, 0, 1, 100);
        blend.setBlendEnvelope(envelope);
        blend.addChild(&sphere);
        blend.addChild(&torus);
        Mat4 identity;
        mat4Identity(identity);
        blend.setLightPosition(identity, {3, 4, 5});
        int time = 0;
        long frames = 0;
        const long before = heapAllocations();
        for (auto _ : state) {
            blend.update(time);
            time = (time + 17) % 3000;
            ++frames;
            benchmark::DoNotOptimize(blend.lightVectors().data());
        }
        state.counters["allocs_per_frame"] =
            static_cast<double>(heapAllocations() - before) / static_cast<double>(frames ? frames : 1);
    }
    textureCache.release();
}
BENCHMARK(blendGridUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
