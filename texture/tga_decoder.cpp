// Truevision TGA: colour-mapped, true-colour and grey pictures, raw or run-length encoded.

#include "texture/picture_loader.h"

#include <algorithm>
#include <cstring>

namespace {

enum : int { kHeaderSize = 18, kRunLengthPixels = 128 };

int little16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// Decoder state that lives across the rows of one picture: a run-length packet that does not
// fit in the rest of a row is decoded here whole, and its remaining pixels start the next row.
struct RunLengthState {
    std::vector<std::uint8_t> leftover;  // room for one packet, allocated on first need
    std::size_t count = 0;               // bytes held
    std::size_t position = 0;            // bytes already handed out
};

// Decodes one packet of `pixels` pixels into `out`; false on a short read.
bool decodePacket(PictureSource& source, bool run, int pixels, int bpp, std::uint8_t* out) {
    if (!run) {
        const int bytes = pixels * bpp;
        return source.read(bytes, out) == bytes;
    }
    std::uint8_t pixel[4];
    if (source.read(bpp, pixel) != bpp) return false;
    for (int i = 0; i < pixels; ++i) std::memcpy(out + i * bpp, pixel, static_cast<std::size_t>(bpp));
    return true;
}

// Fills one row of `width` pixels; false when the data ran out before the row was full.
bool readRunLengthRow(PictureSource& source, RunLengthState& state, int width, int bpp, std::uint8_t* row) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    std::size_t filled = 0;
    for (;;) {
        if (state.count > state.position) {
            std::size_t n = std::min(state.count - state.position, rowBytes - filled);
            std::memcpy(row + filled, state.leftover.data() + state.position, n);
            filled += n;
            state.position += n;
            if (state.position == state.count) state.count = state.position = 0;
        }
        if (filled == rowBytes) return true;

        std::uint8_t header = 0;
        if (source.read(1, &header) != 1 || source.atEnd()) return false;
        const int pixels = (header & 0x7F) + 1;
        const bool run = (header & 0x80) != 0;
        const std::size_t packetBytes = static_cast<std::size_t>(pixels) * bpp;
        if (packetBytes <= rowBytes - filled) {
            if (!decodePacket(source, run, pixels, bpp, row + filled)) return false;
            filled += packetBytes;
        } else {
            if (state.leftover.empty()) state.leftover.resize(static_cast<std::size_t>(kRunLengthPixels) * 4);
            if (!decodePacket(source, run, pixels, bpp, state.leftover.data())) return false;
            state.count = packetBytes;
            state.position = 0;
        }
    }
}

void mirrorRow(std::uint8_t* row, int width, int bpp) {
    for (int k = 0; k < width / 2; ++k)
        std::swap_ranges(row + k * bpp, row + (k + 1) * bpp, row + (width - 1 - k) * bpp);
}

}  // namespace

std::unique_ptr<Image> decodeTga(PictureSource& source) {
    // Files shorter than the 28 bytes this probes are refused, as the loader always has.
    std::uint8_t probe[28];
    if (source.seek(source.size() - 28, 0) != 0 || source.read(28, probe) != 28) return nullptr;
    if (source.seek(0, 0) != 0) return nullptr;

    std::uint8_t h[kHeaderSize];
    if (source.read(kHeaderSize, h) != kHeaderSize) return nullptr;
    const int idLength = h[0], colorMapType = h[1], imageType = h[2];
    const int mapFirst = little16(h + 3), mapLength = little16(h + 5), mapEntryBits = h[7];
    const int width = little16(h + 12), height = little16(h + 14), bitsPerPixel = h[16];
    const int descriptor = h[17];
    if (idLength != 0 && source.seek(idLength, 1) != 0) return nullptr;
    if (width == 0 || height == 0 || bitsPerPixel == 0) return nullptr;
    const bool topFirst = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;

    auto image = std::make_unique<Image>();
    switch (imageType) {
    case 1:
    case 9:
        if (bitsPerPixel != 8 || colorMapType != 1) return nullptr;
        image->format = PixelFormat::Indexed8;
        break;
    case 2:
    case 10:
        if (colorMapType != 0) return nullptr;
        if (bitsPerPixel == 32) image->format = PixelFormat::Bgra8;
        else if (bitsPerPixel == 24) image->format = PixelFormat::Bgr8;
        else return nullptr;
        break;
    case 3:
    case 11:
        if (bitsPerPixel != 8 || colorMapType != 0) return nullptr;
        image->format = PixelFormat::Gray8;
        break;
    default:
        return nullptr;
    }
    const bool runLength = imageType >= 9;
    const int bpp = bitsPerPixel / 8;

    if (image->format == PixelFormat::Indexed8) {
        if (mapLength == 0 || mapEntryBits != 24) return nullptr;
        image->palette.assign(static_cast<std::size_t>(mapFirst + mapLength) * 3, 0);
        std::uint8_t* entries = image->palette.data() + static_cast<std::size_t>(mapFirst) * 3;
        if (source.read(mapLength * 3, entries) != mapLength * 3) return nullptr;
        for (int i = 0; i < mapLength; ++i) std::swap(entries[i * 3], entries[i * 3 + 2]);
    }

    // Refuse sizes the rest of the file cannot possibly fill before allocating for them:
    // raw pixels take bpp bytes each, a run-length packet of at least 1 + bpp bytes gives at
    // most 128 pixels.
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    const std::size_t remaining = static_cast<std::size_t>(std::max(0, source.size()));
    const std::size_t possible = runLength ? (remaining / (1 + bpp) + 1) * kRunLengthPixels : remaining / bpp;
    if (pixelCount > kMaxPicturePixels || pixelCount > possible) return nullptr;

    image->width = width;
    image->height = height;
    image->pixels.resize(pixelCount * bpp);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    RunLengthState state;
    for (int n = 0; n < height; ++n) {
        std::uint8_t* row = image->pixels.data() + static_cast<std::size_t>(topFirst ? n : height - 1 - n) * rowBytes;
        const bool full = runLength ? readRunLengthRow(source, state, width, bpp, row)
                                    : source.read(static_cast<int>(rowBytes), row) == static_cast<int>(rowBytes);
        if (!full) return nullptr;
        if (rightToLeft) mirrorRow(row, width, bpp);
    }
    return image;
}

std::unique_ptr<Image> loadTga(const char* fileName) {
    ArchiveSource source(fileName);
    if (!source.ok()) return nullptr;
    return decodeTga(source);
}
