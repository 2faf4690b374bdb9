/*
 * Turns the picture's red bytes into vertex heights, then takes both tangents from height
 * differences between neighbouring vertices. The base update calls the position hook before the
 * tangent hooks, which read the fresh heights. The constructor does not update, so the owner can
 * set the height scale first.
 */
#include "grid/height_map_grid.h"

#include "texture/image.h"

#include <algorithm>

HeightMapGrid::HeightMapGrid(Image* pictureIn, float sizeXIn, float sizeZIn, GridRenderKind renderKind, int n)
    : GridSurface(renderKind, n), sizeX(sizeXIn), sizeZ(sizeZIn) {
    markAsHeightField();
    setPicture(pictureIn);
}

void HeightMapGrid::setPicture(Image* pictureIn) {
    picture = pictureIn;
    if (picture && picture->format != PixelFormat::Rgba8) picture->toRgba();
}

// The size test covers four bytes per pixel, so a 256 × 256 picture needs at least 262144 bytes.
bool HeightMapGrid::pictureUsable() const {
    if (!picture || picture->format != PixelFormat::Rgba8) return false;
    const int w = picture->width;
    return w > 0 && w == picture->height && picture->pixels.size() >= 4u * static_cast<std::size_t>(w) * w;
}

int HeightMapGrid::sampleRow(int i) const {
    const int w = picture ? picture->width : 0;
    // With W = 256 and n = 64, row 1 samples pixel 4, while row 64 reaches 256 and is clamped to
    // 255.
    const int r = static_cast<int>(static_cast<float>(w) * static_cast<float>(i) / static_cast<float>(gridSize()));
    return std::clamp(r, 0, std::max(w - 1, 0));
}

void HeightMapGrid::computePositions(int) {
    const bool usable = pictureUsable();
    const float n = static_cast<float>(gridSize());
    for (int i = 0; i <= gridSize(); ++i) {
        for (int j = 0; j <= gridSize(); ++j) {
            float height = 0.0f;
            if (usable) {
                const std::size_t offset =
                    4u * (static_cast<std::size_t>(sampleColumn(j)) +
                          static_cast<std::size_t>(sampleRow(i)) * static_cast<std::size_t>(picture->width));
                // The last factor is about 1/255, so a red byte of 255 lifts the vertex by the
                // full heightScale.
                height = static_cast<float>(picture->pixels[offset]) * heightScale * 0.003921569f;
            }
            float* p = &positions[3 * index(i, j)];
            p[0] = sizeX * static_cast<float>(j) / n;
            p[1] = height;
            p[2] = sizeZ * static_cast<float>(i) / n;
        }
    }
}

// Stops one short of the edge because it reads column j + 1. With sizeX = 2 and a rise of 0.25,
// (0.5, 0.5, 0) normalises to (0.707, 0.707, 0).
void HeightMapGrid::tangentStageA(int) {
    for (int i = 0; i < gridSize(); ++i) {
        for (int j = 0; j < gridSize(); ++j) {
            float* t = &tangentsU[3 * index(i, j)];
            t[0] = 1.0f / sizeX;
            t[1] = 2.0f * (positions[3 * index(i, j + 1) + 1] - positions[3 * index(i, j) + 1]);
            t[2] = 0.0f;
        }
    }
    // Gives the last row and column, which the loop skips, the tangents of the first.
    seamCopy(tangentsU);
    normalizeAll(tangentsU);
}

// Same scheme along z, with the difference taken to row i + 1.
void HeightMapGrid::tangentStageB(int) {
    for (int i = 0; i < gridSize(); ++i) {
        for (int j = 0; j < gridSize(); ++j) {
            float* t = &tangentsV[3 * index(i, j)];
            t[0] = 0.0f;
            t[1] = 2.0f * (positions[3 * index(i + 1, j) + 1] - positions[3 * index(i, j) + 1]);
            t[2] = 1.0f / sizeZ;
        }
    }
    seamCopy(tangentsV);
    normalizeAll(tangentsV);
}
