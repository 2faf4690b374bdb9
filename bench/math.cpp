/*
 * Times a 4 × 4 matrix multiplication, an inversion and a point transform, all on the matrix
 * sampleMatrix builds before the timed loop. DoNotOptimize on an operand makes the compiler assume
 * it may have changed, so the work cannot be hoisted out of the loop; on the result, it keeps the
 * work from being discarded.
 */
#include "math/matrix.h"

#include <benchmark/benchmark.h>

namespace {

Mat4 sampleMatrix() {
    Mat4 r, t, m;
    mat4RotationY(0.7f, r);
    mat4Translation({1, -2, 3}, t);
    mat4Multiply(t, r, m);
    return m;
}

void multiply(benchmark::State& state) {
    Mat4 a = sampleMatrix(), b = sampleMatrix(), out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        mat4Multiply(a, b, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(multiply);

void invert(benchmark::State& state) {
    Mat4 m = sampleMatrix(), out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(mat4Invert(m, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(invert);

void transformPoint(benchmark::State& state) {
    Mat4 m = sampleMatrix();
    Vec3 p{1, 2, 3}, out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        mat4TransformPoint(m, p, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(transformPoint);

}  // namespace
