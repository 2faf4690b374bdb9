/*
 * Turns 8-bit pictures into complete JPEG, PNG or TGA files held in memory. JPEG and PNG are left
 * to TurboJPEG and libpng, whose C resources are released before an encoding error leaves as an
 * exception. TGA is assembled here: both encodeTga overloads check their input, then write header,
 * optional colour map, pixels and footer into one buffer, and that order of calls is the file
 * layout. Pixels are first put into the file's row order, then stored plain or packed into
 * run-length packets.
 */
#include "tools/content/image_codecs.h"

#include <png.h>
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>

Bytes encodeJpeg(const Image8& image, int quality) {
    if (image.channels != 1 && image.channels != 3) throw std::logic_error("JPEG pictures are grey or RGB");
    tjhandle handle = tjInitCompress();
    if (!handle) throw std::runtime_error("tjInitCompress failed");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int format = image.channels == 1 ? TJPF_GRAY : TJPF_RGB;
    int subsampling = image.channels == 1 ? TJSAMP_GRAY : TJSAMP_444;
    // The pitch of 0 tells TurboJPEG that rows are tightly packed. As out starts null, the library
    // allocates the buffer itself, which is why tjFree has to release it.
    int result = tjCompress2(handle, image.pixels.data(), image.width, 0, image.height, format, &out, &size,
                             subsampling, quality, TJFLAG_ACCURATEDCT);
    // The message is copied while the handle still exists, since it belongs to the handle that
    // tjDestroy frees below.
    std::string error = result != 0 ? tjGetErrorStr2(handle) : "";
    Bytes bytes;
    if (result == 0) bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    if (result != 0) throw std::runtime_error("JPEG encoding failed: " + error);
    return bytes;
}

namespace {

// libpng hands over the file in pieces; the io pointer is the Bytes object that encodePng
// registered, so the pieces are appended in order.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but with a null callback libpng would fall back to its own flush,
// which treats the io pointer as a stdio FILE.
void pngFlush(png_structp) {}

// libpng requires that an error handler does not return. Throwing takes the place of the usual
// longjmp, and errors raised while writing reach the catch block in encodePng.
[[noreturn]] void pngError(png_structp, png_const_charp message) { throw std::runtime_error(message); }

}  // namespace

Bytes encodePng(const Image8& image) {
    if (image.channels != 3 && image.channels != 4) throw std::logic_error("PNG pictures are RGB or RGBA");
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) throw std::runtime_error("libpng failed to start");
    try {
        png_set_write_fn(png, &bytes, pngWrite, pngFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width * image.channels);
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

namespace {

// Pixels in file order (rows reordered for bottom-up storage), each `bytesPerPixel` long.
void writePixels(ByteBuffer& out, const std::vector<std::uint8_t>& filePixels, int width, int height,
                 int bytesPerPixel, const TgaOptions& options) {
    if (!options.runLength) {
        out.raw(filePixels.data(), filePixels.size());
        return;
    }
    auto pixel = [&](std::size_t i) { return filePixels.data() + i * bytesPerPixel; };
    auto same = [&](std::size_t a, std::size_t b) {
        for (int k = 0; k < bytesPerPixel; ++k)
            if (pixel(a)[k] != pixel(b)[k]) return false;
        return true;
    };
    const std::size_t total = static_cast<std::size_t>(width) * height;
    std::size_t i = 0;
    while (i < total) {
        // A packet must end at this pixel index. With width 100 and i at 130 the current row ends
        // at 200, unless packets may cross rows.
        std::size_t limit = options.packetsCrossRows ? total : (i / width + 1) * static_cast<std::size_t>(width);
        std::size_t run = 1;
        while (i + run < limit && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            // The high bit marks a run and the low seven bits hold its length minus one, so 5
            // equal pixels give 0x84 and the longest run, 128, gives 0xFF.
            out.u8(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.raw(pixel(i), static_cast<std::size_t>(bytesPerPixel));
            i += run;
            continue;
        }
        // No run starts at i, so at least this pixel goes into a raw packet. The packet grows
        // until the next pixel would begin a run of its own: A B C C becomes a raw packet of A B
        // (0x01), then a run of C (0x81).
        std::size_t count = 1;
        while (i + count < limit && count < 128 && !(i + count + 1 < limit && same(i + count, i + count + 1))) ++count;
        out.u8(static_cast<std::uint8_t>(count - 1));
        out.raw(pixel(i), count * bytesPerPixel);
        i += count;
    }
}

// Writes the fixed 18 bytes and the ID field. Sizes are checked before the first byte goes out,
// because width and height are 16-bit fields and the ID length is a single byte.
void writeHeader(ByteBuffer& out, int colorMapType, int imageType, int mapFirst, int mapLength, int mapEntryBits,
                 int width, int height, int bitsPerPixel, int alphaBits, const TgaOptions& options) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) throw std::logic_error("bad TGA size");
    if (options.id.size() > 255) throw std::logic_error("TGA ID field is at most 255 bytes");
    out.u8(static_cast<std::uint8_t>(options.id.size()));
    out.u8(static_cast<std::uint8_t>(colorMapType));
    // Adding 8 selects the run-length form of a type: true colour 2 becomes 10, grey 3 becomes 11.
    out.u8(static_cast<std::uint8_t>(imageType + (options.runLength ? 8 : 0)));
    out.u16le(static_cast<std::uint16_t>(mapFirst));
    out.u16le(static_cast<std::uint16_t>(mapLength));
    out.u8(static_cast<std::uint8_t>(mapEntryBits));
    out.u16le(0);
    out.u16le(0);
    out.u16le(static_cast<std::uint16_t>(width));
    out.u16le(static_cast<std::uint16_t>(height));
    out.u8(static_cast<std::uint8_t>(bitsPerPixel));
    out.u8(static_cast<std::uint8_t>(alphaBits | (options.topDown ? 0x20 : 0)));
    out.raw(options.id.data(), options.id.size());
}

// Readers look for these 26 bytes, 8 of offsets and 18 of signature, at the very end of the file,
// so nothing may be written after them.
void writeFooter(ByteBuffer& out) {
    out.u16le(0);  // extension area offset (32-bit, none)
    out.u16le(0);
    out.u16le(0);  // developer directory offset (32-bit, none)
    out.u16le(0);
    const char signature[] = "TRUEVISION-XFILE.";
    out.raw(signature, sizeof signature);  // includes the closing zero byte
}

std::vector<std::uint8_t> fileOrder(const std::vector<std::uint8_t>& rows, int width, int height, int bytesPerPixel,
                                    bool topDown) {
    if (topDown) return rows;
    std::vector<std::uint8_t> out;
    out.reserve(rows.size());
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    // Only the rows are reversed, while pixels within a row keep their order: rows A B C are
    // stored as C B A.
    for (int y = height - 1; y >= 0; --y)
        out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * stride),
                   rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    return out;
}

}  // namespace

Bytes encodeTga(const Image8& image, const TgaOptions& options) {
    ByteBuffer out;
    std::vector<std::uint8_t> pixels = image.pixels;
    if (image.channels == 3 || image.channels == 4) {
        // TGA stores blue first, so red and blue change places in the copy; a fourth channel,
        // alpha, stays where it is.
        for (std::size_t i = 0; i + 2 < pixels.size(); i += image.channels) std::swap(pixels[i], pixels[i + 2]);
        writeHeader(out, 0, 2, 0, 0, 0, image.width, image.height, image.channels * 8, image.channels == 4 ? 8 : 0,
                    options);
    } else if (image.channels == 1) {
        writeHeader(out, 0, 3, 0, 0, 0, image.width, image.height, 8, 0, options);
    } else {
        throw std::logic_error("TGA pictures have 1, 3 or 4 channels");
    }
    writePixels(out, fileOrder(pixels, image.width, image.height, image.channels, options.topDown), image.width,
                image.height, image.channels, options);
    writeFooter(out);
    return out.take();
}

Bytes encodeTga(const IndexedImage& image, const TgaOptions& options) {
    const int first = options.colorMapFirstIndex;
    // Palette entries below first are left out of the file, but indices are not shifted: 20
    // entries with first 16 store 4 of them, used by indices 16 to 19.
    const int length = static_cast<int>(image.palette.size()) - first;
    if (first < 0 || length <= 0 || image.palette.size() > 256) throw std::logic_error("bad TGA colour map");
    for (std::uint8_t index : image.indices)
        if (index < first || index >= image.palette.size()) throw std::logic_error("index outside the colour map");
    ByteBuffer out;
    writeHeader(out, 1, 1, first, length, 24, image.width, image.height, 8, 0, options);
    for (std::size_t i = static_cast<std::size_t>(first); i < image.palette.size(); ++i) {
        out.u8(image.palette[i][2]);
        out.u8(image.palette[i][1]);
        out.u8(image.palette[i][0]);
    }
    writePixels(out, fileOrder(image.indices, image.width, image.height, 1, options.topDown), image.width, image.height,
                1, options);
    writeFooter(out);
    return out.take();
}
