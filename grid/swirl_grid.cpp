/*
 * Draws a textured grid whose texture coordinates swirl around three points circling on an
 * ellipse. At each vertex, one coordinate sums the inverse squared distances to the points and the
 * other sums the angles around them. An angle jumps by a full turn across the line running left
 * from its point, so updateAround takes the band of cells holding that line out of the base strips
 * and draws a corrected copy from spare rows. The blanked bands are remembered in blanked_ so that
 * the next update can put them back. An update must come before draw for the swirl to appear.
 */
#include "grid/swirl_grid.h"

#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/gl/texture_unit_requests.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The base grid spans the view of the grid's frustum at depth 0.2: 0.532 wide, 0.4 high.
constexpr float halfWidth = 0.266f;
constexpr float halfHeight = 0.2f;
constexpr float depth = -0.2f;

// A third of a turn apart.
constexpr float phaseStep = 2.0912400968170175f;

}  // namespace

float fastAtan2(float y, float x) {
    // The octant's angle from the ratio (x − |y|)/(x + |y|), straight between its ends.
    const float d = std::fabs(y) + 1e-10f;
    const float a = x >= 0.0f ? 0.7853975f - 0.7853975f * (x - d) / (x + d)
                              : 2.3561926f - 0.7853975f * (x + d) / (d - x);
    return y < 0.0f ? -a : a;
}

SwirlGrid::SwirlGrid(Texture* textureIn, int gridSize)
    : texture(textureIn), n(std::clamp(gridSize, 1, maxGridSize)), blanked_{-1, -1, -1} {
    const int cols = columns();
    const std::size_t count = static_cast<std::size_t>(vertexCount());
    positions.assign(3 * count, 0.0f);
    texCoords.assign(2 * count, 0.0f);
    const float cells = static_cast<float>(n + 1);
    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < cols; ++j) {
            const int v = i * cols + j;
            positions[3 * v] = static_cast<float>(j) * (2.0f * halfWidth) / cells - halfWidth;
            positions[3 * v + 1] = halfHeight - static_cast<float>(i) * (2.0f * halfHeight) / cells;
            positions[3 * v + 2] = depth;
            texCoords[2 * v] = static_cast<float>(j) / cells;
            texCoords[2 * v + 1] = static_cast<float>(i) / cells;
        }
    }

    indices.assign(static_cast<std::size_t>(stripCount()) * stripLength(), 0);
    // Base strip k joins rows k and k + 1, so the base rows are 0 to n + 2. Row n + 1 already lies
    // at y = −0.2; the row after it gives a point at the very bottom a band of its own. The strips
    // that follow take the spare rows in separate pairs: n + 3 and n + 4, n + 5 and n + 6, n + 7
    // and n + 8.
    for (int k = 0; k < n + 2; ++k) setStrip(k, k);
    for (int m = 0; m < pointCount; ++m) setStrip(n + 2 + m, n + 3 + 2 * m);

    if (glCaps.NV_vertex_array_range && fastMemoryArena) {
        fastPositions = static_cast<float*>(fastMemoryArena->allocate(positions.size() * sizeof(float)));
        fastTexCoords = static_cast<float*>(fastMemoryArena->allocate(texCoords.size() * sizeof(float)));
        inFastMemory = fastPositions && fastTexCoords ? 1 : 0;
        if (inFastMemory) {
            std::memcpy(fastPositions, positions.data(), positions.size() * sizeof(float));
            std::memcpy(fastTexCoords, texCoords.data(), texCoords.size() * sizeof(float));
        }
    }
}

void SwirlGrid::circlingPoints(float frame, Point points[pointCount]) {
    const float theta = frame * 0.03333333f * 0.3694117647058824f;
    for (int k = 0; k < pointCount; ++k) {
        const float phi = theta + phaseStep * static_cast<float>(k);
        points[k] = {halfWidth * std::sin(phi), halfHeight * std::cos(phi)};
    }
}

// Band b lies between rows b and b + 1. The factor 2.5 is 1 / (2 · halfHeight) and must change
// with it. With n = 31, y = 0.045 gives 0.155 · 2.5 · 32 = 12.4, so band 12.
int SwirlGrid::bandAt(float y) const {
    // The fraction first: at y = −0.2 it is exactly 1, so the lowest point gets band n + 1.
    const int band = static_cast<int>((halfHeight - y) * 2.5f * static_cast<float>(n + 1));
    return std::clamp(band, 0, n + 1);
}

// The number of leading columns to lower. The factor 1.8796992 is 1 / (2 · halfWidth) and must
// change with it. With n = 31, x = 0.001 gives 31 − 15 = 16, so columns 0 to 15.
int SwirlGrid::columnBound(float x) const {
    return n - static_cast<int>(static_cast<float>(n + 1) * (halfWidth - x) * 1.8796992f);
}

void SwirlGrid::setStrip(int k, int row) {
    const int cols = columns();
    std::uint16_t* entry = &indices[static_cast<std::size_t>(k) * stripLength()];
    for (int j = 0; j < cols; ++j) {
        *entry++ = static_cast<std::uint16_t>(row * cols + j);
        *entry++ = static_cast<std::uint16_t>((row + 1) * cols + j);
    }
}

// Repeating one index makes every triangle degenerate, so the strip draws nothing yet keeps its
// place and length, and draw needs no special case.
void SwirlGrid::blankStrip(int k) {
    std::fill_n(indices.begin() + static_cast<std::ptrdiff_t>(k) * stripLength(), stripLength(), std::uint16_t{0});
}

void SwirlGrid::copyBand(int row, int spare) {
    const int cols = columns();
    std::copy_n(&positions[3 * row * cols], 6 * cols, &positions[3 * spare * cols]);
    std::copy_n(&texCoords[2 * row * cols], 4 * cols, &texCoords[2 * spare * cols]);
}

void SwirlGrid::zeroBand(int spare) {
    const int cols = columns();
    std::fill_n(&positions[3 * spare * cols], 6 * cols, 0.0f);
    std::fill_n(&texCoords[2 * spare * cols], 4 * cols, 0.0f);
}

// Only the upper spare row is shifted; the lower one already has the smaller angle. A full turn is
// 2 in this coordinate, as the angles are divided by π. Points sharing a copy add their shifts, so
// columns left of two points can drop by 4. A negative bound changes nothing, and the limit keeps
// the writes inside the row.
void SwirlGrid::lowerLeftOf(int spare, float x) {
    const int bound = std::min(columnBound(x), columns());
    float* t = &texCoords[2 * spare * columns() + 1];
    for (int j = 0; j < bound; ++j) t[2 * j] -= 2.0f;
}

void SwirlGrid::update(float frame) {
    Point points[pointCount];
    circlingPoints(frame, points);
    updateAround(points);
}

void SwirlGrid::updateAround(const Point points[pointCount]) {
    const int cols = columns();
    for (int v = 0; v < cols * cols; ++v) {
        const float x = positions[3 * v], y = positions[3 * v + 1];
        float strength = 0.0f, angles = 0.0f;
        for (int k = 0; k < pointCount; ++k) {
            const float dx = x - points[k].x, dy = y - points[k].y;
            strength += 1.0f / (dx * dx + dy * dy);
            angles += fastAtan2(dy, dx);
        }
        // These must be final before copyBand runs, because the spare rows take their coordinates
        // from here.
        texCoords[2 * v] = 0.01f * strength;
        texCoords[2 * v + 1] = 0.31831014f * angles;
    }

    // Each point's band leaves the base strips for a copy in its spare rows whose upper row
    // is lowered left of the point. Points sharing a band put their corrections into the
    // first one's copy and leave their own spare rows empty. A band blanked at the last
    // update goes back into the base strips unless a point blanked it again just now.
    const int spare1 = n + 3, spare2 = n + 5, spare3 = n + 7;
    const auto restore = [this](int band) {
        if (band >= 0) setStrip(band, band);
    };

    restore(blanked_[0]);
    const int u = bandAt(points[0].y);
    blankStrip(u);
    blanked_[0] = u;
    copyBand(u, spare1);
    lowerLeftOf(spare1, points[0].x);

    if (blanked_[1] != u) restore(blanked_[1]);
    int v = bandAt(points[1].y);
    blankStrip(v);
    blanked_[1] = v;
    if (v == u) {
        zeroBand(spare2);
        lowerLeftOf(spare1, points[1].x);
        // From here on v means a band held in spare2. There is none now, and −1 cannot equal w,
        // which bandAt keeps at 0 or above.
        v = -1;
    } else {
        copyBand(v, spare2);
        lowerLeftOf(spare2, points[1].x);
    }

    if (blanked_[2] != u && blanked_[2] != v) restore(blanked_[2]);
    const int w = bandAt(points[2].y);
    blankStrip(w);
    blanked_[2] = w;
    if (w == u || w == v) {
        zeroBand(spare3);
        lowerLeftOf(w == u ? spare1 : spare2, points[2].x);
    } else {
        copyBand(w, spare3);
        lowerLeftOf(spare3, points[2].x);
    }

    // Positions go along with the coordinates, since the spare rows take on other bands' positions
    // at each update.
    if (inFastMemory) {
        std::memcpy(fastPositions, positions.data(), positions.size() * sizeof(float));
        std::memcpy(fastTexCoords, texCoords.data(), texCoords.size() * sizeof(float));
    }
}

void SwirlGrid::draw(bool withStrips) {
    RenderState& rs = *renderState;
    requestUnitsOff(rs, 1);
    request2DTexture(rs.units[0], texture, inFastMemory ? fastTexCoords : texCoords.data());
    rs.units[0].setEnvMode(GL_MODULATE);
    rs.applyTextureUnits();

    rs.disable(GL_DEPTH_TEST);
    rs.enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    rs.disable(GL_LIGHTING);
    rs.enable(GL_CULL_FACE);

    glDispatch.vertexPointer(3, GL_FLOAT, 0, inFastMemory ? fastPositions : positions.data());
    glDispatch.disableClientState(GL_NORMAL_ARRAY);

    pushScreenProjection();

    // Arrays in ordinary memory lie outside the vertex array range.
    const bool outsideRange = !inFastMemory && glCaps.NV_vertex_array_range;
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    const bool lock = withStrips && glCaps.EXT_compiled_vertex_array;
    if (lock) glDispatch.lockArrays(0, vertexCount());
    for (int k = 0; withStrips && k < stripCount(); ++k)
        glDispatch.drawElements(GL_TRIANGLE_STRIP, stripLength(), GL_UNSIGNED_SHORT, strip(k));
    if (lock) glDispatch.unlockArrays();
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDispatch.enableClientState(GL_NORMAL_ARRAY);

    popScreenProjection();
}
