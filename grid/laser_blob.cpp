#include "grid/laser_blob.h"

#include "platform/music_level.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/gl/texture_unit_requests.h"
#include "texture/texture.h"

#include <algorithm>
#include <cstddef>

namespace {

// The surface end of a streak is faintly white, the tip fully transparent.
constexpr float surfaceColor[4] = {1.0f, 1.0f, 1.0f, 0.2f};
constexpr float tipColor[4] = {1.0f, 1.0f, 1.0f, 0.0f};

}  // namespace

LaserBlob::LaserBlob(float x0, float x1, float y0, float y1, float z0, float z1, int n, Texture* texture)
    : Metaballs(x0, x1, y0, y1, z0, z1, n), blobTexture(texture) {}

float LaserBlob::streakLength(float level) {
    const float b = level + 0.1f;
    return b * b * b * b + 0.4f;
}

void LaserBlob::update(float time) {
    Metaballs::update(time);
    // At most one streak per triangle index: the streak arrays grow with the mesh's triangle
    // array, which grows in large steps and never shrinks, so steady playback reallocates
    // neither.
    const int needed = triangleCapacity();
    if (streakCapacity_ < needed) {
        streakCapacity_ = needed;
        streakPositions_.assign(static_cast<std::size_t>(needed) * 12, 0.0f);
        // The colours never change: written once for every streak the arrays can hold.
        streakColors_.resize(static_cast<std::size_t>(needed) * 16);
        for (int s = 0; s < needed; ++s) {
            float* c = &streakColors_[static_cast<std::size_t>(s) * 16];
            std::copy(surfaceColor, surfaceColor + 4, c);
            std::copy(surfaceColor, surfaceColor + 4, c + 4);
            std::copy(tipColor, tipColor + 4, c + 8);
            std::copy(tipColor, tipColor + 4, c + 12);
        }
    }

    const float length = streakLength(musicLevel());
    streakCount_ = 0;
    const int* t = triangleData();
    // Each edge is taken from the triangle that runs along it from its lower to its higher
    // index; in a closed, consistently wound mesh exactly one of its two triangles does.
    for (int i = 0; i < triangleCount(); ++i, t += 3) {
        if (t[0] < t[1]) addStreak(t[0], t[1], length);
        if (t[1] < t[2]) addStreak(t[1], t[2], length);
        if (t[2] < t[0]) addStreak(t[0], t[2], length);
    }
}

void LaserBlob::addStreak(int a, int b, float length) {
    const float* pa = vertexData() + static_cast<std::ptrdiff_t>(a) * 3;
    const float* pb = vertexData() + static_cast<std::ptrdiff_t>(b) * 3;
    const float* na = normalData() + static_cast<std::ptrdiff_t>(a) * 3;
    const float* nb = normalData() + static_cast<std::ptrdiff_t>(b) * 3;
    float* q = &streakPositions_[static_cast<std::size_t>(streakCount_) * 12];
    for (int k = 0; k < 3; ++k) {
        q[k] = pa[k];
        q[3 + k] = pb[k];
        q[6 + k] = pb[k] + length * nb[k];
        q[9 + k] = pa[k] + length * na[k];
    }
    ++streakCount_;
}

void LaserBlob::draw() {
    const bool rangeOff = glCaps.NV_vertex_array_range != 0;
    if (rangeOff) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);

    RenderState& state = *renderState;
    requestUnitsOff(state, 1);
    TextureUnitState& unit0 = state.units[0];
    request2DTexture(unit0, blobTexture, nullptr);
    unit0.wantGenS = 1;
    unit0.wantGenT = 1;
    unit0.genSMode = GL_SPHERE_MAP;
    unit0.genTMode = GL_SPHERE_MAP;
    unit0.setEnvMode(GL_REPLACE);
    unit0.offsetS = 0.0f;
    unit0.offsetT = 0.0f;
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glDispatch.materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
    state.enable(GL_LIGHTING);
    state.enable(GL_DEPTH_TEST);
    state.disable(GL_BLEND);
    state.enable(GL_CULL_FACE);
    state.applyTextureUnits();
    Metaballs::draw();
    state.resetTextureMatrices();

    glDispatch.depthMask(GL_FALSE);
    state.disable(GL_LIGHTING);
    state.enable(GL_BLEND);
    state.disable(GL_CULL_FACE);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE);
    requestUnitsOff(state);
    state.applyTextureUnits();
    glDispatch.disableClientState(GL_NORMAL_ARRAY);
    glDispatch.colorPointer(4, GL_FLOAT, 0, streakColors_.data());
    glDispatch.enableClientState(GL_COLOR_ARRAY);
    glDispatch.vertexPointer(3, GL_FLOAT, 0, streakPositions_.data());
    glDispatch.drawArrays(GL_QUADS, 0, 4 * streakCount_);

    glDispatch.enableClientState(GL_NORMAL_ARRAY);
    glDispatch.disableClientState(GL_COLOR_ARRAY);
    glDispatch.depthMask(GL_TRUE);
    state.resetTextureMatrices();
    state.enable(GL_CULL_FACE);
    if (rangeOff) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
}
