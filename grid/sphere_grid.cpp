/*
 * Computes the positions and the two tangent fields of a sphere whose radius is rippled by the
 * product of two sine waves, one along each angle. Each of the three passes first refills the
 * per-row and per-column tables from the current wave counts, so none depends on tables left by
 * another. The amplitude stays out of the tables and is read directly at each vertex. Results go
 * into the arrays inherited from GridSurface.
 */
#include "grid/sphere_grid.h"

#include <cmath>

SphereGrid::SphereGrid(GridRenderKind renderKind, int n) : GridSurface(renderKind, n), rows_(n + 1), columns_(n + 1) {}

float SphereGrid::longitude(int i) const { return 6.28318f * static_cast<float>(i) / static_cast<float>(gridSize()); }

// Runs from about −π/2 at j = 0 to π/2 at j = gridSize(): with gridSize() = 4, j = 1 gives (0.25 −
// 0.5) · 3.14159 ≈ −0.785.
float SphereGrid::latitude(int j) const {
    return (static_cast<float>(j) / static_cast<float>(gridSize()) - 0.5f) * 3.14159f;
}

// The sines and cosines a pass needs depend on the row or on the column alone: they are
// worked out once per row and once per column instead of at every vertex, with the same
// arguments, so the values are the same.
void SphereGrid::fillTables() {
    const float lon = static_cast<float>(longitudeWaves);
    const float lat = static_cast<float>(latitudeWaves);
    for (int i = 0; i <= gridSize(); ++i) {
        const float theta = longitude(i);
        rows_[i] = {std::sin(theta), std::cos(theta), std::sin(lon * theta), std::cos(lon * theta)};
    }
    for (int j = 0; j <= gridSize(); ++j) {
        const float phi = latitude(j);
        columns_[j] = {std::sin(phi), std::cos(phi), std::sin(lat * phi), std::cos(lat * phi)};
    }
}

void SphereGrid::computePositions(int) {
    fillTables();
    for (int i = 0; i <= gridSize(); ++i) {
        const Angle& r = rows_[i];
        for (int j = 0; j <= gridSize(); ++j) {
            const Angle& c = columns_[j];
            const float h = 1.0f + amplitude * r.sinWaves * c.sinWaves;
            float* p = &positions[3 * index(i, j)];
            p[0] = h * c.cos * r.cos;
            p[1] = h * c.cos * r.sin;
            p[2] = h * c.sin;
        }
    }
}

void SphereGrid::tangentStageA(int) {
    fillTables();
    const float lat = static_cast<float>(latitudeWaves);
    for (int i = 0; i < gridSize(); ++i) {
        const Angle& r = rows_[i];
        for (int j = 0; j < gridSize(); ++j) {
            const Angle& c = columns_[j];
            const float h = 1.0f + amplitude * r.sinWaves * c.sinWaves;
            const float hPhi = lat * amplitude * r.sinWaves * c.cosWaves;
            // The radius h varies with φ as well, so the product rule leaves two terms: v is the
            // derivative of h · cos φ, the distance from the axis, with hPhi = ∂h/∂φ.
            const float v = hPhi * c.cos - h * c.sin;
            float* t = &tangentsU[3 * index(i, j)];
            t[0] = v * r.cos;
            t[1] = v * r.sin;
            t[2] = hPhi * c.sin + h * c.cos;
        }
    }
    seamCopy(tangentsU);
    normalizeAll(tangentsU);
}

void SphereGrid::tangentStageB(int) {
    fillTables();
    const float lon = static_cast<float>(longitudeWaves);
    for (int i = 0; i < gridSize(); ++i) {
        const Angle& r = rows_[i];
        for (int j = 0; j < gridSize(); ++j) {
            const Angle& c = columns_[j];
            const float h = 1.0f + amplitude * r.sinWaves * c.sinWaves;
            // ∂h/∂θ. With amplitude 0 it vanishes, leaving the tangent of a plain circle,
            // shortened by cos φ toward the poles.
            const float hTheta = lon * amplitude * r.cosWaves * c.sinWaves;
            float* t = &tangentsV[3 * index(i, j)];
            t[0] = (hTheta * r.cos - h * r.sin) * c.cos;
            t[1] = (hTheta * r.sin + h * r.cos) * c.cos;
            t[2] = hTheta * c.sin;
        }
    }
    seamCopy(tangentsV);
    normalizeAll(tangentsV);
}
