/*
 * Converts pictures between pixel layouts, with Rgba8 as the common form: toLuminance sends every
 * other format through toRgba first. Each conversion fills a new buffer, then replaces pixels and
 * updates format, so the two always agree afterwards. Both rely on pixels holding width × height
 * texels of the current format and do not check it.
 */
#include "texture/image.h"

int bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Gray8:
    case PixelFormat::Indexed8:
    case PixelFormat::Luminance8: return 1;
    case PixelFormat::Rgb8:
    case PixelFormat::Bgr8: return 3;
    case PixelFormat::Rgba8:
    case PixelFormat::Bgra8:
    case PixelFormat::NormalMap: return 4;
    }
    // Reached only by a value outside the enumerators.
    return 4;
}

void Image::toRgba() {
    if (format == PixelFormat::Rgba8) return;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> rgba(count * 4);
    const std::uint8_t* s = pixels.data();
    std::uint8_t* d = rgba.data();
    // Whole entries only: 768 palette bytes give 256, and a trailing partial entry is not counted.
    const std::size_t entries = palette.size() / 3;
    for (std::size_t i = 0; i < count; ++i, d += 4) {
        switch (format) {
        case PixelFormat::Gray8:
        case PixelFormat::Luminance8:
            d[0] = d[1] = d[2] = s[i];
            d[3] = 255;
            break;
        case PixelFormat::Indexed8: {
            // A picture may use indices its colour map does not cover: those are black.
            const std::size_t index = s[i];
            if (index < entries) {
                d[0] = palette[index * 3];
                d[1] = palette[index * 3 + 1];
                d[2] = palette[index * 3 + 2];
            } else {
                d[0] = d[1] = d[2] = 0;
            }
            d[3] = 255;
            break;
        }
        case PixelFormat::Rgb8:
            d[0] = s[i * 3];
            d[1] = s[i * 3 + 1];
            d[2] = s[i * 3 + 2];
            d[3] = 255;
            break;
        case PixelFormat::Bgr8:
            d[0] = s[i * 3 + 2];
            d[1] = s[i * 3 + 1];
            d[2] = s[i * 3];
            d[3] = 255;
            break;
        case PixelFormat::Bgra8:
            d[0] = s[i * 4 + 2];
            d[1] = s[i * 4 + 1];
            d[2] = s[i * 4];
            d[3] = s[i * 4 + 3];
            break;
        // Normal map bytes are copied in their stored order, without the red and blue swap Bgra8
        // gets.
        case PixelFormat::NormalMap:
        case PixelFormat::Rgba8:
            d[0] = s[i * 4];
            d[1] = s[i * 4 + 1];
            d[2] = s[i * 4 + 2];
            d[3] = s[i * 4 + 3];
            break;
        }
    }
    // Replaced only after the loop, which still reads the old pixels, palette and format. The
    // palette goes because no indices remain.
    pixels = std::move(rgba);
    palette.clear();
    format = PixelFormat::Rgba8;
}

void Image::toLuminance() {
    if (format == PixelFormat::Luminance8) return;
    if (format != PixelFormat::Rgba8) toRgba();
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> luminance(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels.data() + i * 4;
        // The sum is an int, so it cannot overflow a byte: 10, 20 and 31 give 61 / 3 = 20. Grey
        // levels survive the trip through RGBA unchanged, and alpha is dropped.
        luminance[i] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
    pixels = std::move(luminance);
    format = PixelFormat::Luminance8;
}
