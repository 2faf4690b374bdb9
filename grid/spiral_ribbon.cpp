/*
 * Builds a helical strip of vertex pairs once and recomputes its positions for every draw, so that
 * a wave runs through its radius. The constructor settles the indices and normals; draw calls
 * updatePositions first and then issues the same strip six times under different matrices. The
 * ordinary arrays are the working copy, and when fast memory was obtained, the GL reads duplicates
 * there instead. useFastMemory decides which set is used, for positions and normals together.
 */
#include "grid/spiral_ribbon.h"

#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/gl/texture_unit_requests.h"

#include <cmath>
#include <cstring>

SpiralRibbon::SpiralRibbon(float radiusIn, float turnsIn, float heightIn)
    : positions(3 * vertexCount, 0.0f),
      normals(3 * vertexCount, 0.0f),
      indices(vertexCount),
      radius(radiusIn),
      height(heightIn),
      turns(turnsIn) {
    for (int k = 0; k < vertexCount; ++k) indices[k] = static_cast<std::uint16_t>(k);

    // Both vertices of a pair face straight out from the axis; the normals never change.
    const float step = angleStep();
    for (int p = 0; p < pairCount; ++p) {
        const float theta = step * static_cast<float>(p);
        for (int v = 2 * p; v <= 2 * p + 1; ++v) {
            normals[3 * v] = std::sin(theta);
            normals[3 * v + 1] = 0.0f;
            normals[3 * v + 2] = std::cos(theta);
        }
    }

    // Both blocks are needed: if either allocation fails, useFastMemory stays 0 and both arrays
    // are drawn from ordinary memory. The normals are copied just this once, the positions after
    // each update.
    if (glCaps.NV_vertex_array_range && fastMemoryArena) {
        const std::size_t bytes = positions.size() * sizeof(float);
        fastPositions = static_cast<float*>(fastMemoryArena->allocate(bytes));
        fastNormals = static_cast<float*>(fastMemoryArena->allocate(bytes));
        if (fastPositions && fastNormals) {
            useFastMemory = 1;
            std::memcpy(fastNormals, normals.data(), bytes);
        }
    }
}

float SpiralRibbon::angleStep() const { return turns * 6.28f / (vertexCount * 0.5f); }

void SpiralRibbon::updatePositions(int time) {
    const float step = angleStep();
    const float rise = height / (vertexCount * 0.5f);
    const float phase = 0.00314f * static_cast<float>(time);
    // The height cancels out, leaving 6.28 / 300 per pair, but it must not be zero: the division
    // would then spoil every position.
    const float waveStep = (6.28f / height) * rise;
    for (int p = 0; p < pairCount; ++p) {
        const float theta = step * static_cast<float>(p);
        // One cycle takes 6.28 / 0.00314 = 2000 ms. Because the phase is added, a crest moves
        // toward lower pairs as time grows: from pair 75 at 0 ms to between pairs 37 and 38 at 250
        // ms.
        const float w = std::sin(phase + waveStep * static_cast<float>(p));
        const float r = radius + 0.4f * radius * w;
        const float x = r * std::sin(theta);
        const float z = r * std::cos(theta);
        const float y = rise * static_cast<float>(p);
        float* a = &positions[6 * p];
        a[0] = x;
        a[1] = y;
        a[2] = z;
        a[3] = x;
        a[4] = y + 0.1f;
        a[5] = z;
    }
    if (useFastMemory) std::memcpy(fastPositions, positions.data(), positions.size() * sizeof(float));
}

void SpiralRibbon::draw(int time) {
    updatePositions(time);

    RenderState& rs = *renderState;
    requestUnitsOff(rs);
    rs.applyTextureUnits();
    rs.disable(GL_ALPHA_TEST);
    // The ribbon is a single sheet, so culling would hide the parts that turn their back to the
    // viewer.
    rs.disable(GL_CULL_FACE);
    rs.enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE);
    static const GLfloat glow[4] = {0.3f, 0.3f, 0.8f, 0.7f};
    glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, glow);
    glDispatch.vertexPointer(3, GL_FLOAT, 0, useFastMemory ? fastPositions : positions.data());
    glDispatch.normalPointer(GL_FLOAT, 0, useFastMemory ? fastNormals : normals.data());
    // Arrays in ordinary memory lie outside the vertex array range.
    const bool outsideRange = !useFastMemory && glCaps.NV_vertex_array_range;
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    // Additive light gives the same sum in any order; with depth writes on, a nearer copy drawn
    // first would hide those behind it.
    glDispatch.depthMask(GL_FALSE);

    const float first = static_cast<float>(baseAngle(time));
    for (int copy = 0; copy < 2; ++copy) {
        glDispatch.pushMatrix();
        glDispatch.translatef(8.0f * static_cast<float>(copy) - 4.0f, 0.0f, 0.0f);
        for (int k = 0; k < 3; ++k) {
            // The inner push keeps the rotations from adding up, and rotating after the
            // translation turns each ribbon about its own group's axis.
            glDispatch.pushMatrix();
            glDispatch.rotatef(first + 120.0f * static_cast<float>(k), 0.0f, 1.0f, 0.0f);
            glDispatch.drawElements(GL_TRIANGLE_STRIP, vertexCount, GL_UNSIGNED_SHORT, indices.data());
            glDispatch.popMatrix();
        }
        glDispatch.popMatrix();
    }

    glDispatch.depthMask(GL_TRUE);
    rs.enable(GL_CULL_FACE);
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
}
