#pragma once
// A decoded picture in memory: pixels top row first, rows without gaps.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PixelFormat {
    Gray8,       // 1 byte: grey level (TGA grey)
    Indexed8,    // 1 byte: index into the palette (TGA colour-mapped)
    Rgb8,        // 3 bytes R, G, B (JPEG, PNG without alpha)
    Bgr8,        // 3 bytes B, G, R (TGA 24-bit)
    Rgba8,       // 4 bytes R, G, B, A (PNG with alpha, every conversion to RGBA)
    Bgra8,       // 4 bytes B, G, R, A (TGA 32-bit)
    Luminance8,  // 1 byte: brightness (toLuminance)
    NormalMap,   // 4 bytes laid out for a GL_BGRA upload (toNormalMap)
};

int bytesPerPixel(PixelFormat format);

// Decoders refuse pictures with more pixels than this (8192 × 8192): no production picture
// comes near it, and a corrupt header must not make the loader allocate gigabytes.
constexpr std::size_t kMaxPicturePixels = std::size_t{1} << 26;

struct Image {
    std::vector<std::uint8_t> palette;  // Indexed8 only: R, G, B per entry
    std::vector<std::uint8_t> pixels;
    PixelFormat format = PixelFormat::Rgba8;
    int width = 0;
    int height = 0;

    // Converts in place to Rgba8; Rgba8 pixels are left untouched. Indices beyond the
    // palette give opaque black.
    void toRgba();
    // Converts in place to Luminance8: (R + G + B) / 3 per pixel, truncated.
    void toLuminance();

    // Resamples an Rgba8 picture to edge × edge. Edge 0 chooses the smallest power of two
    // that holds both width and height. The edge is clamped to maxEdge (the driver's
    // largest texture); corners map to corners; enlarging interpolates bilinearly,
    // shrinking averages the nearest 2 × 2 source texels only.
    void resizeSquare(int edge, int maxEdge);
    // The same, clamped to the driver's largest texture.
    void resizeSquare(int edge);

    // Turns a picture into a tiling normal map of the height its brightness gives
    // (square, power-of-two edge; format NormalMap, alpha 255).
    void toNormalMap();
    // The next coarser level of a normal map: each texel the renormalised weighted sum of
    // a 2 × 2 block, its alpha how well the four agree.
    void halveNormalMap();
};
