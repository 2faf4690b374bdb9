/*
 * Computes an RGBA image from nothing but its size. The first pass builds each pixel from back to
 * front: a vertical gradient, plasma and a halo, then either the shaded planet or the open sky,
 * with the ring blended on top. The second pass puts stars on the finished pixels, so it has to
 * come last.
 */
#include "app/launcher_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

struct Colour {
    float r, g, b;
};

Colour mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::vector<std::uint8_t> makeLauncherPicture(int width, int height) {
    // A size without pixels gives an empty result, so the divisors below are never zero.
    if (width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    const Colour night{0.02f, 0.02f, 0.10f};
    const Colour dusk{0.20f, 0.05f, 0.32f};
    const Colour glow{0.45f, 0.25f, 0.85f};
    const Colour planetDark{0.05f, 0.04f, 0.18f};
    const Colour planetLit{0.55f, 0.45f, 0.95f};

    const float cx = width * 0.5f, cy = height * 0.42f, radius = std::min(width, height) * 0.2f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / width, v = float(y) / height;
            Colour c = mix(night, dusk, v * v);
            // Plasma bands drifting diagonally.
            const float plasma = std::sin(u * 9.0f + std::sin(v * 7.0f) * 1.5f) + std::sin((u + v) * 6.0f) +
                                 std::sin(std::hypot(u - 0.3f, v - 0.8f) * 14.0f);
            // The three sines sum to -3..3, so the weight runs from -0.1 to 0.26 and the clamp
            // leaves the troughs unlit.
            c = mix(c, glow, std::clamp(plasma * 0.06f + 0.08f, 0.0f, 0.35f));

            const float dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
            // Halo around the planet.
            c = mix(c, glow, std::clamp(1.0f - (d - radius) / (radius * 1.2f), 0.0f, 1.0f) * 0.35f);
            // A tilted ring behind and in front of the planet.
            const float ringX = dx, ringY = (dy - dx * 0.25f) * 4.0f, ringD = std::hypot(ringX, ringY);
            // Peaks at 1.7 radii and falls to 1/e another 0.08 radius away; the fourfold ringY
            // flattens the circle into an ellipse.
            const float ring = std::exp(-std::pow((ringD - radius * 1.7f) / (radius * 0.08f), 2.0f));
            // Rows count downwards, so the lower half of the ring crosses the planet and the upper
            // half is hidden behind it.
            const bool ringInFront = ringY > 0.0f;
            if (d < radius) {
                // The max keeps rounding near the rim from giving sqrt a negative value.
                const float nx = dx / radius, ny = dy / radius, nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                const float light = std::clamp(-0.5f * nx - 0.6f * ny + 0.62f * nz, 0.0f, 1.0f);
                Colour planet = mix(planetDark, planetLit, light);
                planet = mix(planet, dusk, 0.25f * (std::sin(ny * 18.0f + nx * 3.0f) * 0.5f + 0.5f));
                c = ringInFront ? mix(planet, glow, ring * 0.8f) : planet;
            } else {
                c = mix(c, Colour{0.7f, 0.6f, 1.0f}, ring * 0.8f);
            }

            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = 255;
        }

    // Stars from a fixed generator, kept off the planet.
    std::uint32_t seed = 20011u;
    for (int i = 0; i < width * height / 450; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the shift drops them.
        const int x = int((seed >> 8) % unsigned(width));
        seed = seed * 1664525u + 1013904223u;
        const int y = int((seed >> 8) % unsigned(height));
        if (std::hypot(x - cx, y - cy) < radius * 1.1f) continue;
        const float brightness = 0.5f + float((seed >> 4) & 0xff) / 510.0f;
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = std::max(p[0], byte(brightness * 0.9f));
        p[1] = std::max(p[1], byte(brightness * 0.85f));
        p[2] = std::max(p[2], byte(brightness));
    }
    return rgba;
}
