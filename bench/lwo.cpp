// Loading LWOB objects: a 250 × 250 grid of quads on four surfaces with planar colour maps,
// about 1.5 MB, read through an archive folder. Reported as time per megabyte.

#include "lwo/mesh.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"
#include "tests/lwo/lwob_bytes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Answers every texture request with null: the surfaces name Images\grid.jpg, which the
// benchmark's folder does not hold.
Texture* noTexture(const TextureDesc&) { return nullptr; }

// Point indices are 16 bits wide, so side can be at most 256 (65,536 points). At 250 there are
// 62,500 points and 249 × 249 = 62,001 quads.
std::string gridObject(int side, int surfaces) {
    LwobBytes points;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) points.f32(float(x)).f32(float(y)).f32(float((x * y) % 7));
    LwobBytes names;
    for (int s = 0; s < surfaces; ++s) names.lwString("Surface" + std::to_string(s));
    LwobBytes polys;
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const auto i = static_cast<std::uint16_t>(y * side + x);
            // Surface numbers start at 1 and split the rows into bands. With 250 and 4, rows 0 to
            // 62 get surface 1, row 63 gives 1 + 252 / 250 = 2, and the last row, 248, gets 4.
            polygon(polys, {i, std::uint16_t(i + 1), std::uint16_t(i + side + 1), std::uint16_t(i + side)},
                    static_cast<std::int16_t>(1 + y * surfaces / side));
        }
    LwobBytes chunks;
    chunks.chunk("PNTS", points).chunk("SRFS", names).chunk("POLS", polys);
    // The names must be built exactly as for SRFS above, since a SURF chunk is matched to its
    // surface by name.
    for (int s = 0; s < surfaces; ++s)
        chunks.chunk("SURF", lwString("Surface" + std::to_string(s))
                                 .sub("COLR", LwobBytes().u8(200).u8(100).u8(50).u8(0))
                                 .sub("VDIF", f32Body(0.8f))
                                 .sub("CTEX", lwString("Planar Image Map"))
                                 .sub("TIMG", lwString("Images\\grid.jpg"))
                                 .sub("TFLG", u16Body(4))
                                 .sub("TSIZ", vec3Body(250, 250, 1)));
    return lwobFile(chunks);
}

void BM_LoadLwob(benchmark::State& state) {
    // mkdtemp overwrites the X's in place, so the template has to be a writable string and not a
    // literal.
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-lwo-bench-XXXXXX").string();
    const std::filesystem::path folder(mkdtemp(tmpl.data()));
    std::filesystem::create_directories(folder / "objects");
    const std::string bytes = gridObject(250, 4);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the archive is mounted and read.
    std::ofstream(folder / "objects" / "grid.lwo", std::ios::binary) << bytes;
    Archive a;
    a.mount(folder.c_str());
    archive = &a;
    surfaceTextureSource = noTexture;

    int triangles = 0;
    for (auto _ : state) {
        Mesh mesh("objects/grid.lwo");
        // Reset in each pass so that the counter reports one load's triangles, not the sum over
        // the iterations.
        triangles = 0;
        for (const auto& s : mesh.surfaces) triangles += s->base.triangleCount;
        benchmark::DoNotOptimize(triangles);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["triangles"] = triangles;
    // kIsRate divides the megabytes read by the elapsed seconds and kInvert turns that over: 150
    // MB in 3 s is 50 MB/s, reported as 0.02 s per MB.
    state.counters["s_per_MB"] = benchmark::Counter(
        static_cast<double>(bytes.size()) / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The global points at the local archive, so it is cleared before that object goes out of
    // scope.
    archive = nullptr;
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_LoadLwob)->Unit(benchmark::kMillisecond);
