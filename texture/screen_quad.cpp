#include "texture/screen_quad.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/gl/scoped_scissor.h"
#include "platform/gl/texture_unit_requests.h"
#include "texture/texture.h"

#include <algorithm>

namespace {

// The quad's arrays live for the whole run: the render state and GL keep pointing at them
// after the call, and they are rewritten in place, so drawing allocates nothing.
float quadVertices[4 * 3];
float quadTexCoords[RenderState::unitCount][4 * 2];


// GL_EXT_texture_env_combine.

void placeCorners(float x0, float y0, float x1, float y1) {
    // The frustum below spans x' in [−0.266, 0.266] and y' in [−0.2, 0.2] at depth 0.2.
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i) {
        quadVertices[i * 3] = (2.0f * corners[i][0] - 1.0f) * 0.266f;
        quadVertices[i * 3 + 1] = 0.2f - 0.4f * corners[i][1];
        quadVertices[i * 3 + 2] = -0.2f;
    }
    glDispatch.vertexPointer(3, GL_FLOAT, 0, quadVertices);
}

void placeTexCoords(float* out, const TexCoordRect& c) {
    const float coords[4][2] = {{c.s0, c.t0}, {c.s0, c.t1}, {c.s1, c.t1}, {c.s1, c.t0}};
    for (int i = 0; i < 4; ++i) {
        out[i * 2] = coords[i][0];
        out[i * 2 + 1] = coords[i][1];
    }
}

int usableUnits() { return std::min(glCaps.maxTextureUnits, static_cast<int>(RenderState::unitCount)); }

// Everything after the units' requests: the fixed state, both matrices, the draw and the
// restores.
void drawPlacedQuad(Texture* texture, bool blend, GLenum srcFactor, GLenum dstFactor, bool forceWhite) {
    RenderState& rs = *renderState;
    rs.disable(GL_LIGHTING);
    rs.disable(GL_FOG);
    rs.disable(GL_DEPTH_TEST);
    rs.disable(GL_ALPHA_TEST);
    if (blend) {
        rs.enable(GL_BLEND);
        glDispatch.blendFunc(srcFactor, dstFactor);
    } else {
        rs.disable(GL_BLEND);
    }
    if (texture && forceWhite) glDispatch.color4f(1.0f, 1.0f, 1.0f, 1.0f);

    pushScreenProjection();

    rs.applyTextureUnits();
    rs.disable(GL_CULL_FACE);
    rs.disable(GL_DEPTH_TEST);
    glDispatch.disableClientState(GL_NORMAL_ARRAY);
    glDispatch.depthMask(GL_FALSE);

    // The quad's arrays lie outside the fast vertex memory.
    if (glCaps.NV_vertex_array_range) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDispatch.drawArrays(GL_QUADS, 0, 4);
    if (glCaps.NV_vertex_array_range) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);

    glDispatch.depthMask(GL_TRUE);
    glDispatch.enableClientState(GL_NORMAL_ARRAY);
    rs.enable(GL_DEPTH_TEST);
    rs.enable(GL_CULL_FACE);
    rs.resetTextureMatrices();
    popScreenProjection();
}

}  // namespace

void pushScreenProjection() {
    glDispatch.matrixMode(GL_PROJECTION);
    glDispatch.pushMatrix();
    glDispatch.loadIdentity();
    glDispatch.frustum(-0.133, 0.133, -0.1, 0.1, 0.1, 2.0);
    glDispatch.matrixMode(GL_MODELVIEW);
    glDispatch.pushMatrix();
    glDispatch.loadIdentity();
}

void popScreenProjection() {
    glDispatch.matrixMode(GL_MODELVIEW);
    glDispatch.popMatrix();
    glDispatch.matrixMode(GL_PROJECTION);
    glDispatch.popMatrix();
    glDispatch.matrixMode(GL_MODELVIEW);
}

void drawScreenQuad(const ScreenQuadDesc& quad) {
    placeCorners(quad.x0, quad.y0, quad.x1, quad.y1);
    placeTexCoords(quadTexCoords[0], quad.texCoords);
    RenderState& rs = *renderState;
    requestUnitsOff(rs, 1);
    TextureUnitState& unit0 = rs.units[0];
    if (quad.texture) {
        request2DTexture(unit0, quad.texture, quadTexCoords[0]);
        unit0.setEnvMode(GL_MODULATE);
    } else {
        // Unit 0's generated coordinates and cube map stay as they were: nothing is textured.
        unit0.want2D = 0;
        unit0.wantArray = 0;
    }
    drawPlacedQuad(quad.texture, quad.blend, quad.srcFactor, quad.dstFactor, quad.forceWhite);
}

void fillScreen(const float colour[4]) {
    // The state an untextured, unblended drawScreenQuad({}) leaves behind.
    placeCorners(0.0f, 0.0f, 1.0f, 1.0f);
    RenderState& rs = *renderState;
    requestUnitsOff(rs, 1);
    rs.units[0].want2D = 0;
    rs.units[0].wantArray = 0;
    rs.disable(GL_LIGHTING);
    rs.disable(GL_FOG);
    rs.disable(GL_ALPHA_TEST);
    rs.disable(GL_BLEND);
    rs.applyTextureUnits();
    glDispatch.depthMask(GL_TRUE);
    glDispatch.enableClientState(GL_NORMAL_ARRAY);
    rs.enable(GL_DEPTH_TEST);
    rs.enable(GL_CULL_FACE);
    rs.resetTextureMatrices();

    // A clear ignores the viewport: the scissor box holds it there.
    GLint viewport[4];
    glDispatch.getIntegerv(GL_VIEWPORT, viewport);
    const ScopedScissor scissor({viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]});
    GLfloat previous[4];
    glDispatch.getFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glDispatch.clearColor(colour[0], colour[1], colour[2], colour[3]);
    glDispatch.clear(GL_COLOR_BUFFER_BIT);
    glDispatch.clearColor(previous[0], previous[1], previous[2], previous[3]);
}

bool drawScreenQuadMean(Texture* texture, float x0, float y0, float x1, float y1, const TexCoordRect* layers,
                        const float* weights, int count, GLenum srcFactor, GLenum dstFactor) {
    if (!texture || !glCaps.EXT_texture_env_combine || count < 1 || count > usableUnits()) return false;

    placeCorners(x0, y0, x1, y1);
    for (int u = 0; u < count; ++u) {
        placeTexCoords(quadTexCoords[u], layers[u]);
        TextureUnitState& unit = renderState->units[u];
        request2DTexture(unit, texture, quadTexCoords[u]);
        unit.setEnvMode(GL_COMBINE);
        if (u == 0) {
            unit.addCombineParam(GL_COMBINE_RGB, GL_REPLACE);
            unit.addCombineParam(GL_SOURCE0_RGB, GL_TEXTURE);
        } else {
            // previous × k + this unit's layer × (1 − k): the running weighted mean.
            unit.addCombineParam(GL_COMBINE_RGB, GL_INTERPOLATE);
            unit.addCombineParam(GL_SOURCE0_RGB, GL_PREVIOUS);
            unit.addCombineParam(GL_SOURCE1_RGB, GL_TEXTURE);
            unit.addCombineParam(GL_SOURCE2_RGB, GL_CONSTANT);
            unit.addCombineParam(GL_OPERAND1_RGB, GL_SRC_COLOR);
            unit.addCombineParam(GL_OPERAND2_RGB, GL_SRC_COLOR);
        }
        unit.addCombineParam(GL_OPERAND0_RGB, GL_SRC_COLOR);
        // The fragment's alpha is the current colour's, whatever the texture holds.
        unit.addCombineParam(GL_COMBINE_ALPHA, GL_REPLACE);
        unit.addCombineParam(GL_SOURCE0_ALPHA, u == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS);
        unit.addCombineParam(GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        // Another user may have left a combine list of its own on the unit.
        unit.combineDirty = 1;
    }
    requestUnitsOff(*renderState, count);

    // The interpolation weights are the units' constant colours.
    float sum = weights ? weights[0] : 1.0f;
    for (int u = 1; u < count; ++u) {
        const float w = weights ? weights[u] : 1.0f;
        const float k = sum + w > 0.0f ? sum / (sum + w) : 0.0f;
        sum += w;
        renderState->units[u].setEnvColor(k, k, k, k);
    }

    drawPlacedQuad(texture, true, srcFactor, dstFactor, false);
    return true;
}
