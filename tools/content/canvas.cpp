/*
 * Paints pictures in floating point and turns them into bytes at the end. Noise and dither both
 * rest on an integer hash of position, so the same calls give the same picture. Glows and rings
 * add light without an upper limit, while discs and rectangles mix the pixel towards their colour.
 * Values may therefore pass 1 between steps, and the byte conversions clamp them. Those
 * conversions leave the canvas as it is, so one picture can be written in several formats.
 */
#include "tools/content/canvas.h"

#include <algorithm>
#include <cmath>

Color mix(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color fromHex(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

// Unsigned arithmetic wraps by definition, so the result is the same on every platform. Changing a
// shift or a multiplier changes all the noise and dither built on it.
std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Dropping 8 bits leaves 24, which a float holds exactly; the largest result is 16777215/16777216,
// so 1 itself is not reached.
float hashUnit(std::uint32_t x) { return static_cast<float>(hash32(x) >> 8) * (1.0f / 16777216.0f); }

namespace {

// The remainder of a negative number is negative in C++, hence the added period: with period 4, x
// = -1 gives -1, then 3, the same point as x = 3. The period must be above zero.
float lattice(int x, int y, int period, std::uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return hashUnit(static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    seed * 83492791u);
}

// The curve is flat at 0 and 1, so neighbouring noise cells meet without a visible crease.
float smooth(float t) { return t * t * (3 - 2 * t); }

// Averages 2 * radius + 1 samples around each point with a running sum, so the cost per sample
// does not grow with the radius. The stride is 1 along a row and the picture's width down a
// column. Input and output must be different buffers, because samples behind the current one are
// read again when they leave the window.
void boxBlurLine(const float* in, float* out, int n, int stride, int radius, bool wrap) {
    float window = 0;
    auto get = [&](int i) {
        if (wrap) i = ((i % n) + n) % n;
        else i = std::clamp(i, 0, n - 1);
        return in[static_cast<std::size_t>(i) * stride];
    };
    for (int i = -radius; i <= radius; ++i) window += get(i);
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i) * stride] = window * norm;
        // Move the window on by one: for radius 2 at i = 5, sample 8 comes in and sample 3 drops
        // out.
        window += get(i + radius + 1) - get(i - radius);
    }
}

// The cast truncates, so the dither decides which way a fraction goes: 0.5 gives 127.5, which
// becomes 127 with a dither below 0.5 and 128 otherwise. A constant 0.5 amounts to ordinary
// rounding.
std::uint8_t toByte(float v, float dither) {
    float scaledValue = v * 255.0f + dither;
    return static_cast<std::uint8_t>(std::clamp(scaledValue, 0.0f, 255.0f));
}

float ditherAt(int x, int y) { return hashUnit(static_cast<std::uint32_t>(y * 4099 + x)); }

}  // namespace

// Blends the hashed values of the four surrounding lattice points, first along x and then along y.
// The lattice wraps, so x and x + period fall between the same points and the noise tiles.
float tileNoise(float x, float y, int period, std::uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    // floor, not a cast, picks the cell, so the fraction stays within 0..1 for negative
    // coordinates too.
    float fx = smooth(x - x0), fy = smooth(y - y0);
    float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// The period doubles together with the coordinates, so each octave still repeats over the original
// tile: with period 4, x = 4 becomes 8 in the second octave, whose period is 8. Dividing by the
// sum of weights, 0.875 for three octaves, keeps the result in the range of one octave. At least
// one octave is needed, or the division is 0 by 0.
float tileFbm(float x, float y, int period, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * tileNoise(x, y, period, seed + static_cast<std::uint32_t>(o) * 101u);
        total += weight;
        x *= 2;
        y *= 2;
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

// Each pass blurs rows into tmp and columns back into values, so the result ends up in place. A
// radius of 0 or less leaves the mask untouched.
void Mask::blur(int radius, bool wrap) {
    if (radius <= 0 || values.empty()) return;
    std::vector<float> tmp(values.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxBlurLine(&values[static_cast<std::size_t>(y) * width], &tmp[static_cast<std::size_t>(y) * width], width, 1,
                        radius, wrap);
        for (int x = 0; x < width; ++x) boxBlurLine(&tmp[x], &values[x], height, width, radius, wrap);
    }
}

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

// Spreads the stops evenly from the top row to the bottom row and replaces what was there, alpha
// included. Needs at least two stops.
void Canvas::verticalGradient(const std::vector<Color>& stops) {
    for (int y = 0; y < height_; ++y) {
        float t = height_ > 1 ? static_cast<float>(y) / (height_ - 1) : 0.0f;
        float position = t * (stops.size() - 1);
        // The bottom row lands exactly on the last stop; holding the index one lower keeps i + 1
        // valid. With three stops, position 2 becomes i = 1 and a mix of 1.
        std::size_t i = std::min(static_cast<std::size_t>(position), stops.size() - 2);
        Color c = mix(stops[i], stops[i + 1], position - i);
        for (int x = 0; x < width_; ++x) at(x, y) = c;
    }
}

void Canvas::addGlow(float cx, float cy, float radius, Color color, float sharpness, float aspect) {
    int x0 = std::max(0, static_cast<int>(cx - radius * aspect) - 1);
    int x1 = std::min(width_ - 1, static_cast<int>(cx + radius * aspect) + 1);
    int y0 = std::max(0, static_cast<int>(cy - radius) - 1), y1 = std::min(height_ - 1, static_cast<int>(cy + radius) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Dividing by the aspect turns the circle into an ellipse reaching radius * aspect
            // sideways; the box above is widened to match. Half a pixel is added to measure from
            // pixel centres.
            float dx = (x + 0.5f - cx) / aspect, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy) / radius;
            if (d >= 1) continue;
            // With sharpness 2, a pixel halfway out gets a quarter of the colour. The pixel's own
            // alpha stays unchanged.
            float k = std::pow(1 - d, sharpness) * color.a;
            Color& p = at(x, y);
            p.r += color.r * k;
            p.g += color.g * k;
            p.b += color.b * k;
        }
}

void Canvas::disc(float cx, float cy, float radius, Color color, float softness) {
    int x0 = std::max(0, static_cast<int>(cx - radius - softness) - 1);
    int x1 = std::min(width_ - 1, static_cast<int>(cx + radius + softness) + 1);
    int y0 = std::max(0, static_cast<int>(cy - radius - softness) - 1);
    int y1 = std::min(height_ - 1, static_cast<int>(cy + radius + softness) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            // Coverage is one half exactly on the radius and runs from 1 to 0 across a band as
            // wide as the softness, which must be above zero. The colour's alpha scales it as
            // opacity.
            float cover = std::clamp((radius - d) / softness + 0.5f, 0.0f, 1.0f) * color.a;
            if (cover > 0) at(x, y) = mix(at(x, y), {color.r, color.g, color.b, 1}, cover);
        }
}

void Canvas::addRing(float cx, float cy, float radius, float ringWidth, Color color) {
    // At three ring widths from the radius the falloff is exp(-9), about 0.0001, far below one
    // byte step, so cutting it off there does not show.
    float reach = radius + ringWidth * 3;
    int x0 = std::max(0, static_cast<int>(cx - reach)), x1 = std::min(width_ - 1, static_cast<int>(cx + reach));
    int y0 = std::max(0, static_cast<int>(cy - reach)), y1 = std::min(height_ - 1, static_cast<int>(cy + reach));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = (std::sqrt(dx * dx + dy * dy) - radius) / ringWidth;
            float k = std::exp(-d * d) * color.a;
            Color& p = at(x, y);
            p.r += color.r * k;
            p.g += color.g * k;
            p.b += color.b * k;
        }
}

// Edges are not anti-aliased: a pixel touched in part is painted in full. From x0 = 1.5 to x1 =
// 3.2, columns 1 to 3 are filled.
void Canvas::rect(float x0, float y0, float x1, float y1, Color color) {
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(height_, static_cast<int>(std::ceil(y1))); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(width_, static_cast<int>(std::ceil(x1))); ++x)
            at(x, y) = mix(at(x, y), {color.r, color.g, color.b, 1}, color.a);
}

void Canvas::paintMask(const Mask& mask, int left, int top, Color color, bool additive) {
    for (int my = 0; my < mask.height; ++my) {
        int y = top + my;
        if (y < 0 || y >= height_) continue;
        for (int mx = 0; mx < mask.width; ++mx) {
            int x = left + mx;
            if (x < 0 || x >= width_) continue;
            float k = mask.at(mx, my) * color.a;
            if (k <= 0) continue;
            Color& p = at(x, y);
            if (additive) {
                p.r += color.r * k;
                p.g += color.g * k;
                p.b += color.b * k;
            } else {
                // Coverage above 1 would push the mix past the target colour, so it is capped
                // here; the additive branch lets it through as extra light.
                p = mix(p, {color.r, color.g, color.b, 1}, std::min(k, 1.0f));
            }
        }
    }
}

// Results are stored at once, so a shade function that also reads this canvas sees new values
// above and to the left of its pixel.
void Canvas::forEach(const std::function<Color(int, int, const Color&)>& shade) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) at(x, y) = shade(x, y, at(x, y));
}

void Canvas::vignette(float strength) {
    float cx = width_ * 0.5f, cy = height_ * 0.5f, r = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float dx = (x - cx) / r, dy = (y - cy) / r;
            // The squared distance is 0 in the centre and 1 at the top-left corner, where strength
            // 0.5 leaves a factor of 0.2. From 0.625 on the corner would go negative, hence the
            // floor of 0 below.
            float k = 1 - strength * (dx * dx + dy * dy) * 1.6f;
            at(x, y) = scaled(at(x, y), std::max(0.0f, k));
        }
}

Image8 Canvas::toBytes(int channels) const {
    Image8 out{width_, height_, channels, {}};
    out.pixels.reserve(pixels_.size() * static_cast<std::size_t>(channels));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color& c = at(x, y);
            // One dither value serves the three colour channels, so a pixel with equal channels
            // stays grey.
            float d = ditherAt(x, y);
            out.pixels.push_back(toByte(c.r, d));
            out.pixels.push_back(toByte(c.g, d));
            out.pixels.push_back(toByte(c.b, d));
            if (channels == 4) out.pixels.push_back(toByte(c.a, 0.5f));  // alpha is never dithered
        }
    return out;
}

Image8 Canvas::toRgb8() const { return toBytes(3); }

Image8 Canvas::toRgba8() const { return toBytes(4); }

Image8 Canvas::toGray8() const {
    Image8 out{width_, height_, 1, {}};
    out.pixels.reserve(pixels_.size());
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color& c = at(x, y);
            // The weights add up to 1, so white remains white and a grey keeps its level.
            out.pixels.push_back(toByte(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, ditherAt(x, y)));
        }
    return out;
}
