#pragma once
// A static plane from (0, 0, 0) to (width, 0, depth), columns along x and rows along z,
// facing +y. Its geometry is set once at construction; later updates keep it.

#include "grid/grid_surface.h"

class FlatGrid : public GridSurface {
public:
    FlatGrid(float width, float depth, GridRenderKind kind, int n);
    ~FlatGrid() = default;
};
