// Any bytes as a zip archive: opening reads its directory or refuses it with a reason; every
// entry it names is then loaded and the listing walked, never touching memory outside the
// bytes or the buffers made for them.

#include "platform/archive_zip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    const std::unique_ptr<ArchiveStore> zip = openZip(zipBytesInMemory(std::vector<std::uint8_t>(data, data + size)), why);
    if (!zip) return 0;
    // A small limit keeps a declared size of gigabytes from slowing the search; the reading is
    // the same as under the archive's own limit.
    constexpr std::int64_t limit = 1 << 20;
    std::vector<std::string> names;
    zip->visit([&](const std::string& name, const std::string&) {
        names.push_back(name);
        return names.size() < 256;
    });
    std::vector<std::uint8_t> contents;
    for (const std::string& name : names) zip->load(name, limit, contents);
    for (const char* name : {"a", "a/b", "quorvel.mp3", ""}) zip->load(name, limit, contents);
    return 0;
}
