// Mounting a zip whose directory holds many entries besides the one read: the mount reads the
// directory once into a hash map, so its time grows in step with the entries, not with their
// square. The zip is made here, once per size.

#include "platform/archive.h"
#include "tests/platform/archive_zip_writer.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void MountAndReadOne(benchmark::State& state) {
    const int extra = static_cast<int>(state.range(0));
    std::vector<zipfix::Entry> entries;
    entries.reserve(static_cast<std::size_t>(extra) + 1);
    for (int i = 0; i < extra; ++i) entries.push_back({"extra/entry" + std::to_string(i) + ".txt", "x"});
    entries.push_back({"quorvel.mp3", std::string(1 << 16, 'm'), true});
    TempDir dir;
    const std::string path = dir.write("data.vfs", zipfix::zipOf(entries)).string();
    entries = {};
    for (auto _ : state) {
        Archive archive;
        int handle = -1;
        const std::uint8_t* bytes = nullptr;
        if (archive.mount(path.c_str()) != 0 || archive.openWhole("quorvel.mp3", &handle, &bytes) != 0) {
            state.SkipWithError("the zip did not mount or its file did not open");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(MountAndReadOne)->Arg(0)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
