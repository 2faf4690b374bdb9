/*
 * Builds a square vertex grid as one triangle strip, bends its depth with cosine waves and draws
 * it with a picture. Both renders keep a fixed order: ripple writes z, a loop writes alpha,
 * publish copies both to fast memory if that is in use, and draw reads the copy in use. WaveLayer
 * takes alpha from the new z and draws only triangles that can show; CreditsPlane gives the whole
 * plane one alpha and draws the full strip.
 */
#include "effects/wave_plane.h"

#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/gl/texture_unit_requests.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "texture/texture_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr float restDepth = -0.21f;

void copyFloats(const std::vector<float>& from, float* to) { std::memcpy(to, from.data(), from.size() * sizeof(float)); }

}  // namespace

// The clamp keeps n from being 0, since coordinates are divided by it, and keeps indices within 16
// bits: n = 255 gives 256² = 65536 vertices, the last numbered 65535. n is declared before xWave_
// and yWave_, so it is already set when they are sized.
WavePlane::WavePlane(const char* fileName, int gridSize, int alphaMode)
    : texture(nullptr), n(std::clamp(gridSize, 1, maxGridSize)), xWave_(n + 1), yWave_(n + 1) {
    const int row = n + 1;
    const std::size_t count = static_cast<std::size_t>(vertexCount());
    positions.resize(3 * count);
    texCoords.resize(2 * count);
    colors.assign(4 * count, 1.0f);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const int v = i * row + j;
            const float x = static_cast<float>(i) / static_cast<float>(n);
            const float y = static_cast<float>(j) / static_cast<float>(n);
            positions[3 * v] = x;
            positions[3 * v + 1] = y;
            positions[3 * v + 2] = -0.2f;
            texCoords[2 * v] = x;
            texCoords[2 * v + 1] = 1.0f - y;
        }
    }

    indices.reserve(static_cast<std::size_t>(indexCount()));
    const auto vertex = [row](int i, int j) { return static_cast<std::uint16_t>(i * row + j); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= n; ++j) {
            indices.push_back(vertex(i, j));
            indices.push_back(vertex(i + 1, j));
        }
        // Repeating the band's last vertex and naming the next band's first one early joins the
        // bands through triangles without area. With n = 2 the strip runs 0 3 1 4 2 5 5 3, then 3
        // 6 4 7 5 8 8 6.
        indices.push_back(vertex(i + 1, n));
        indices.push_back(vertex(i + 1, 0));
    }

    // Comes after the arrays are filled: the pieces are sized from them, and the texture
    // coordinates are copied there once.
    allocateFastMemory();
    TextureDesc request;
    if (fileName) request.fileName = fileName;
    request.alphaMode = alphaMode;
    texture = textureCache.get(request);
}

void WavePlane::allocateFastMemory() {
    if (!glCaps.NV_vertex_array_range || !fastMemoryArena) return;
    // Pieces already taken stay with the arena when a later one fails: it cannot take them back.
    const auto take = [](const std::vector<float>& a) {
        return static_cast<float*>(fastMemoryArena->allocate(a.size() * sizeof(float)));
    };
    fastPositions = take(positions);
    fastTexCoords = take(texCoords);
    fastColors = take(colors);
    // All three or none: with one piece missing, publish does nothing and draw reads the vectors.
    inFastMemory = fastPositions && fastTexCoords && fastColors ? 1 : 0;
    if (inFastMemory) copyFloats(texCoords, fastTexCoords);
}

// At 1000 ms the water layer's vertex (0, 0) gets −0.21 + 0.1 · cos 0.6 · cos 0.7 · cos 0.8 ≈
// −0.166.
void WavePlane::ripple(int time, const Wave& wave) {
    const float t = static_cast<float>(time);
    const float phase1 = t * wave.k1, phase2 = t * wave.k2, phase3 = t * wave.k3;
    // The wave is a product of a function of x and one of y: each is worked out once per
    // column and once per row rather than at every vertex.
    for (int k = 0; k <= n; ++k) {
        const float s = static_cast<float>(k) / static_cast<float>(n);
        xWave_[k] = std::cos(phase1 + s * 4.78f);
        yWave_[k] = std::cos(phase2 + s * 9.21f) * std::cos(phase3 + s * 4.0f);
    }
    float* z = &positions[2];
    for (int i = 0; i <= n; ++i) {
        const float ax = wave.amplitude * xWave_[i];
        for (int j = 0; j <= n; ++j, z += 3) *z = restDepth + ax * yWave_[j];
    }
}

void WavePlane::publish() {
    if (!inFastMemory) return;
    copyFloats(positions, fastPositions);
    copyFloats(colors, fastColors);
}

void WavePlane::draw(float sx, float sy, const std::vector<std::uint16_t>* triangles) {
    pushScreenProjection();
    // GL applies the later call to the vertices first, so the plane is centred and then scaled
    // about its centre: with (0.8, 0.6), corner (1, 1) lands at (0.4, 0.3).
    glDispatch.scalef(sx, sy, 1.0f);
    glDispatch.translatef(-0.5f, -0.5f, 0.0f);

    RenderState& rs = *renderState;
    requestUnitsOff(rs, 1);
    request2DTexture(rs.units[0], texture, inFastMemory ? fastTexCoords : texCoords.data());
    rs.units[0].setEnvMode(GL_MODULATE);
    glDispatch.vertexPointer(3, GL_FLOAT, 0, inFastMemory ? fastPositions : positions.data());
    glDispatch.colorPointer(4, GL_FLOAT, 0, inFastMemory ? fastColors : colors.data());
    rs.applyTextureUnits();

    // Arrays in ordinary memory lie outside the vertex array range.
    const bool outsideRange = !inFastMemory && glCaps.NV_vertex_array_range;
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    // The grid has no normals; with the array left enabled, GL would read them through whatever
    // pointer was set last.
    glDispatch.disableClientState(GL_NORMAL_ARRAY);
    glDispatch.enableClientState(GL_COLOR_ARRAY);
    if (triangles)
        glDispatch.drawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles->size()), GL_UNSIGNED_SHORT,
                                triangles->data());
    else
        glDispatch.drawElements(GL_TRIANGLE_STRIP, indexCount(), GL_UNSIGNED_SHORT, indices.data());
    glDispatch.disableClientState(GL_COLOR_ARRAY);
    glDispatch.enableClientState(GL_NORMAL_ARRAY);
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    rs.resetTextureMatrices();

    popScreenProjection();
}

void WaveLayer::render(int time) {
    ripple(time, {0.0006f, 0.0007f, 0.0008f, 0.1f});
    const int count = vertexCount();
    // Needs this frame's z, so it follows ripple. Alpha crosses 0 at z ≈ −0.243 and is 0.23 at the
    // rest depth.
    for (int v = 0; v < count; ++v) colors[4 * v + 3] = alphaAtDepth(positions[3 * v + 2]);
    publish();

    RenderState& rs = *renderState;
    rs.disable(GL_LIGHTING);
    rs.disable(GL_FOG);
    rs.disable(GL_DEPTH_TEST);
    rs.disable(GL_ALPHA_TEST);
    draw(0.8f, 0.6f, &visibleTriangles());
}

const std::vector<std::uint16_t>& WaveLayer::visibleTriangles() {
    visible_.clear();
    const auto seen = [this](std::uint16_t v) { return colors[4 * v + 3] > 0.0f; };
    // Strip triangle k is (k, k+1, k+2), its odd ones turned to (k+1, k, k+2) so that every
    // triangle keeps one winding, as the driver would take the strip apart itself.
    for (std::size_t k = 0; k + 2 < indices.size(); ++k) {
        std::uint16_t a = indices[k], b = indices[k + 1];
        const std::uint16_t c = indices[k + 2];
        // The joins are skipped but still counted by k. A band has 2·(n + 2) entries, an even
        // number, so the parity of k gives the winding in every band: in the strip for n = 2, k =
        // 1 turns (3, 1, 4) into (1, 3, 4).
        if (a == b || b == c || a == c) continue;
        if (!seen(a) && !seen(b) && !seen(c)) continue;
        if (k % 2 == 1) std::swap(a, b);
        visible_.insert(visible_.end(), {a, b, c});
    }
    return visible_;
}

float CreditsPlane::alphaAt(int time) {
    if (time < fadeStart) return 1.0f;
    return 1.0f - static_cast<float>(time - fadeStart) * 0.00033333333f;
}

// Start sizes and growth rates both stand at 4 to 3, so the picture keeps its proportions as it
// grows.
void CreditsPlane::scaleAt(int time, float& sx, float& sy) {
    sx = 0.6f;
    sy = 0.45f;
    if (time < fadeStart) return;
    const float since = static_cast<float>(time - fadeStart);
    sx += since * 0.00026666667f;
    sy += since * 0.00020000001f;
}

void CreditsPlane::render(int time) {
    if (!drawsAt(time)) return;
    ripple(time, {0.0016f, 0.0009f, 0.001f, 0.015f});
    const float alpha = alphaAt(time);
    const int count = vertexCount();
    for (int v = 0; v < count; ++v) colors[4 * v + 3] = alpha;
    publish();

    RenderState& rs = *renderState;
    rs.disable(GL_LIGHTING);
    rs.disable(GL_FOG);
    rs.disable(GL_DEPTH_TEST);
    rs.disable(GL_ALPHA_TEST);
    rs.enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float sx, sy;
    scaleAt(time, sx, sy);
    draw(sx, sy);
}
