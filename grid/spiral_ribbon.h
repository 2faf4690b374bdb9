#pragma once
// A narrow ribbon of light winding up a vertical axis: 300 pairs of vertices in one
// triangle strip, pair p at angle step · p and height rise · p, the ribbon's radius breathing
// with a wave that travels up it over time. Drawn additively, three copies 120° apart about
// the axis, the whole group twice side by side.

#include <cstdint>
#include <vector>

class SpiralRibbon {
public:
    static constexpr int vertexCount = 600;
    static constexpr int pairCount = vertexCount / 2;

    // The ribbon climbs `height` units in `turns` turns about a circle of `radius`.
    SpiralRibbon(float radius, float turns, float height);
    SpiralRibbon(const SpiralRibbon&) = delete;
    SpiralRibbon& operator=(const SpiralRibbon&) = delete;

    // Fills the positions for a time in ms: the pair at height y lies at radius
    // R (1 + 0.4 sin(0.00314 t + 6.28 y / height)), between 0.6 R and 1.4 R — one wave over
    // the ribbon's height, travelling with time — its second vertex 0.1 above the first.
    void updatePositions(int time);
    // updatePositions, then the six copies: the ribbon turned by t/10 (whole degrees), +120°
    // and +240° about the y axis, at x = −4 and at x = +4. Leaves lighting as it was, blending
    // on (source alpha, one), depth writes and face culling on.
    void draw(int time);

    // The turn of the first copy at a time, in degrees: t / 10 in whole degrees.
    static int baseAngle(int time) { return time / 10; }

    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint16_t> indices;
    float* fastPositions = nullptr;
    float* fastNormals = nullptr;
    std::int32_t useFastMemory = 0;
    float radius;
    float height;
    float turns;

private:
    float angleStep() const;
};
