#include "grid/sphere_grid.h"

#include <cmath>

SphereGrid::SphereGrid(GridRenderKind renderKind, int n) : GridSurface(renderKind, n) {}

float SphereGrid::longitude(int i) const { return 6.28318f * static_cast<float>(i) / static_cast<float>(gridSize()); }

float SphereGrid::latitude(int j) const {
    return (static_cast<float>(j) / static_cast<float>(gridSize()) - 0.5f) * 3.14159f;
}

float SphereGrid::radius(float theta, float phi) const {
    return 1.0f + amplitude * std::sin(static_cast<float>(longitudeWaves) * theta) *
                      std::sin(static_cast<float>(latitudeWaves) * phi);
}

void SphereGrid::computePositions(int) {
    for (int i = 0; i <= gridSize(); ++i) {
        const float theta = longitude(i);
        for (int j = 0; j <= gridSize(); ++j) {
            const float phi = latitude(j);
            const float h = radius(theta, phi);
            float* p = &positions[3 * index(i, j)];
            p[0] = h * std::cos(phi) * std::cos(theta);
            p[1] = h * std::cos(phi) * std::sin(theta);
            p[2] = h * std::sin(phi);
        }
    }
}

void SphereGrid::tangentStageA(int) {
    const float lon = static_cast<float>(longitudeWaves);
    const float lat = static_cast<float>(latitudeWaves);
    for (int i = 0; i < gridSize(); ++i) {
        const float theta = longitude(i);
        for (int j = 0; j < gridSize(); ++j) {
            const float phi = latitude(j);
            const float h = radius(theta, phi);
            const float hPhi = lat * amplitude * std::sin(lon * theta) * std::cos(lat * phi);
            const float v = hPhi * std::cos(phi) - h * std::sin(phi);
            float* t = &tangentsU[3 * index(i, j)];
            t[0] = v * std::cos(theta);
            t[1] = v * std::sin(theta);
            t[2] = hPhi * std::sin(phi) + h * std::cos(phi);
        }
    }
    seamCopy(tangentsU);
    normalizeAll(tangentsU);
}

void SphereGrid::tangentStageB(int) {
    const float lon = static_cast<float>(longitudeWaves);
    const float lat = static_cast<float>(latitudeWaves);
    for (int i = 0; i < gridSize(); ++i) {
        const float theta = longitude(i);
        for (int j = 0; j < gridSize(); ++j) {
            const float phi = latitude(j);
            const float h = radius(theta, phi);
            const float hTheta = lon * amplitude * std::cos(lon * theta) * std::sin(lat * phi);
            float* t = &tangentsV[3 * index(i, j)];
            t[0] = (hTheta * std::cos(theta) - h * std::sin(theta)) * std::cos(phi);
            t[1] = (hTheta * std::sin(theta) + h * std::cos(theta)) * std::cos(phi);
            t[2] = hTheta * std::sin(phi);
        }
    }
    seamCopy(tangentsV);
    normalizeAll(tangentsV);
}
