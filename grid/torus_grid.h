#pragma once
// A ring torus of radii 1 and 0.4 in the x–y plane; the ring's distance from the axis and
// the tube's radius ripple with the angle around the ring. θ runs around the tube with the
// rows, φ around the ring with the columns.

#include "grid/grid_surface.h"

class TorusGrid : public GridSurface {
public:
    TorusGrid(GridRenderKind kind, int n);
    ~TorusGrid() = default;

    // Ring waves first.
    void setWaveCounts(int ring, int tube) {
        ringWaves = ring;
        tubeWaves = tube;
    }
    void setRingAmplitude(float a) { ringAmplitude = a; }
    void setTubeAmplitude(float a) { tubeAmplitude = a; }

    void computePositions(int time) override;
    // ∂P/∂θ into tangentsV: the torus fills its tangents in the other order, which a
    // BlendGrid over it sees as a tangentsU one update old.
    void tangentStageA(int time) override;
    // ∂P/∂φ into tangentsU.
    void tangentStageB(int time) override;

    std::int32_t tubeWaves = 0;
    std::int32_t ringWaves = 0;
    float ringAmplitude = 0.0f;
    float tubeAmplitude = 0.0f;

private:
    struct Row {
        float sinTheta, cosTheta;
    };
    // At φ: sin φ, cos φ, the tube's radius, the ring's swing from 1 and the derivatives
    // of both by φ.
    struct Column {
        float sinPhi, cosPhi, tubeRadius, ringSwing, tubeSlope, ringSlope;
    };

    float angle(int k) const { return 6.28318f * static_cast<float>(k) / static_cast<float>(gridSize()); }
    void fillRows();
    void fillColumns();

    std::vector<Row> rows_;
    std::vector<Column> columns_;
};
