#include "grid/torus_grid.h"

#include <cmath>

TorusGrid::TorusGrid(GridRenderKind renderKind, int n) : GridSurface(renderKind, n) {}

float TorusGrid::tubeRadius(float phi) const {
    return 0.4f + tubeAmplitude * std::sin(static_cast<float>(tubeWaves) * phi);
}

float TorusGrid::axisDistance(float theta, float phi) const {
    return 1.0f + ringAmplitude * std::sin(static_cast<float>(ringWaves) * phi) + tubeRadius(phi) * std::cos(theta);
}

void TorusGrid::computePositions(int) {
    for (int i = 0; i <= gridSize(); ++i) {
        const float theta = angle(i);
        for (int j = 0; j <= gridSize(); ++j) {
            const float phi = angle(j);
            const float l = axisDistance(theta, phi);
            float* p = &positions[3 * index(i, j)];
            p[0] = l * std::cos(phi);
            p[1] = -l * std::sin(phi);
            p[2] = tubeRadius(phi) * std::sin(theta);
        }
    }
}

void TorusGrid::tangentStageA(int) {
    for (int i = 0; i <= gridSize(); ++i) {
        const float theta = angle(i);
        for (int j = 0; j <= gridSize(); ++j) {
            const float phi = angle(j);
            const float r = tubeRadius(phi);
            float* t = &tangentsV[3 * index(i, j)];
            t[0] = -r * std::sin(theta) * std::cos(phi);
            t[1] = r * std::sin(theta) * std::sin(phi);
            t[2] = r * std::cos(theta);
        }
    }
    seamCopy(tangentsV);
    normalizeAll(tangentsV);
}

void TorusGrid::tangentStageB(int) {
    const float tube = static_cast<float>(tubeWaves);
    const float ring = static_cast<float>(ringWaves);
    for (int i = 0; i <= gridSize(); ++i) {
        const float theta = angle(i);
        for (int j = 0; j <= gridSize(); ++j) {
            const float phi = angle(j);
            const float l = axisDistance(theta, phi);
            const float rPhi = tube * tubeAmplitude * std::cos(tube * phi);
            const float lPhi = ring * ringAmplitude * std::cos(ring * phi) + rPhi * std::cos(theta);
            float* t = &tangentsU[3 * index(i, j)];
            t[0] = lPhi * std::cos(phi) - l * std::sin(phi);
            t[1] = -l * std::cos(phi) - lPhi * std::sin(phi);
            t[2] = rPhi * std::sin(theta);
        }
    }
    seamCopy(tangentsU);
    normalizeAll(tangentsU);
}
