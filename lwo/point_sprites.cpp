// Particle objects: every point becomes a quad facing the camera, drawn additively without
// depth writes.

#include "lwo/particle_view.h"
#include "lwo/surface.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/texture.h"

#include <algorithm>

ParticleViewSource particleViewSource = nullptr;

// Rebuilds four corners per point into spriteCorners on each call from the rest positions in base,
// then draws them all with one drawArrays. A surface without a colour texture or with less than 12
// floats of corner space per point draws nothing.
void Surface::drawPointSprites() {
    if (!textures[ColorChannel]) return;
    const std::size_t points = static_cast<std::size_t>(base.vertexCount);
    if (!base.positions || spriteCorners.size() < 12 * points) return;

    ParticleView view;
    if (particleViewSource) particleViewSource(view);
    Vec3 side, up;
    vec3Cross(view.upVector, view.viewDirection, side);
    // Crossing again makes up perpendicular to both the view direction and side, so a tilted up
    // vector still gives right-angled quads.
    vec3Cross(view.viewDirection, side, up);
    vec3Normalize(side);
    vec3Normalize(up);

    // The camera's axes in the object's own space: the inverse of the world matrix without
    // its translation (a singular matrix leaves them as they are).
    Mat4 rotation = view.worldMatrix;
    // Clearing the last row and column keeps just the 3×3 part, since directions must not be
    // shifted by the object's position.
    for (int e : {3, 7, 11, 12, 13, 14}) rotation[e] = 0.0f;
    Mat4 inverse;
    mat4Identity(inverse);
    mat4Invert(rotation, inverse);
    Vec3 a, b;
    // The inverse also undoes the object's scale. In an object scaled by 2 a unit axis becomes 0.5
    // long, and the world matrix brings it back to 1, so pointSize holds in world units.
    mat4TransformPoint(inverse, side, a);
    mat4TransformPoint(inverse, up, b);
    vec3Scale(a, pointSize);
    vec3Scale(b, pointSize);

    // Corners in the order of the coordinates (0, 0), (1, 0), (1, 1), (0, 1).
    const float ca[4] = {-1, 1, 1, -1};
    // Read in pairs with ca, the signs walk round the quad's edge, as GL_QUADS needs: p − a + b, p
    // + a + b, p + a − b, p − a − b.
    const float cb[4] = {1, 1, -1, -1};
    for (std::size_t i = 0; i < points; ++i) {
        const float* p = base.positions + 3 * i;
        float* out = &spriteCorners[12 * i];
        for (int k = 0; k < 4; ++k) {
            out[3 * k] = p[0] + ca[k] * a.x + cb[k] * b.x;
            out[3 * k + 1] = p[1] + ca[k] * a.y + cb[k] * b.y;
            out[3 * k + 2] = p[2] + ca[k] * a.z + cb[k] * b.z;
        }
    }

    glDispatch.color4fv(color);
    for (int u = 0; u < std::clamp(glCaps.maxTextureUnits, 1, RenderState::unitCount); ++u) {
        TextureUnitState& unit = renderState->units[u];
        unit.clearTexGen();
        unit.want2D = 0;
        unit.wantArray = 0;
    }
    TextureUnitState& unit0 = renderState->units[0];
    unit0.want2D = 1;
    unit0.wantArray = 1;
    unit0.pointer = base.texCoords[ColorChannel];
    unit0.texture = textures[ColorChannel];
    unit0.offsetS = 0.0f;
    unit0.offsetT = 0.0f;
    unit0.setEnvMode(GL_MODULATE);

    // Sprites are unlit and no per-corner normals exist, so drawArrays must not fetch any.
    glDispatch.disableClientState(GL_NORMAL_ARRAY);
    renderState->applyTextureUnits();
    glDispatch.depthMask(GL_FALSE);
    renderState->enable(GL_BLEND);
    renderState->disable(GL_LIGHTING);
    renderState->disable(GL_ALPHA_TEST);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE);
    glDispatch.vertexPointer(3, GL_FLOAT, 0, spriteCorners.data());
    const bool range = glCaps.NV_vertex_array_range != 0;
    // The corners lie in a vector's ordinary memory, outside the vertex array range, so the range
    // is off for this draw.
    if (range) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDispatch.drawArrays(GL_QUADS, 0, static_cast<GLsizei>(4 * points));
    if (range) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDispatch.depthMask(GL_TRUE);
    renderState->resetTextureMatrices();
    renderState->enable(GL_LIGHTING);
    glDispatch.enableClientState(GL_NORMAL_ARRAY);
}
