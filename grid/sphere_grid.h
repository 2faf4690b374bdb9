#pragma once
// A unit sphere whose radius ripples with sin(longitude waves · θ) · sin(latitude waves · φ);
// θ runs around the axis with the rows, φ from pole to pole with the columns.

#include "grid/grid_surface.h"

class SphereGrid : public GridSurface {
public:
    SphereGrid(GridRenderKind kind, int n);
    ~SphereGrid() = default;

    void setWaveCounts(int longitude, int latitude) {
        longitudeWaves = longitude;
        latitudeWaves = latitude;
    }
    void setAmplitude(float a) { amplitude = a; }

    void computePositions(int time) override;
    // ∂P/∂φ into tangentsU.
    void tangentStageA(int time) override;
    // ∂P/∂θ into tangentsV.
    void tangentStageB(int time) override;

    std::int32_t longitudeWaves = 0;
    std::int32_t latitudeWaves = 0;
    float amplitude = 0.0f;

private:
    // At one longitude θ (or latitude φ): its sine and cosine, and those of the waves'
    // angle there.
    struct Angle {
        float sin, cos, sinWaves, cosWaves;
    };

    float longitude(int i) const;
    float latitude(int j) const;
    void fillTables();

    std::vector<Angle> rows_;
    std::vector<Angle> columns_;
};
