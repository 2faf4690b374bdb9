/*
 * Builds small TGA, PNG and JPEG files in memory from plain pixel bytes and makes a temporary
 * folder act as the program's archive. The picture builders return the finished file as a string,
 * which a test can pass straight to a decoder or store with TestArchive::write. The PNG and JPEG
 * builders signal a failed encode with an empty string, while the TGA builder checks nothing, so
 * that malformed headers can be made on purpose.
 */
#include "tests/texture/picture_fixtures.h"

#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstring>

namespace fixtures {

// Two-byte fields go out low byte first: a width of 300 becomes 0x2C, 0x01. Larger values are cut
// to the field's size, and the four fixed zeros are the picture's origin.
std::string tga(const TgaHeader& h, const Bytes& body, int padding) {
    Bytes out = {std::uint8_t(h.idLength), std::uint8_t(h.colorMapType), std::uint8_t(h.imageType),
                 std::uint8_t(h.mapFirst), std::uint8_t(h.mapFirst >> 8), std::uint8_t(h.mapLength),
                 std::uint8_t(h.mapLength >> 8), std::uint8_t(h.mapEntryBits), 0, 0, 0, 0,
                 std::uint8_t(h.width), std::uint8_t(h.width >> 8), std::uint8_t(h.height),
                 std::uint8_t(h.height >> 8), std::uint8_t(h.bitsPerPixel), std::uint8_t(h.descriptor)};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), static_cast<std::size_t>(padding), 0);
    return asString(out);
}

Bytes tgaRunLength(const Bytes& pixels, int bpp) {
    Bytes out;
    const std::size_t n = pixels.size() / bpp;
    auto same = [&](std::size_t a, std::size_t b) { return !std::memcmp(&pixels[a * bpp], &pixels[b * bpp], bpp); };
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        // A packet header holds the count minus one, with the high bit set for a run. Pixels 1 2 3
        // 4 4 4 4 give header 2 with three raw pixels, then 0x83 with one pixel. The limit of 128
        // is what seven bits can hold.
        if (run >= 2) {
            out.push_back(std::uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + 1) * bpp);
            i += run;
            continue;
        }
        // The raw stretch stops before a pixel that equals its successor, leaving that pair to
        // start the next run.
        std::size_t raw = 1;
        while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(std::uint8_t(raw - 1));
        out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + raw) * bpp);
        i += raw;
    }
    return out;
}

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}

}  // namespace

std::string png(const PngLayout& layout) {
    Bytes out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng reports a write error by jumping back here, so this must be set before the calls
    // below.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return {};
    }
    png_set_write_fn(p, &out, appendBytes, flushNothing);
    png_set_IHDR(p, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back(png_color{layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(p, info, palette.data(), static_cast<int>(palette.size()));
    Bytes trns = layout.transparency;
    if (!trns.empty()) png_set_tRNS(p, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(p, info);
    // The row length comes from the data, so it also fits depths below eight bits, where a row is
    // packed into fewer bytes than pixels.
    const std::size_t stride = layout.rows.size() / layout.height;
    std::vector<png_bytep> rows;
    Bytes copy = layout.rows;
    for (int y = 0; y < layout.height; ++y) rows.push_back(copy.data() + y * stride);
    png_write_image(p, rows.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return asString(out);
}

std::string jpeg(const Bytes& pixels, int width, int height, int components) {
    tjhandle encoder = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const int format = components == 1 ? TJPF_GRAY : TJPF_RGB;
    const int subsampling = components == 1 ? TJSAMP_GRAY : TJSAMP_444;
    std::string out;
    // A pitch of 0 means rows without padding. With `data` null the encoder allocates the output
    // itself, hence tjFree.
    if (tjCompress2(encoder, pixels.data(), width, 0, height, format, &data, &size, subsampling, 100, 0) == 0)
        out.assign(reinterpret_cast<const char*>(data), size);
    tjFree(data);
    tjDestroy(encoder);
    return out;
}

// The old global pointer is saved before it is replaced and put back on destruction, so nested
// objects must end in reverse order.
TestArchive::TestArchive() : previous_(archive) {
    archive_.mount(dir_.path().c_str());
    archive = &archive_;
}

TestArchive::~TestArchive() { archive = previous_; }

Bytes gradientRgb(int width, int height) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            out.push_back(std::uint8_t(width > 1 ? x * 255 / (width - 1) : 0));
            out.push_back(std::uint8_t(height > 1 ? y * 255 / (height - 1) : 0));
            out.push_back(64);
        }
    return out;
}

}  // namespace fixtures
