/*
 * Fills positions and constant tangents once in the constructor; the hooks stay empty, so later
 * updates rederive only what depends on them.
 */
#include "grid/flat_grid.h"

FlatGrid::FlatGrid(float width, float depth, GridRenderKind renderKind, int n) : GridSurface(renderKind, n) {
    markAsHeightField();
    const float size = static_cast<float>(gridSize());
    for (int i = 0; i <= gridSize(); ++i) {
        for (int j = 0; j <= gridSize(); ++j) {
            const int v = 3 * index(i, j);
            positions[v] = width * static_cast<float>(j) / size;
            positions[v + 1] = 0.0f;
            positions[v + 2] = depth * static_cast<float>(i) / size;
            tangentsU[v] = 1.0f;
            tangentsU[v + 1] = 0.0f;
            tangentsU[v + 2] = 0.0f;
            tangentsV[v] = 0.0f;
            tangentsV[v + 1] = 0.0f;
            tangentsV[v + 2] = 1.0f;
        }
    }
    // Runs after the fill because the normals come from the tangents: (0, 0, 1) × (1, 0, 0) = (0,
    // 1, 0).
    update(0);
}
