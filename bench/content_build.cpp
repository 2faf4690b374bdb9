// How long the build spends writing data.vfs, part by part. The whole pack has to stay
// within a few seconds of every build; the soundtrack (synthesis, then the MP3 encode)
// dominates, and the pictures, curves, objects and scenes are made alongside it.

#include "tools/content/production.h"
#include "tools/content/soundtrack.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WholePack(benchmark::State& state) {
    for (auto _ : state) {
        ContentPack pack = buildProduction();
        benchmark::DoNotOptimize(pack.totalBytes());
    }
}
BENCHMARK(BM_WholePack)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SoundtrackSynthesis(benchmark::State& state) {
    for (auto _ : state) {
        StereoBuffer music = renderSoundtrack();
        benchmark::DoNotOptimize(music.left.data());
    }
}
BENCHMARK(BM_SoundtrackSynthesis)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SoundtrackEncode(benchmark::State& state) {
    const StereoBuffer music = renderSoundtrack();
    for (auto _ : state) {
        Bytes mp3 = encodeSoundtrack(music);
        benchmark::DoNotOptimize(mp3.data());
    }
    state.SetLabel("253 s, 192 kbit/s CBR");
}
BENCHMARK(BM_SoundtrackEncode)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Pictures(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(buildPictures().totalBytes());
}
BENCHMARK(BM_Pictures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurvesObjectsScenes(benchmark::State& state) {
    for (auto _ : state) {
        ContentPack pack = buildCurves();
        pack.merge(buildObjects());
        pack.merge(buildScenes());
        benchmark::DoNotOptimize(pack.totalBytes());
    }
}
BENCHMARK(BM_CurvesObjectsScenes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
