// The grid surface's drawing: the render kinds and their passes. Texture-unit state is
// requested through the render state's per-unit records; the register-combiner setups of the
// bump passes are in bump_combiners.cpp.

#include "grid/bump_combiners.h"
#include "grid/grid_surface.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/gl/texture_unit_requests.h"
#include "texture/texture.h"

bool GridSurface::hasNormalMap() const { return bumpTexture_ && bumpTexture_->glName != 0; }

void GridSurface::setVertexArrays() {
    glDispatch.vertexPointer(3, GL_FLOAT, 0, drawnPositions());
    glDispatch.normalPointer(GL_FLOAT, 0, drawnNormals());
}

void GridSurface::drawStrips() {
    // Arrays in ordinary memory lie outside the vertex array range.
    const bool outsideRange = !useFastMemory_ && glCaps.NV_vertex_array_range;
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    const int row = gridSize_ + 1;
    for (int i = 0; i < gridSize_; ++i)
        glDispatch.drawElements(GL_TRIANGLE_STRIP, 2 * row, GL_UNSIGNED_SHORT, &stripIndices_[2 * row * i]);
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
}

void GridSurface::render() {
    RenderState& rs = *renderState;
    switch (kind_) {
    case GridRenderKind::LitTextured:
        litPass();
        break;
    case GridRenderKind::BumpCombiners:
    case GridRenderKind::BumpSpecularCombiners:
        if (!hasBumpCombiners() || !hasBumpData()) break;
        if (!hasNormalMap()) {
            litPass();
            break;
        }
        setVertexArrays();
        if (const bool fogged = glDispatch.isEnabled(GL_FOG); canMultiplyColourInBumpPass(fogged)) {
            diffuseBumpColourPass(fogged);
        } else {
            diffuseBumpPass();
            rs.enable(GL_BLEND);
            glDispatch.blendFunc(GL_DST_COLOR, GL_ZERO);
            glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            colorPass();
            glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        rs.enable(GL_BLEND);
        glDispatch.blendFunc(GL_DST_ALPHA, GL_ONE);
        if (kind_ == GridRenderKind::BumpSpecularCombiners) specularBumpPass();
        rs.disable(GL_REGISTER_COMBINERS_NV);
        break;
    case GridRenderKind::BumpDot3:
        if (!hasBumpData() || !glCaps.ARB_texture_env_dot3 || !glCaps.ARB_texture_cube_map) break;
        if (!hasNormalMap()) {
            litPass();
            break;
        }
        setVertexArrays();
        rs.disable(GL_LIGHTING);
        dot3Pass();
        rs.enable(GL_LIGHTING);
        rs.enable(GL_BLEND);
        glDispatch.blendFunc(GL_DST_COLOR, GL_ZERO);
        colorPass();
        break;
    case GridRenderKind::ShapeOnly:
        break;
    }
}

void GridSurface::litPass() {
    RenderState& rs = *renderState;
    rs.enable(GL_LIGHTING);
    requestUnitsOff(rs, 1);
    request2DTexture(rs.units[0], colorTexture_, drawnTexCoords());
    rs.units[0].setEnvMode(GL_MODULATE);
    setVertexArrays();
    rs.applyTextureUnits();
    const bool lock = glCaps.EXT_compiled_vertex_array;
    if (lock) glDispatch.lockArrays(0, vertexCount());
    drawStrips();
    if (lock) glDispatch.unlockArrays();
    rs.resetTextureMatrices();
}

void GridSurface::colorPass() {
    RenderState& rs = *renderState;
    request2DTexture(rs.units[0], colorTexture_, drawnTexCoords());
    rs.units[0].setEnvMode(GL_REPLACE);
    requestUnitsOff(rs, 1);
    setVertexArrays();
    rs.applyTextureUnits();
    drawStrips();
    rs.resetTextureMatrices();
}

void GridSurface::dot3Pass() {
    RenderState& rs = *renderState;
    TextureUnitState& unit0 = rs.units[0];
    request2DTexture(unit0, bumpTexture_, drawnBumpTexCoords());
    // Unit 1 dots the normaliser's light vector with what unit 0 passes on, so unit 0 hands
    // on the normal-map texel itself, whatever colour is current.
    unit0.setEnvMode(GL_REPLACE);

    TextureUnitState& unit1 = rs.units[1];
    requestCubeTexture(unit1, normalizerTexture_, drawnLightVectors());
    unit1.setEnvMode(GL_COMBINE);
    unit1.addCombineParam(GL_SOURCE0_RGB, GL_PREVIOUS);
    unit1.addCombineParam(GL_SOURCE1_RGB, GL_TEXTURE);
    unit1.addCombineParam(GL_OPERAND0_RGB, GL_SRC_COLOR);
    unit1.addCombineParam(GL_OPERAND1_RGB, GL_SRC_COLOR);
    unit1.addCombineParam(GL_SOURCE0_ALPHA, GL_PREVIOUS);
    unit1.addCombineParam(GL_SOURCE1_ALPHA, GL_TEXTURE);
    unit1.addCombineParam(GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    unit1.addCombineParam(GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    unit1.addCombineParam(GL_COMBINE_RGB, GL_DOT3_RGBA_EXT);
    // Other users of unit 1 may have sent their own list while the mode stayed combine.
    unit1.combineDirty = 1;
    requestUnitsOff(rs, 2);

    rs.applyTextureUnits();
    drawStrips();
    rs.resetTextureMatrices();
    unit1.wantCube = 0;
    unit1.wantArray = 0;
}

void GridSurface::bindBumpUnits(const float* vectors, bool withColour) {
    RenderState& rs = *renderState;
    request2DTexture(rs.units[0], bumpTexture_, drawnBumpTexCoords());
    requestCubeTexture(rs.units[1], normalizerTexture_, vectors);
    if (withColour) request2DTexture(rs.units[2], colorTexture_, drawnTexCoords());
    requestUnitsOff(rs, withColour ? 3 : 2);
}

void GridSurface::diffuseBumpPass() {
    setUpDiffuseBumpCombiners(lightColor_);
    drawCombinerPass(drawnLightVectors());
}

bool GridSurface::canMultiplyColourInBumpPass(bool fogged) const {
    // The colour pass multiplies every fragment that passes the depth test: where a surface
    // folds onto itself, two can pass on one pixel and the map goes in twice, which one pass
    // cannot repeat; and the bump pass draws in the caller's blending, so only an unblended
    // one may take the colour in at once.
    return heightField_ && colorTexture_ && colorTexture_->glName != 0 && !glDispatch.isEnabled(GL_BLEND) &&
           glCaps.maxTextureUnits >= 3 && glCaps.maxGeneralCombiners >= diffuseBumpColourCombiners(fogged);
}

void GridSurface::diffuseBumpColourPass(bool fogged) {
    setUpDiffuseBumpColourCombiners(lightColor_, fogged);
    drawCombinerPass(drawnLightVectors(), true);
    renderState->units[2].want2D = 0;
}

void GridSurface::drawCombinerPass(const float* vectors, bool withColour) {
    RenderState& rs = *renderState;
    rs.enable(GL_REGISTER_COMBINERS_NV);
    bindBumpUnits(vectors, withColour);
    rs.applyTextureUnits();
    drawStrips();
    rs.resetTextureMatrices();
    rs.units[1].wantCube = 0;
    rs.units[1].wantArray = 0;
    rs.disable(GL_REGISTER_COMBINERS_NV);
}

void GridSurface::specularBumpPass() {
    setUpSpecularBumpCombiners();
    drawCombinerPass(drawnHalfVectors());
}
