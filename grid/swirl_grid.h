#pragma once
// A full-screen grid whose texture coordinates are worked out every frame from three points
// circling the screen centre: s is a field strength, 0.01 Σ 1/r², and t the sum of the three
// polar angles over π. Each polar angle jumps by 2π across the horizontal half-line left of
// its point, so the band of rows holding that line would show the whole picture squeezed
// into one cell: every update takes that band out of the base strips and draws it from a
// copy in spare rows whose upper row is lowered by one turn (2 in t) left of the point.
//
// Vertex (row i, column j) is stored at i·(n+3) + j. Rows 0..n+2 are the base grid, from
// y = 0.2 down, with one cell to spare on the right and at the bottom; rows n+3, n+4 are
// point 1's spare band, n+5, n+6 point 2's and n+7, n+8 point 3's. Strip k < n+2 draws
// base rows (k, k+1); strips n+2, n+3, n+4 draw the three spare bands. A blanked strip has
// all its entries 0 and draws nothing.

#include "scene/procedural_mesh.h"

#include <cstdint>
#include <vector>

class Texture;

// The angle of (x, y) in (−π, π], to within 0.072 rad, without a library call.
float fastAtan2(float y, float x);

class SwirlGrid : public ProceduralMesh {
public:
    struct Point {
        float x, y;
    };
    static constexpr int pointCount = 3;
    // (n + 9)·(n + 3) vertices must fit the 16-bit indices.
    static constexpr int maxGridSize = 250;

    // n held to 1..maxGridSize: n + 3 columns, n + 3 base rows and 6 spare rows.
    SwirlGrid(Texture* texture, int n);
    virtual ~SwirlGrid() = default;
    SwirlGrid(const SwirlGrid&) = delete;
    SwirlGrid& operator=(const SwirlGrid&) = delete;

    // The three points at a frame: 120° apart on the ellipse 0.266 × 0.2 about the centre,
    // going round once in about 510 frames.
    static void circlingPoints(float frame, Point points[pointCount]);
    // New texture coordinates and band stitching for the points at a frame.
    void update(float frame) override;
    void updateAround(const Point points[pointCount]);
    // Every strip, unit 0 textured and modulated by the current colour, blended over what
    // is there, in the grid's own projection (the frustum ±0.133 × ±0.1 at 0.1 to 2).
    void draw() override { draw(true); }
    // Sets everything the grid draws with; draws the strips only `withStrips`. At an alpha of
    // 0 or below they would blend to nothing, and the state after is the same either way.
    void draw(bool withStrips);

    int columns() const { return n + 3; }
    int vertexCount() const { return (n + 9) * (n + 3); }
    int stripCount() const { return n + 5; }
    int stripLength() const { return 2 * (n + 3); }
    // The band of base rows holding height y: row(y) = trunc((n+1)·(0.2 − y)·2.5), 0..n+1.
    int bandAt(float y) const;
    // The first column not lowered in a band for a point at x: the left column of the
    // point's cell.
    int columnBound(float x) const;
    const std::uint16_t* strip(int k) const { return &indices[static_cast<std::size_t>(k) * stripLength()]; }

    Texture* texture;  // borrowed
    int n;
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> texCoords;  // 2 per vertex
    std::vector<std::uint16_t> indices;
    std::int32_t inFastMemory = 0;
    float* fastPositions = nullptr;
    float* fastTexCoords = nullptr;

private:
    // Writes the strip over rows (row, row + 1) into strip k, or blanks it.
    void setStrip(int k, int row);
    void blankStrip(int k);
    // Copies base rows (row, row + 1) into the spare rows from `spare` on, or zeroes them.
    void copyBand(int row, int spare);
    void zeroBand(int spare);
    // Lowers t by one turn in spare row `spare` for the columns left of the point at x.
    void lowerLeftOf(int spare, float x);

    // The band each point blanked at the last update, restored at the next.
    int blanked_[pointCount];
};
