#pragma once
// A full-screen picture on a regular n × n grid whose depth ripples with three travelling
// cosine waves and whose vertex alpha follows the ripple, drawn in a fixed projection of its
// own, independent of any scene. Two effects share the grid and differ in their render: the
// WaveLayer, a translucent water layer of the swirl section, and the CreditsPlane, which
// ripples gently, then grows and fades out.
//
// Vertex (i, j), i and j in 0..n, lies at (i/n, j/n, z) and is stored at index i·(n+1) + j:
// i runs along x and j along y. The picture's top row is at y = 1.

#include "timeline/effect.h"

#include <cstdint>
#include <vector>

class Texture;

class WavePlane : public Effect {
public:
    // (n + 1)² vertices must fit the 16-bit indices.
    static constexpr int maxGridSize = 255;

    // Builds the grid (n held to 1..maxGridSize) and takes the picture from the texture
    // cache, its alpha built by alphaMode (0: none); a picture that cannot be read leaves an
    // empty texture, drawn as plain white.
    WavePlane(const char* fileName, int n, int alphaMode = 0);
    WavePlane(const WavePlane&) = delete;
    WavePlane& operator=(const WavePlane&) = delete;

    int vertexCount() const { return (n + 1) * (n + 1); }
    // One strip for the whole grid: per row band 2·(n + 2) entries, the last two repeating
    // vertices so that the next band joins through degenerate triangles.
    int indexCount() const { return 2 * n * (n + 2); }

    Texture* texture;  // the texture cache's
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> texCoords;  // 2 per vertex: (x, 1 − y)
    std::vector<float> colors;     // RGBA per vertex; red, green and blue stay 1
    std::vector<std::uint16_t> indices;
    int n;
    // Copies in the fast memory arena, used when inFastMemory: positions and colours are
    // copied every frame, texture coordinates once.
    float* fastPositions = nullptr;
    float* fastTexCoords = nullptr;
    float* fastColors = nullptr;
    std::int32_t inFastMemory = 0;

protected:
    struct Wave {
        float k1, k2, k3;  // per ms
        float amplitude;
    };
    // Every vertex's z := −0.21 + A · cos(t·k1 + 4.78 x) · cos(t·k2 + 9.21 y) · cos(t·k3 + 4 y).
    void ripple(int time, const Wave& wave);
    // Hands the positions and colours of this frame to the fast copies.
    void publish();
    // Draws the strip in the plane's projection (the frustum ±0.133 × ±0.1 at 0.1 to 2), the
    // modelview being a scale by (sx, sy, 1) of the plane moved to centre on the axis; with
    // `triangles`, only those (three indices each, in the strip's order and winding) instead.
    void draw(float sx, float sy, const std::vector<std::uint16_t>* triangles = nullptr);

private:
    void allocateFastMemory();

    // Per-frame scratch: the x factor of each column, the y factor of each row.
    std::vector<float> xWave_;
    std::vector<float> yWave_;
};

// One of the swirl section's water layers: a deep ripple (amplitude 0.1) whose troughs turn
// transparent. Drawn with the blending the caller set, which must weigh the layer by its
// alpha (the swirl's does): triangles whose three corners are all transparent are left out,
// since they could not change a pixel, and the rasteriser is spared a tenth of the layer.
class WaveLayer : public WavePlane {
public:
    using WavePlane::WavePlane;
    void render(int time) override;

    // The strip's triangles with at least one corner of alpha above 0, as a triangle list in
    // the strip's order, each with the strip's winding; the degenerate joins are left out.
    const std::vector<std::uint16_t>& visibleTriangles();

    // 1 − (−0.1 − z) · 7: 0.93 on a crest (z = −0.11), −0.47 in a trough (z = −0.31);
    // negative values go to GL as they are, which clamps them.
    static float alphaAtDepth(float z) { return 1.0f - (-0.1f - z) * 7.0f; }

private:
    std::vector<std::uint16_t> visible_;
};

// The credits: a gentle ripple (amplitude 0.015) filling the screen, at full strength for
// 8 s, then growing and fading out over 3 s; after 11000 ms it draws nothing. The picture's
// own brightness is its alpha: bright lettering over black lets the scene beneath show.
class CreditsPlane : public WavePlane {
public:
    static constexpr int fadeStart = 8000;
    static constexpr int length = 11000;
    static constexpr int pictureAlphaMode = 5;  // alpha = (R + G + B) / 3

    CreditsPlane(const char* fileName, int gridSize) : WavePlane(fileName, gridSize, pictureAlphaMode) {}
    void render(int time) override;

    static bool drawsAt(int time) { return time <= length; }
    // 1 until 8000 ms, then down by 1/3000 per ms: 0.5 at 9500, 0 at 11000.
    static float alphaAt(int time);
    // (0.6, 0.45) until 8000 ms, then growing to (1.0, 0.75) at 9500 and (1.4, 1.05) at 11000.
    static void scaleAt(int time, float& sx, float& sy);
};
