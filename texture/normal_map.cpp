/*
 * Turns a picture into a tangent-space normal map by treating its luminance as a height field, and
 * derives coarser levels from that map. Each normal comes from the height differences to the next
 * row and the next column. Halving then averages the decoded normals rather than heights, and
 * replaces the map it read, so a caller needing the finer level must use it before the call.
 */
#include "texture/image.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps −1, 0 and 1 to 1, 128 and 255.
std::uint8_t encode(float component) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(component * 127.0f + 128.0f), 0, 255));
}

}  // namespace

void Image::toNormalMap() {
    if (width <= 0 || height <= 0) return;
    // The order matters: resizeSquare ignores formats other than Rgba8, and height01 reads a
    // square of one byte per texel.
    if (format != PixelFormat::Rgba8) toRgba();
    resizeSquare(0);
    toLuminance();
    const int n = width;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * n * 4);
    // Indices wrap, so the last row and column are compared with the first and the map tiles
    // without a seam.
    auto height01 = [&](int i, int j) { return float(pixels[static_cast<std::size_t>(i % n) * n + j % n]) / 255.0f; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float h = height01(i, j);
            const float dRow = h - height01(i + 1, j);
            const float dCol = h - height01(i, j + 1);
            // Scales (dRow, −dCol, 1) to unit length. A drop of 1 to the next row alone gives
            // 0.707, hence bytes 217, 128, 217.
            const float e = 1.0f / std::sqrt(dRow * dRow + dCol * dCol + 1.0f);
            std::uint8_t* t = out.data() + (static_cast<std::size_t>(i) * n + j) * 4;
            // As a GL_BGRA upload this is the normal (dRow, −dCol, 1) × e in red, green, blue.
            t[0] = encode(e);
            t[1] = encode(-dCol * e);
            t[2] = encode(dRow * e);
            t[3] = 255;
        }
    pixels = std::move(out);
    format = PixelFormat::NormalMap;
}

// Expects a square map of four bytes per texel, as toNormalMap leaves it; a 1 × 1 map stays
// unchanged.
void Image::halveNormalMap() {
    const int half = width / 2;
    if (half < 1) return;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(half) * half * 4);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int i = 0; i < half; ++i)
        for (int j = 0; j < half; ++j) {
            float sum[3] = {0, 0, 0};
            for (int di = 0; di < 2; ++di)
                for (int dj = 0; dj < 2; ++dj) {
                    const std::uint8_t* t = pixels.data() + (2 * i + di) * stride + (2 * j + dj) * 4;
                    // Texels whose own normals disagreed at a finer level count for less.
                    const float weight = float(t[3]) / 255.0f;
                    for (int k = 0; k < 3; ++k) sum[k] += (float(t[k]) / 127.0f - 1.0f) * weight;
                }
            const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            float v[3] = {1.0f, 0.0f, 0.0f};  // byte 0 is the component along the flat map's normal
            // A zero sum, as from four texels of alpha 0, has no direction and keeps the flat
            // normal.
            if (length != 0.0f)
                for (int k = 0; k < 3; ++k) v[k] = sum[k] / length;
            std::uint8_t* d = out.data() + (static_cast<std::size_t>(i) * half + j) * 4;
            for (int k = 0; k < 3; ++k) d[k] = encode(v[k]);
            // The alpha of a coarser level says how well the four finer normals agree.
            const float agreement = length * 0.25f;
            // Four flat texels (255, 128, 128, 255) decode slightly long and give about 1.008,
            // which would overflow the byte.
            d[3] = agreement > 1.0f ? 255 : static_cast<std::uint8_t>(agreement * 255.0f);
        }
    pixels = std::move(out);
    width = height = half;
}
