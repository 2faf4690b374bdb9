#pragma once
// Small pictures built in code for the decoder, texture and overlay tests, the fuzzers'
// seed corpus and the benchmarks.

#include "platform/archive.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct TgaHeader {
    int idLength = 0;
    int colorMapType = 0;
    int imageType = 2;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    int descriptor = 0;
};
// The 18 header bytes, then `body` (ID, colour map and pixel data as given), then
// `padding` zero bytes so that the file is long enough for the loader's 28-byte probe.
std::string tga(const TgaHeader& header, const Bytes& body, int padding = 28);

// Run-length encoding of whole pixels (bpp bytes each) as run packets where pixels repeat
// and raw packets elsewhere, packets freely crossing row ends.
Bytes tgaRunLength(const Bytes& pixels, int bpp);

// What a PNG file is made of: size, colour type and bit depth, the packed rows (top first),
// palette and transparency chunks, and interlacing. Any colour type and bit depth is allowed.
struct PngLayout {
    int width = 0;
    int height = 0;
    int colorType = 2;  // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    Bytes rows{};
    Bytes palette{};  // R, G, B per entry, for colour type 3
    Bytes transparency{};  // tRNS entries for a palette
    bool interlaced = false;
};
std::string png(const PngLayout& layout);

// Baseline JPEG at quality 100 without chroma subsampling: components 1 (grey) or 3 (RGB).
std::string jpeg(const Bytes& pixels, int width, int height, int components);

// A smooth RGB test card: red rises along x, green along y, blue constant 64.
Bytes gradientRgb(int width, int height);

// A folder mounted as the program's archive for the lifetime of the object.
class TestArchive {
public:
    TestArchive();
    ~TestArchive();
    TestArchive(const TestArchive&) = delete;
    TestArchive& operator=(const TestArchive&) = delete;
    // Adds a file; it is readable through the archive at once.
    void write(const std::string& name, const std::string& bytes) { dir_.write(name, bytes); }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    Archive archive_;
    Archive* previous_;
};

inline std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace fixtures
