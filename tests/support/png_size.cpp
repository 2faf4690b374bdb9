/*
 * Has libpng parse only the header, decoding no pixels, then releases what the reader holds.
 */
#include "tests/support/png_size.h"

#include <png.h>

std::optional<PngSize> pngSize(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    const PngSize size{image.width, image.height};
    png_image_free(&image);
    return size;
}
