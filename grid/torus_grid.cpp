/*
 * Builds a rippled ring torus and its two tangent directions, vertex by vertex. Each pass first
 * refills the per-row and per-column tables from the current wave counts and amplitudes, then
 * combines one row entry with one column entry, so the passes need no fixed order among
 * themselves. The time argument is ignored: the shape changes only through the setters.
 */
#include "grid/torus_grid.h"

#include <cmath>

// The table loops run through gridSize() inclusive, so it must not exceed the n given here.
TorusGrid::TorusGrid(GridRenderKind renderKind, int n) : GridSurface(renderKind, n), rows_(n + 1), columns_(n + 1) {}

// The sines and cosines a pass needs depend on the row or on the column alone: they are
// worked out once per row and once per column instead of at every vertex, with the same
// arguments, so the values are the same.
void TorusGrid::fillRows() {
    for (int i = 0; i <= gridSize(); ++i) {
        const float theta = angle(i);
        rows_[i] = {std::sin(theta), std::cos(theta)};
    }
}

void TorusGrid::fillColumns() {
    const float tube = static_cast<float>(tubeWaves);
    const float ring = static_cast<float>(ringWaves);
    for (int j = 0; j <= gridSize(); ++j) {
        const float phi = angle(j);
        Column& c = columns_[j];
        c.sinPhi = std::sin(phi);
        c.cosPhi = std::cos(phi);
        // With zero waves or amplitude the sine term vanishes and the radius stays 0.4, which puts
        // vertex (0, 0) at (1.4, 0, 0).
        c.tubeRadius = 0.4f + tubeAmplitude * std::sin(tube * phi);
        c.ringSwing = ringAmplitude * std::sin(ring * phi);
        // The chain rule brings the wave count out as a factor; a change to either ripple must be
        // repeated in its slope.
        c.tubeSlope = tube * tubeAmplitude * std::cos(tube * phi);
        c.ringSlope = ring * ringAmplitude * std::cos(ring * phi);
    }
}

void TorusGrid::computePositions(int) {
    fillRows();
    fillColumns();
    for (int i = 0; i <= gridSize(); ++i) {
        const Row& r = rows_[i];
        for (int j = 0; j <= gridSize(); ++j) {
            const Column& c = columns_[j];
            const float l = 1.0f + c.ringSwing + c.tubeRadius * r.cosTheta;
            float* p = &positions[3 * index(i, j)];
            p[0] = l * c.cosPhi;
            // The minus sign runs φ clockwise seen from +z, and both tangent stages carry it in
            // their y.
            p[1] = -l * c.sinPhi;
            p[2] = c.tubeRadius * r.sinTheta;
        }
    }
}

void TorusGrid::tangentStageA(int) {
    fillRows();
    fillColumns();
    for (int i = 0; i <= gridSize(); ++i) {
        const Row& r = rows_[i];
        for (int j = 0; j <= gridSize(); ++j) {
            const Column& c = columns_[j];
            float* t = &tangentsV[3 * index(i, j)];
            t[0] = -c.tubeRadius * r.sinTheta * c.cosPhi;
            t[1] = c.tubeRadius * r.sinTheta * c.sinPhi;
            t[2] = c.tubeRadius * r.cosTheta;
        }
    }
    // Before normalising, a tangent's length is the tube radius.
    seamCopy(tangentsV);
    normalizeAll(tangentsV);
}

void TorusGrid::tangentStageB(int) {
    fillRows();
    fillColumns();
    for (int i = 0; i <= gridSize(); ++i) {
        const Row& r = rows_[i];
        for (int j = 0; j <= gridSize(); ++j) {
            const Column& c = columns_[j];
            const float l = 1.0f + c.ringSwing + c.tubeRadius * r.cosTheta;
            // Derivative of l by φ.
            const float lPhi = c.ringSlope + c.tubeSlope * r.cosTheta;
            float* t = &tangentsU[3 * index(i, j)];
            t[0] = lPhi * c.cosPhi - l * c.sinPhi;
            t[1] = -l * c.cosPhi - lPhi * c.sinPhi;
            t[2] = c.tubeSlope * r.sinTheta;
        }
    }
    seamCopy(tangentsU);
    normalizeAll(tangentsU);
}
