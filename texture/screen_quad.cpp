#include "texture/screen_quad.h"

#include "platform/gl_caps.h"
#include "platform/render_state.h"
#include "texture/texture.h"

#include <algorithm>

namespace {

// The quad's arrays live for the whole run: the render state and GL keep pointing at them
// after the call, and they are rewritten in place, so drawing allocates nothing.
float quadVertices[4 * 3];
float quadTexCoords[4 * 2];

constexpr GLenum kVertexArrayRangeNv = 0x851D;  // GL_VERTEX_ARRAY_RANGE_NV

}  // namespace

void drawScreenQuad(Texture* texture, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                    int blend, GLenum srcFactor, GLenum dstFactor, int forceWhite) {
    // The frustum below spans x' in [−0.266, 0.266] and y' in [−0.2, 0.2] at depth 0.2.
    const float corners[4][4] = {{x0, y0, s0, t0}, {x0, y1, s0, t1}, {x1, y1, s1, t1}, {x1, y0, s1, t0}};
    for (int i = 0; i < 4; ++i) {
        quadVertices[i * 3] = (2.0f * corners[i][0] - 1.0f) * 0.266f;
        quadVertices[i * 3 + 1] = 0.2f - 0.4f * corners[i][1];
        quadVertices[i * 3 + 2] = -0.2f;
        quadTexCoords[i * 2] = corners[i][2];
        quadTexCoords[i * 2 + 1] = corners[i][3];
    }
    glVertexPointer(3, GL_FLOAT, 0, quadVertices);

    RenderState& rs = *renderState;
    const int units = std::min(glCaps.maxTextureUnits, static_cast<int>(RenderState::unitCount));
    for (int u = 1; u < units; ++u) {
        TextureUnitState& unit = rs.units[u];
        unit.want2D = 0;
        unit.wantCube = 0;
        unit.wantArray = 0;
        unit.clearTexGen();
    }
    TextureUnitState& unit0 = rs.units[0];
    if (texture) {
        unit0.want2D = 1;
        // A cube map left on by an earlier user would take precedence over the 2D target.
        unit0.wantCube = 0;
        unit0.texture = texture;
        unit0.setEnvMode(GL_MODULATE);
        unit0.clearTexGen();
        unit0.wantArray = 1;
        unit0.pointer = quadTexCoords;
    } else {
        unit0.want2D = 0;
        unit0.wantArray = 0;
    }

    rs.disable(GL_LIGHTING);
    rs.disable(GL_FOG);
    rs.disable(GL_DEPTH_TEST);
    rs.disable(GL_ALPHA_TEST);
    if (blend) {
        rs.enable(GL_BLEND);
        glBlendFunc(srcFactor, dstFactor);
    } else {
        rs.disable(GL_BLEND);
    }
    if (texture && forceWhite) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-0.133, 0.133, -0.1, 0.1, 0.1, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    rs.applyTextureUnits();
    rs.disable(GL_CULL_FACE);
    rs.disable(GL_DEPTH_TEST);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDepthMask(GL_FALSE);

    // The quad's arrays lie outside the fast vertex memory.
    if (glCaps.NV_vertex_array_range) glDisableClientState(kVertexArrayRangeNv);
    glDrawArrays(GL_QUADS, 0, 4);
    if (glCaps.NV_vertex_array_range) glEnableClientState(kVertexArrayRangeNv);

    glDepthMask(GL_TRUE);
    glEnableClientState(GL_NORMAL_ARRAY);
    rs.enable(GL_DEPTH_TEST);
    rs.enable(GL_CULL_FACE);
    rs.resetTextureMatrices();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
