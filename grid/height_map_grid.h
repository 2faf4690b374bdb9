#pragma once
// A relief over the plane from (0, 0, 0) to (sizeX, 0, sizeZ): each vertex rises by the red
// channel of the picture pixel under it times heightScale. Columns run along x, rows along z.
//
// The picture is borrowed and must be square. A missing, non-square or truncated picture
// leaves the relief flat at height 0; sampling never reads outside the picture.

#include "grid/grid_surface.h"

struct Image;

class HeightMapGrid : public GridSurface {
public:
    HeightMapGrid(Image* picture, float sizeX, float sizeZ, GridRenderKind kind, int n);
    ~HeightMapGrid() = default;

    // Converts the picture to 8-bit RGBA in place when it is stored otherwise.
    void setPicture(Image* picture);
    // Set by the owner before the first update.
    void setHeightScale(float s) { heightScale = s; }

    // The pixel (row, column) whose red byte lifts vertex (i, j): trunc(W · i / n) and
    // trunc(W · j / n), each clamped to W − 1.
    int sampleRow(int i) const;
    int sampleColumn(int j) const { return sampleRow(j); }

    void computePositions(int time) override;
    void tangentStageA(int time) override;
    void tangentStageB(int time) override;

    Image* picture = nullptr;
    float sizeX = 0.0f;
    float sizeZ = 0.0f;
    float heightScale = 0.0f;

private:
    bool pictureUsable() const;
};
