// PNG through libpng, reading through a PictureSource. 8-bit RGB and RGBA pictures are read
// as they are; every other kind is converted by libpng to 8-bit RGB or RGBA.

#include "texture/picture_loader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace {

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureSource* source = nullptr;
    Image* image = nullptr;
    std::vector<png_bytep> rows;  // kept here: the decoding frame below may be left by longjmp
};

void readFromSource(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<PictureSource*>(png_get_io_ptr(png));
    if (length > 0x7fffffff || source->read(static_cast<int>(length), data) != static_cast<int>(length))
        png_error(png, "read past the end of the file");
}

// libpng trusts a chunk's stated length and may allocate it before reading a byte of it, so
// a 100-byte file can ask for gigabytes. No buffer libpng needs is larger than the file
// plus its rows and the inflater's window; bigger requests fail, which libpng reports as
// an error like any other.
png_voidp boundedMalloc(png_structp png, png_alloc_size_t size) {
    const auto* most = static_cast<const std::size_t*>(png_get_mem_ptr(png));
    if (size > *most) return nullptr;
    return std::malloc(size);
}
void boundedFree(png_structp, png_voidp p) { std::free(p); }

// libpng reports errors by longjmp back to decode(); nothing is printed.
[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Everything between setjmp and the last libpng call keeps only trivially destructible
// locals, so a longjmp out of libpng skips no destructor.
bool decode(PngRead& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (width == 0 || height == 0 || static_cast<std::size_t>(width) * height > kMaxPicturePixels) return false;

    const int colorType = png_get_color_type(r.png, r.info);
    const int bitDepth = png_get_bit_depth(r.png, r.info);
    const bool plain = bitDepth == 8 && (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA);
    if (!plain) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
        if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
        if (bitDepth == 16) png_set_strip_16(r.png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const int channels = png_get_channels(r.png, r.info);
    if ((channels != 3 && channels != 4) || png_get_bit_depth(r.png, r.info) != 8) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    if (png_get_rowbytes(r.png, r.info) != rowBytes) return false;

    r.image->format = channels == 3 ? PixelFormat::Rgb8 : PixelFormat::Rgba8;
    r.image->width = static_cast<int>(width);
    r.image->height = static_cast<int>(height);
    r.image->pixels.resize(rowBytes * height);
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = r.image->pixels.data() + y * rowBytes;
    png_read_image(r.png, r.rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

std::unique_ptr<Image> decodePng(PictureSource& source) {
    PngRead r;
    // Rows are at most 16384 pixels of 8 bytes, twice, and the inflater's state is small.
    std::size_t mostPerAllocation = static_cast<std::size_t>(std::max(source.size(), 0)) + (std::size_t{1} << 20);
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning,
                                     &mostPerAllocation, boundedMalloc, boundedFree);
    if (!r.png) return nullptr;
    r.info = png_create_info_struct(r.png);
    auto image = std::make_unique<Image>();
    bool ok = false;
    if (r.info) {
        // Bounds libpng's own allocations for ancillary chunks of a hostile file.
        png_set_user_limits(r.png, 16384, 16384);
        png_set_chunk_malloc_max(r.png, 8 * 1024 * 1024);
        r.source = &source;
        r.image = image.get();
        png_set_read_fn(r.png, &source, readFromSource);
        ok = decode(r);
    }
    png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    if (!ok) return nullptr;
    return image;
}

std::unique_ptr<Image> loadPng(const char* fileName) {
    ArchiveSource source(fileName);
    if (!source.ok()) return nullptr;
    return decodePng(source);
}
