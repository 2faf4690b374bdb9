// Whole frames of the show's LightWave sections as the player draws them, rasteriser
// included, on a 640 × 480 offscreen context with the archive the build wrote: each scene
// plain at its unit scale, and the three screen-copy glows round the scenes they wrap in
// the show. Every frame clears the buffers and ends with glFinish, one frame of 20 ms
// after another.
//
// "Time" is the wall clock and "CPU" the whole process's CPU time, the software rasteriser's
// threads included: the CPU figure suffers less than the wall clock when other programs
// share the machine.

#include "bench/show_context.h"
#include "effects/level_glow.h"
#include "effects/periodic_glow.h"
#include "effects/scene_effect.h"
#include "effects/zoom_glow_fade.h"
#include "platform/audio.h"
#include "tests/support/fixed_level_audio.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL_opengl.h>

#include <cstdlib>
#include <memory>

namespace {

enum class Wrap { Plain, ZoomGlow, PeriodicGlow, LevelGlow };

struct Section {
    const char* file;
    float unitScale;
    Wrap wrap;
    int from;  // the first local time drawn, ms
};

void BM_SectionFrame(benchmark::State& state, Section section) {
    ShowContext show(state);
    if (!show.ok()) return;
    // A loud passage (level 0.55): the level glow's copies spread apart as they do in the show.
    FixedLevelAudio loud;
    loud.level = (70u << 16) | 70u;
    audio = &loud;
    musicStream = 7;
    {
        SceneEffect scene(section.file, nullptr, section.unitScale);
        // The glows draw through the texture the zoom glow owns, as in the show.
        ZoomGlowFade zoom(&scene, 0, 2000);
        PeriodicGlow periodic(&scene, 0, 1500, 0.05f);
        LevelGlow level(&scene, 0);
        Effect* effect = &scene;
        if (section.wrap == Wrap::ZoomGlow) effect = &zoom;
        if (section.wrap == Wrap::PeriodicGlow) effect = &periodic;
        if (section.wrap == Wrap::LevelGlow) effect = &level;

        // Each frame clears all three buffers first, as the show does.
        const auto frame = [&](int time) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            effect->render(time);
            glFinish();
        };
        int time = section.from;
        for (int warmUp = 0; warmUp < 10; ++warmUp, time += 20) frame(time);
        for (auto _ : state) {
            frame(time);
            time += 20;
            // The zoom glow fades out over its 2 s; the others run on through their scene.
            if (section.wrap == Wrap::ZoomGlow && time >= section.from + 2000) time = section.from;
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    audio = nullptr;
    musicStream = 0;
}

void sectionArgs(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);
}

BENCHMARK_CAPTURE(BM_SectionFrame, hall, Section{"scenka4c.lws", 1.0f, Wrap::Plain, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, hall_zoom_glow, Section{"scenka4c.lws", 1.0f, Wrap::ZoomGlow, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, scene_ten, Section{"scenka_10.lws", 1.0f, Wrap::Plain, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, tunnel_periodic_glow, Section{"scenka_ba.lws", 1.2f, Wrap::PeriodicGlow, 0})
    ->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, shards, Section{"scenka_9.lws", 2.5f, Wrap::Plain, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, shards_level_glow, Section{"scenka_9.lws", 2.5f, Wrap::LevelGlow, 5000})
    ->Apply(sectionArgs);

}  // namespace
