// Evaluating a nine-channel motion of 50 keys, as every animated item does once per frame.
// Evaluation must not allocate: global allocations are counted and the run fails on any.

#include "anim/envelope.h"
#include "anim/motion.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC 12 takes free() here for a mismatch with the replaced operator new; it is the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int keyCount = 50;
constexpr int framesPerKey = 12;

Motion makeMotion(int endBehavior) {
    Motion m;
    m.reserveKeys(keyCount);
    for (int k = 0; k < keyCount; ++k) {
        float v[motionChannelCount];
        for (int c = 0; c < motionChannelCount; ++c) v[c] = std::sin(0.7f * k + c) * (c + 1);
        m.addKey(v, 0.1 * (k % 3), -0.2 * (k % 2), 0.05 * (k % 5), k % 7 == 6, k * framesPerKey);
    }
    m.setEndBehavior(endBehavior);
    return m;
}

// Times sweep the whole curve and one cycle past its end, so the key search runs over
// every segment and the repeat folds late times back.
void evaluateMotion(benchmark::State& state, int endBehavior) {
    Motion m = makeMotion(endBehavior);
    const double length = (keyCount - 1) * framesPerKey;
    double t = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        m.evaluate(t);
        benchmark::DoNotOptimize(m.values);
        t += 0.73;
        if (t > 2 * length) t -= 2 * length;
    }
    const long allocated = allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocated);
    if (allocated != 0) state.SkipWithError("evaluate allocated memory");
}

void BM_MotionEvaluateRepeat(benchmark::State& state) { evaluateMotion(state, 2); }
void BM_MotionEvaluateHold(benchmark::State& state) { evaluateMotion(state, 1); }

void BM_EnvelopeEvaluate(benchmark::State& state) {
    Envelope e;
    e.reserveKeys(keyCount);
    for (int k = 0; k < keyCount; ++k) e.addKey(std::sin(0.7f * k), 0, 0, 0, 0, k * framesPerKey);
    e.setEndBehavior(2);
    double t = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        e.evaluate(t);
        benchmark::DoNotOptimize(e.value);
        t += 0.73;
        if (t > 1200) t -= 1200;
    }
    if (allocations.load() != before) state.SkipWithError("evaluate allocated memory");
}

}  // namespace

BENCHMARK(BM_MotionEvaluateRepeat);
BENCHMARK(BM_MotionEvaluateHold);
BENCHMARK(BM_EnvelopeEvaluate);
