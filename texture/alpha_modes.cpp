/*
 * Rewrites picture bytes in place, four per texel: invertColors changes the colours and
 * applyAlphaMode the alpha. The alpha comes from a mask, from the distance to a centre, or from
 * the texel's own colour or a constant, each handled by its own block. Since the colour-based
 * modes read the current bytes, inverting before or after them gives different alpha.
 */
#include "texture/alpha_modes.h"

#include <algorithm>
#include <cmath>

namespace {

// Drops the fraction before clamping, so 127.5 becomes 127 and 300 becomes 255.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); }

constexpr float kThird = 0.33333334f;

}  // namespace

void invertColors(Image& picture) {
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) picture.pixels[i * 4 + k] = static_cast<std::uint8_t>(255 - picture.pixels[i * 4 + k]);
}

void applyAlphaMode(Image& picture, const TextureDesc& desc, const Image* mask) {
    const int w = picture.width, h = picture.height;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::uint8_t* p = picture.pixels.data();
    const int mode = desc.alphaMode;

    if (mode == 3 || mode == 4) {
        if (!mask || mask->width != w || mask->height != h || mask->format != PixelFormat::Rgba8) return;
        const std::uint8_t* m = mask->pixels.data();
        for (std::size_t i = 0; i < count; ++i) {
            const int sum = m[i * 4] + m[i * 4 + 1] + m[i * 4 + 2];
            // Both results round down, so the two modes are not exact complements: a sum of 100
            // gives 33 in mode 3 and 221 in mode 4.
            p[i * 4 + 3] = mode == 3 ? static_cast<std::uint8_t>(sum / 3) : toByte(255.0f - float(sum) * kThird);
        }
        return;
    }
    if (mode == 8 || mode == 9) {
        const int cx = static_cast<int>(float(w) * desc.params[0]);
        const int cy = static_cast<int>(float(h) * desc.params[1]);
        const int r = static_cast<int>(float(w) * desc.params[2]);
        // A zero radius would divide by zero below, so the alpha stays as it is.
        if (r <= 0) return;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x - cx, dy = y - cy;
                const int d = static_cast<int>(std::sqrt(dy * dy + dx * dx));
                std::uint8_t& a = p[(static_cast<std::size_t>(y) * w + x) * 4 + 3];
                // With r = 64, a distance of 32 gives 127 in both modes. At the radius mode 8
                // reaches 255 and mode 9 reaches 0; beyond it they jump to 0 and 255.
                if (mode == 8) a = d > r ? 0 : static_cast<std::uint8_t>(255 * d / r);
                else a = d > r ? 255 : toByte(255.0f * (1.0f - float(d) / float(r)));
            }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* t = p + i * 4;
        const int sum = t[0] + t[1] + t[2];
        switch (mode) {
        case 1: t[3] = toByte(desc.params[0] * 255.0f); break;
        case 5: t[3] = toByte(float(sum) * kThird); break;
        case 6: t[3] = toByte(255.0f - float(sum) * kThird); break;
        case 10:
        case 11:
        // The mode number selects the byte: 11 - 10 = 1 is green.
        case 12: t[3] = t[mode - 10]; break;
        case 13:
        case 14:
        case 15: t[3] = static_cast<std::uint8_t>(255 - t[mode - 13]); break;
        default: return;  // 0, 2, 7 and unknown modes keep the alpha as it is
        }
    }
}
