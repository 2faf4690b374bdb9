#pragma once
// A floating-point RGBA picture with the few painting operations the production's
// pictures are made of: gradients, soft glows and discs, rings, tileable noise, blur and
// text coverage masks. Values are linear 0..1; conversion to bytes dithers lightly so
// smooth gradients do not band.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color mix(const Color& x, const Color& y, float t);
Color scaled(const Color& c, float k);
Color fromHex(std::uint32_t rgb);

// A single-channel coverage or height mask.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> values;
    Mask() = default;
    Mask(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * h, 0.0f) {}
    float& at(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
    float at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
    // Separable box blur repeated three times, close to a Gaussian; edges clamp, or wrap
    // when the mask tiles.
    void blur(int radius, bool wrap = false);
};

// Bytes of a picture ready for an encoder: 1 (grey), 3 (RGB) or 4 (RGBA) channels, top row first.
struct Image8 {
    int width = 0, height = 0, channels = 3;
    std::vector<std::uint8_t> pixels;
};

// A palette picture: one byte index per pixel.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::array<std::uint8_t, 3>> palette;
};

class Canvas {
public:
    Canvas(int width, int height, Color fill = {0, 0, 0, 1});
    int width() const { return width_; }
    int height() const { return height_; }
    Color& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const Color& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    void verticalGradient(const std::vector<Color>& stops);
    // Adds a glow falling off as (1 - d/r)^sharpness.
    void addGlow(float cx, float cy, float radius, Color color, float sharpness = 2.0f, float aspect = 1.0f);
    // Paints a disc with an anti-aliased (or soft) edge over what is there.
    void disc(float cx, float cy, float radius, Color color, float softness = 1.0f);
    void addRing(float cx, float cy, float radius, float width, Color color);
    void rect(float x0, float y0, float x1, float y1, Color color);
    // Blends `color` through a mask placed with its top-left corner at (x, y); additive
    // adds instead of painting over.
    void paintMask(const Mask& mask, int x, int y, Color color, bool additive = false);
    void forEach(const std::function<Color(int x, int y, const Color& old)>& shade);
    void vignette(float strength);

    Image8 toRgb8() const;
    Image8 toRgba8() const;
    Image8 toGray8() const;

private:
    // 8-bit rows of 3 (RGB) or 4 (RGBA) channels, colour dithered.
    Image8 toBytes(int channels) const;

    int width_, height_;
    std::vector<Color> pixels_;
};

// Smooth value noise that tiles with the given period (in lattice cells); octaves double
// the frequency and halve the weight. Deterministic for a seed.
float tileNoise(float x, float y, int period, std::uint32_t seed);
float tileFbm(float x, float y, int period, int octaves, std::uint32_t seed);
std::uint32_t hash32(std::uint32_t x);
float hashUnit(std::uint32_t x);   // 0..1
