#include "tools/content/icon.h"

#include "tools/content/image_codecs.h"
#include "tools/content/palette.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using namespace palette;

// The icon is drawn on a 256-unit grid and every pixel averages 4 × 4 samples of it, so the
// small sizes are clean reductions of the same picture rather than separate drawings.
constexpr float kGrid = 256.0f;
constexpr int kSamples = 4;

constexpr float kInset = 12.0f;         // transparent margin round the tile
constexpr float kCorner = 46.0f;        // the tile's corner radius
constexpr float kHorizon = 168.0f;
constexpr float kSunX = 128.0f, kSunY = 126.0f, kSunRadius = 70.0f;

float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Signed distance to the tile's edge, negative inside.
float tileDistance(float x, float y) {
    const float half = kGrid * 0.5f - kInset - kCorner;
    float dx = std::max(std::fabs(x - kGrid * 0.5f) - half, 0.0f);
    float dy = std::max(std::fabs(y - kGrid * 0.5f) - half, 0.0f);
    return std::hypot(dx, dy) - kCorner;
}

Color sky(float y) {
    float t = (y - kInset) / (kHorizon - kInset);
    if (t < 0.4f) return mix(color(kInk), color(kIndigo), t / 0.4f);
    if (t < 0.78f) return mix(color(kIndigo), color(kViolet), (t - 0.4f) / 0.38f);
    return mix(color(kViolet), color(kRose), (t - 0.78f) / 0.22f);
}

// The gaps that cut the sun's lower half, as in the show's emblem: each lower and thicker
// than the one above, the last cut by the horizon.
bool inSunGap(float y) {
    const float centres[] = {kSunY + 6, kSunY + 20, kSunY + 33};
    const float widths[] = {3.5f, 5.5f, 7.5f};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(y - centres[i]) < widths[i] * 0.5f) return true;
    return false;
}

Color skyWithSun(float x, float y) {
    Color c = sky(y);
    const float d = std::hypot(x - kSunX, y - kSunY);
    // the haze round the sun, brightest on the horizon
    const float haze = std::pow(std::max(0.0f, 1 - d / (kSunRadius * 1.9f)), 2.2f);
    c = mix(c, color(kRose), haze * 0.55f);
    if (d < kSunRadius && !inSunGap(y)) {
        float v = (y - (kSunY - kSunRadius)) / (2 * kSunRadius);
        c = mix(color(kAmber), color(kRose), smoothstep(0.15f, 0.75f, v));
    }
    // three stars in the dark corners
    const float starX[] = {50, 206, 184}, starY[] = {46, 40, 70}, starR[] = {4.0f, 3.2f, 2.6f};
    for (int i = 0; i < 3; ++i) {
        float s = std::hypot(x - starX[i], y - starY[i]) / starR[i];
        if (s < 1) c = mix(c, color(kIce), (1 - s) * (1 - s));
    }
    return c;
}

// The sea: the sun's reflection as bars that narrow and fade with depth, further apart
// nearer the viewer.
Color sea(float x, float y) {
    const float depth = (y - kHorizon) / (kGrid - kInset - kHorizon);
    Color c = mix(color(kIndigo), color(kInk), std::min(1.0f, depth * 1.4f));
    // a bright seam where the sun meets the water
    if (y < kHorizon + 2.0f) c = mix(color(kAmber), color(kRose), std::fabs(x - kSunX) / kSunRadius * 0.8f);
    const float top[] = {7, 17, 30, 46}, height[] = {4, 5, 6, 7}, reach[] = {0.8f, 0.62f, 0.46f, 0.32f};
    for (int i = 0; i < 4; ++i) {
        const float row = y - kHorizon - top[i];
        if (row >= 0 && row < height[i] && std::fabs(x - kSunX) < kSunRadius * reach[i])
            c = mix(c, mix(color(kAmber), color(kRose), i / 3.0f), 0.9f - 0.15f * i);
    }
    return c;
}

Color iconSample(float x, float y) {
    const float edge = tileDistance(x, y);
    if (edge > 0) return {0, 0, 0, 0};
    Color c = y < kHorizon ? skyWithSun(x, y) : sea(x, y);
    // A thin light rim keeps the tile's outline on dark panels.
    if (edge > -3.0f) c = mix(c, color(kRose), 0.45f);
    c.a = 1;
    return c;
}

}  // namespace

Canvas paintIcon(int size) {
    if (size < 16 || size > 1024) throw std::invalid_argument("the icon size must be 16 to 1024 pixels");
    Canvas canvas(size, size, {0, 0, 0, 0});
    const float unitsPerPixel = kGrid / static_cast<float>(size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Colours are averaged weighted by coverage, so the edge does not darken.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Color s = iconSample((px + (sx + 0.5f) / kSamples) * unitsPerPixel,
                                               (py + (sy + 0.5f) / kSamples) * unitsPerPixel);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            if (a > 0) canvas.at(px, py) = {r / a, g / a, b / a, a / (kSamples * kSamples)};
        }
    return canvas;
}

Bytes iconPng(int size) { return encodePng(paintIcon(size).toRgba8()); }
