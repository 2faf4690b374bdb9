/*
 * Measures what RenderState costs when the requested state is already in force. Each benchmark
 * installs a dispatch table whose entries only count, brings a fresh cache up to date once, zeroes
 * the counter and then repeats the same request in the timed loop. The count left at the end is
 * therefore the number of redundant calls let through.
 */
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Counts every call of the render state that would reach the driver; a no-change apply must
// make none.
int driverCalls = 0;

// The entries capture nothing and share one counter, so a benchmark must zero it after its own
// set-up calls.
GlDispatch countingDispatch() {
    GlDispatch d{};
    d.enable = [](GLenum) { ++driverCalls; };
    d.disable = [](GLenum) { ++driverCalls; };
    d.enableClientState = [](GLenum) { ++driverCalls; };
    d.disableClientState = [](GLenum) { ++driverCalls; };
    d.activeTexture = [](GLenum) { ++driverCalls; };
    d.clientActiveTexture = [](GLenum) { ++driverCalls; };
    d.texCoordPointer = [](GLint, GLenum, GLsizei, const void*) { ++driverCalls; };
    d.texGeni = [](GLenum, GLenum, GLint) { ++driverCalls; };
    d.texEnvi = [](GLenum, GLenum, GLint) { ++driverCalls; };
    d.texEnvf = [](GLenum, GLenum, GLfloat) { ++driverCalls; };
    d.matrixMode = [](GLenum) { ++driverCalls; };
    d.loadIdentity = [] { ++driverCalls; };
    d.translatef = [](GLfloat, GLfloat, GLfloat) { ++driverCalls; };
    d.bindTexture = [](GLenum, GLuint) { ++driverCalls; };
    return d;
}

// Two textured units with coordinate arrays and a combine list: the usual mesh set-up.
void applyTextureUnitsWithoutChange(benchmark::State& state) {
    const ScopedGlDispatch counting(countingDispatch());
    // The capabilities are global, so the changed flag is put back at the end for the benchmarks
    // that run afterwards.
    const GlCaps savedCaps = glCaps;
    glCaps.EXT_texture_lod_bias = 1;  // each texture's bias is set once, on the first apply
    static const GlTexture textures[2] = {{.glName = 1, .lodBias = -1.0f}, {.glName = 2, .lodBias = -0.5f}};
    static float coords[16];
    RenderState cache;
    for (int u = 0; u < 2; ++u) {
        TextureUnitState& unit = cache.units[u];
        unit.want2D = 1;
        unit.wantArray = 1;
        // Each unit gets its own half of the 16 floats: unit 0 starts at 0 and unit 1 at 8, so the
        // two pointers differ.
        unit.pointer = coords + 8 * u;
        unit.texture = &textures[u];
        unit.setEnvMode(GL_COMBINE);
        unit.addCombineParam(GL_COMBINE_RGB, GL_MODULATE);
    }
    // This first apply brings the fresh cache in line with the wanted state and may call the
    // driver, so the counter is zeroed only after it.
    cache.applyTextureUnits();
    driverCalls = 0;
    for (auto _ : state) {
        cache.applyTextureUnits();
        // Makes the compiler assume that memory has changed, so the cached state is read and
        // compared again in the next pass.
        benchmark::ClobberMemory();
    }
    state.counters["driverCalls"] = driverCalls;
    glCaps = savedCaps;
    // Any counted call turns the run into an error, since the timing would then no longer be that
    // of a no-change apply.
    if (driverCalls != 0) state.SkipWithError("a no-change apply reached the driver");
}
BENCHMARK(applyTextureUnitsWithoutChange);

void cachedEnableWithoutChange(benchmark::State& state) {
    const ScopedGlDispatch counting(countingDispatch());
    RenderState cache;
    // Records the flag as enabled before counting starts, so the loop repeats a request the cache
    // already holds.
    cache.enable(GL_DEPTH_TEST);
    driverCalls = 0;
    for (auto _ : state) {
        cache.enable(GL_DEPTH_TEST);
        benchmark::ClobberMemory();
    }
    state.counters["driverCalls"] = driverCalls;
}
BENCHMARK(cachedEnableWithoutChange);

}  // namespace
