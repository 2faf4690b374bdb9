// Whole frames of the show's 3D sections as the player draws them, rasteriser included, on
// a 640 × 480 offscreen context with the archive the build wrote: each LightWave scene plain
// at its unit scale, the three screen-copy glows round the scenes they wrap in the show, the
// twin scene against its two scenes drawn plainly, the two sections built on grids, and the
// swirl. Every frame clears the buffers and ends with glFinish, one frame of 20 ms after
// another.
//
// "Time" is the wall clock and "CPU" the whole process's CPU time, the software rasteriser's
// threads included: the CPU figure suffers less than the wall clock when other programs
// share the machine.

#include "bench/show_context.h"
#include "effects/blob_effect.h"
#include "effects/level_glow.h"
#include "effects/periodic_glow.h"
#include "effects/scene_effect.h"
#include "effects/swirl_effect.h"
#include "effects/twin_scene_glow.h"
#include "effects/zoom_glow_fade.h"
#include "effects/morph_shape_scene.h"
#include "grid/sphere_grid.h"
#include "math/matrix.h"
#include "effects/relief_floor_scene.h"
#include "platform/audio.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "scene/scene.h"
#include "tests/support/fixed_level_audio.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

enum class Wrap { Plain, ZoomGlow, PeriodicGlow, LevelGlow };

struct Section {
    const char* file;
    float unitScale;
    Wrap wrap;
    int from;  // the first local time drawn, ms
};

// Plays `effect` frame after frame, 20 ms apart from `from`, each frame clearing all three
// buffers first as the show does; with a `loop` the time goes back to `from` after it.
void playFrames(benchmark::State& state, Effect& effect, int from, int loop) {
    const auto frame = [&](int time) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        effect.render(time);
        glFinish();
    };
    int time = from;
    for (int warmUp = 0; warmUp < 10; ++warmUp, time += 20) frame(time);
    for (auto _ : state) {
        frame(time);
        time += 20;
        if (loop > 0 && time >= from + loop) time = from;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A loud passage (level 0.55): the level glow's copies spread apart and the opening's blob
// swells as they do in the show.
class LoudMusic {
public:
    LoudMusic() {
        loud_.level = (70u << 16) | 70u;
        audio = &loud_;
        musicStream = 7;
    }
    ~LoudMusic() {
        audio = nullptr;
        musicStream = 0;
    }
    LoudMusic(const LoudMusic&) = delete;
    LoudMusic& operator=(const LoudMusic&) = delete;

private:
    FixedLevelAudio loud_;
};

void BM_SectionFrame(benchmark::State& state, Section section) {
    ShowContext show(state);
    if (!show.ok()) return;
    LoudMusic music;
    SceneEffect scene(section.file, nullptr, section.unitScale);
    // The glows draw through the texture the zoom glow owns, as in the show.
    ZoomGlowFade zoom(&scene, 0, 2000);
    PeriodicGlow periodic(&scene, 0, 1500, 0.05f);
    LevelGlow level(&scene, 0);
    Effect* effect = &scene;
    if (section.wrap == Wrap::ZoomGlow) effect = &zoom;
    if (section.wrap == Wrap::PeriodicGlow) effect = &periodic;
    if (section.wrap == Wrap::LevelGlow) effect = &level;
    // The zoom glow fades out over its 2 s; the others run on through their scene.
    playFrames(state, *effect, section.from, section.wrap == Wrap::ZoomGlow ? 2000 : 0);
}

// The opening through the middle of its minute, and its zoom glow at the end.
void BM_OpeningFrame(benchmark::State& state, bool zoomGlow) {
    ShowContext show(state);
    if (!show.ok()) return;
    LoudMusic music;
    MorphShapeScene opening;
    ZoomGlowFade zoom(&opening, 61700, 2000);
    if (zoomGlow)
        playFrames(state, zoom, 0, 2000);
    else
        playFrames(state, opening, 20000, 0);
}

// The opening and the relief floor as --no-register-combiners draws them: their combiner
// grids fall back to the dot3 texture environment (on Mesa the combiners are emulated
// through fragment programs, so these are the figures the emulation is weighed against).
void turnCombinersOff() {
    glCaps.NV_register_combiners = 0;
    glCaps.registerCombinersEmulated = 0;
}

void BM_OpeningFrameDot3(benchmark::State& state) {
    ShowContext show(state);
    if (!show.ok()) return;
    turnCombinersOff();
    LoudMusic music;
    MorphShapeScene opening;
    playFrames(state, opening, 20000, 0);
}

void BM_ReliefFrameDot3(benchmark::State& state) {
    ShowContext show(state);
    if (!show.ok()) return;
    turnCombinersOff();
    ReliefFloorScene relief;
    playFrames(state, relief, 0, 14000);
}

// The opening's blob surface alone, drawn with one render kind: a rippled 50 × 50 sphere
// with the opening's pictures, filling the middle of the screen, lit from the upper left
// and seen from the front. Kinds 3 and 4 run through whatever combiners the driver has
// (emulated on Mesa); kind 5 is the dot3 path they fall back to.
void BM_BlobSurface(benchmark::State& state, GridRenderKind kind) {
    ShowContext show(state);
    if (!show.ok()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -3);
    {
        SphereGrid blob(kind, 50);
        blob.setWaveCounts(4, 3);
        blob.setAmplitude(0.2f);
        if (blob.isBumpKind()) blob.setBumpTexture("textures/detail.jpg", 1.0f, 1.0f);
        blob.setColorTexture("textures/30-09-97.jpg", 2.0f, 2.0f);
        Mat4 identity;
        mat4Identity(identity);
        blob.setLightPosition(identity, {-3, 3, 4});
        blob.setEyePosition(identity, {0, 0, 3});
        blob.update(0);
        const auto frame = [&] {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            renderState->disable(GL_BLEND);
            blob.render();
            glFinish();
        };
        for (int warmUp = 0; warmUp < 10; ++warmUp) frame();
        for (auto _ : state) frame();
        if (blob.kind() != kind) state.SkipWithError("the driver cannot draw this kind");
    }
}

// The blob section through its first seconds, the music loud.
void BM_BlobFrame(benchmark::State& state) {
    ShowContext show(state);
    if (!show.ok()) return;
    LoudMusic music;
    BlobEffect blobs;
    playFrames(state, blobs, 0, 16000);
}

// The relief floor from its start: the three words rise and sink over 18 s.
void BM_ReliefFrame(benchmark::State& state) {
    ShowContext show(state);
    if (!show.ok()) return;
    ReliefFloorScene relief;
    playFrames(state, relief, 0, 14000);
}

// The swirl from its start: four water layers and the swirl grid, fading in and out over 24 s.
void BM_SwirlFrame(benchmark::State& state) {
    ShowContext show(state);
    if (!show.ok()) return;
    SwirlEffect swirl;
    playFrames(state, swirl, 0, 24000);
}

// Wall-clock and whole-process CPU time spent inside the calls it times.
class PartClock {
public:
    template <typename Draw>
    void time(Draw&& draw) {
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        draw();
        cpu_ += processCpuSeconds() - cpu0;
        wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    double wall() const { return wall_; }
    double cpu() const { return cpu_; }

private:
    static double processCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double wall_ = 0, cpu_ = 0;
};

// The twin scene's frame against the frame of its object and room scenes drawn plainly one
// after the other, alternating frame by frame in one run so both see the same machine. One
// iteration is both frames. The counters: each frame's mean wall-clock and CPU time, and
// what the twin scene's extra passes (the 256 × 256 halo copy, the stencil pass, the six
// copies) cost as a multiple of the plain pair, by CPU and by wall clock.
void BM_TwinSceneFrame(benchmark::State& state) {
    ShowContext show(state);
    if (!show.ok()) return;
    TwinSceneGlow twin;
    Scene object("scenes/rura.lws", 100.0f);
    Scene room("scenes/wnetrze.lws", 100.0f);
    const auto plainFrame = [&](int time) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        room.render(time);
        object.render(time);
        glFinish();
    };
    const auto twinFrame = [&](int time) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        twin.render(time);
        glFinish();
    };
    int time = 0;
    for (int warmUp = 0; warmUp < 10; ++warmUp, time += 20) {
        plainFrame(time);
        twinFrame(time);
    }
    PartClock plain, glow;
    for (auto _ : state) {
        plain.time([&] { plainFrame(time); });
        glow.time([&] { twinFrame(time); });
        time += 20;
        if (time > 15000) time = 0;  // the section's length
    }
    const double frames = static_cast<double>(state.iterations());
    if (frames == 0 || plain.cpu() <= 0 || plain.wall() <= 0) return;
    state.counters["plain_cpu_ms"] = plain.cpu() / frames * 1e3;
    state.counters["twin_cpu_ms"] = glow.cpu() / frames * 1e3;
    state.counters["plain_wall_ms"] = plain.wall() / frames * 1e3;
    state.counters["twin_wall_ms"] = glow.wall() / frames * 1e3;
    state.counters["extra_per_plain_cpu"] = (glow.cpu() - plain.cpu()) / plain.cpu();
    state.counters["extra_per_plain_wall"] = (glow.wall() - plain.wall()) / plain.wall();
}

void sectionArgs(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);
}

BENCHMARK_CAPTURE(BM_OpeningFrame, opening, false)->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_OpeningFrame, opening_zoom_glow, true)->Apply(sectionArgs);
BENCHMARK(BM_OpeningFrameDot3)->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_BlobSurface, diffuse_combiners, GridRenderKind::BumpCombiners)->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_BlobSurface, specular_combiners, GridRenderKind::BumpSpecularCombiners)->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_BlobSurface, dot3, GridRenderKind::BumpDot3)->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, hall, Section{"scenka4c.lws", 1.0f, Wrap::Plain, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, hall_zoom_glow, Section{"scenka4c.lws", 1.0f, Wrap::ZoomGlow, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, scene_ten, Section{"scenka_10.lws", 1.0f, Wrap::Plain, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, tunnel_periodic_glow, Section{"scenka_ba.lws", 1.2f, Wrap::PeriodicGlow, 0})
    ->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, shards, Section{"scenka_9.lws", 2.5f, Wrap::Plain, 0})->Apply(sectionArgs);
BENCHMARK_CAPTURE(BM_SectionFrame, shards_level_glow, Section{"scenka_9.lws", 2.5f, Wrap::LevelGlow, 5000})
    ->Apply(sectionArgs);
BENCHMARK(BM_BlobFrame)->Apply(sectionArgs);
BENCHMARK(BM_SwirlFrame)->Apply(sectionArgs);
BENCHMARK(BM_TwinSceneFrame)->Apply(sectionArgs);
BENCHMARK(BM_ReliefFrame)->Apply(sectionArgs);
BENCHMARK(BM_ReliefFrameDot3)->Apply(sectionArgs);

}  // namespace
