/*
 * Resamples an Rgba8 picture into a square, leaving empty pictures and other formats untouched.
 * The edge is settled first, then each output texel is mapped back onto the old picture and
 * filtered into a separate buffer. That buffer replaces the pixels only at the end, since the
 * loops read the old texels throughout.
 */
#include "texture/image.h"

#include "platform/gl/gl_caps.h"

#include <algorithm>

void Image::resizeSquare(int edge, int maxEdge) {
    if (width <= 0 || height <= 0 || format != PixelFormat::Rgba8) return;
    if (edge <= 0) {
        // The smallest power of two covering both sides: 300 × 200 gives 512, which the cap below
        // may still lower.
        edge = 1;
        while (edge < width) edge *= 2;
        while (edge < height) edge *= 2;
    }
    edge = std::max(1, std::min(edge, maxEdge));
    if (width == edge && height == edge) return;

    // The first and last samples fall on the first and last texels: width 4 to edge 8 steps by
    // 3/7. Edge 1 would divide by zero; its single sample sits at 0 whatever the step.
    const float sx = edge < 2 ? float(width - 1) : float(width - 1) / float(edge - 1);
    const float sy = edge < 2 ? float(height - 1) : float(height - 1) / float(edge - 1);
    // Both axes must grow for blending: 100 × 400 to edge 256 takes the plain average.
    const bool enlarging = sx < 1.0f && sy < 1.0f;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(edge) * edge * 4);
    std::uint8_t* d = out.data();
    for (int i = 0; i < edge; ++i) {
        const float y = float(i) * sy;
        const int y0 = static_cast<int>(y);
        const int y1 = std::min(y0 + 1, height - 1);
        const float fy = y - float(y0);
        const std::uint8_t* row0 = pixels.data() + y0 * stride;
        const std::uint8_t* row1 = pixels.data() + y1 * stride;
        for (int j = 0; j < edge; ++j, d += 4) {
            const float x = float(j) * sx;
            const int x0 = static_cast<int>(x);
            const int x1 = std::min(x0 + 1, width - 1);
            const float fx = x - float(x0);
            const std::uint8_t* a = row0 + x0 * 4;
            const std::uint8_t* b = row0 + x1 * 4;
            const std::uint8_t* c = row1 + x0 * 4;
            const std::uint8_t* e = row1 + x1 * 4;
            for (int k = 0; k < 4; ++k) {
                // The shrink filter reads only the 2 × 2 texels at the sample position,
                // however large the reduction: cheap, and what the textures were made for.
                const float v = enlarging ? (1 - fy) * ((1 - fx) * a[k] + fx * b[k]) + fy * ((1 - fx) * c[k] + fx * e[k])
                                          : (float(a[k]) + b[k] + c[k] + e[k]) * 0.25f;
                d[k] = static_cast<std::uint8_t>(v);
            }
        }
    }
    pixels = std::move(out);
    width = height = edge;
}

void Image::resizeSquare(int edge) { resizeSquare(edge, glCaps.maxTextureSize); }
