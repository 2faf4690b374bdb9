#include "grid/grid_surface.h"

#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/texture.h"
#include "texture/texture_cache.h"
#include "texture/texture_desc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// GL_EXT_texture_env_combine and GL_EXT_texture_env_dot3 / GL_ARB_texture_env_dot3 names.


Vec3 load3(const std::vector<float>& a, int v) { return {a[3 * v], a[3 * v + 1], a[3 * v + 2]}; }
void store3(std::vector<float>& a, int v, const Vec3& x) {
    a[3 * v] = x.x;
    a[3 * v + 1] = x.y;
    a[3 * v + 2] = x.z;
}

// (d·U, d·V, d·N) scaled to unit length. A vertex exactly at the point has no direction to
// it: it gets the surface normal (0, 0, 1) instead of a division by zero.
Vec3 tangentSpaceDirection(const Vec3& d, const Vec3& u, const Vec3& v, const Vec3& n) {
    Vec3 l{vec3Dot(d, u), vec3Dot(d, v), vec3Dot(d, n)};
    const float lengthSquared = vec3Dot(l, l);
    if (!(lengthSquared > 0.0f)) return {0.0f, 0.0f, 1.0f};
    vec3Scale(l, 1.0f / std::sqrt(lengthSquared));
    return l;
}

float* copyToFastMemory(std::size_t floats) {
    if (!fastMemoryArena) return nullptr;
    return static_cast<float*>(fastMemoryArena->allocate(floats * sizeof(float)));
}

void copyFloats(const std::vector<float>& from, float* to) {
    if (to && !from.empty()) std::memcpy(to, from.data(), from.size() * sizeof(float));
}

bool hasCombiners() { return glCaps.NV_register_combiners && glCaps.ARB_texture_cube_map; }

// Every pass textures from its first units only and switches the rest off, coordinate arrays
// included: an array left on from an earlier pass or object would be read by the strips'
// draws past its end, or after its memory is gone.
void switchOffUnitsFrom(int first) {
    for (int u = first; u < RenderState::unitCount; ++u) {
        TextureUnitState& unit = renderState->units[u];
        unit.clearTexGen();
        unit.want2D = 0;
        unit.wantCube = 0;
        unit.wantArray = 0;
    }
}

}  // namespace

int chooseBumpKind(int combinerKind) {
    if (hasCombiners()) return combinerKind;
    if (glCaps.EXT_texture_env_combine && glCaps.ARB_texture_env_dot3 && glCaps.ARB_texture_cube_map) return BumpDot3;
    return LitTextured;
}

bool canBumpMap() {
    return glCaps.ARB_texture_cube_map && (glCaps.NV_register_combiners || glCaps.ARB_texture_env_dot3);
}

GridSurface::GridSurface(int kindIn, int n) : kind(kindIn), gridSize(std::clamp(n, 1, maxGridSize)) {
    const std::size_t count = static_cast<std::size_t>(vertexCount());
    positions.assign(3 * count, 0.0f);
    normals.assign(3 * count, 0.0f);
    tangentsV.assign(3 * count, 0.0f);
    tangentsU.assign(3 * count, 0.0f);
    texCoords.assign(2 * count, 0.0f);

    const bool bump = kind == BumpCombiners || (kind == BumpSpecularCombiners && hasCombiners()) ||
                      (kind == BumpDot3 && glCaps.EXT_texture_env_combine && glCaps.ARB_texture_env_dot3 &&
                       glCaps.ARB_texture_cube_map);
    if (bump) {
        TextureDesc normalizer;
        normalizer.kind = TextureDesc::NormalizerCubeMap;
        normalizer.cubeSize = 64;
        normalizerTexture = textureCache.get(normalizer);
        lightVectors.assign(3 * count, 0.0f);
        bumpTexCoords.assign(2 * count, 0.0f);
        if (kind == BumpSpecularCombiners) halfVectors.assign(3 * count, 0.0f);
    } else if (kind == BumpSpecularCombiners) {
        kind = LitTextured;
    }

    const int row = gridSize + 1;
    stripIndices.resize(static_cast<std::size_t>(gridSize) * row * 2);
    std::size_t k = 0;
    for (int i = 0; i < gridSize; ++i) {
        for (int j = 0; j < row; ++j) {
            stripIndices[k++] = static_cast<std::uint16_t>(j + i * row);
            stripIndices[k++] = static_cast<std::uint16_t>(j + (i + 1) * row);
        }
    }

    allocateFastMemory();
}

void GridSurface::allocateFastMemory() {
    if (!glCaps.NV_vertex_array_range) return;
    const std::size_t count = static_cast<std::size_t>(vertexCount());
    bool ok = true;
    auto take = [&](float*& to, std::size_t floats) {
        to = copyToFastMemory(floats);
        ok = ok && to != nullptr;
    };
    take(fastPositions, 3 * count);
    take(fastNormals, 3 * count);
    take(fastTexCoords, 2 * count);
    if (hasBumpData()) {
        take(fastLightVectors, 3 * count);
        if (!halfVectors.empty()) take(fastHalfVectors, 3 * count);
        take(fastBumpTexCoords, 2 * count);
    }
    useFastMemory = ok ? 1 : 0;
}

void GridSurface::computeNormals() {
    const int count = vertexCount();
    for (int v = 0; v < count; ++v) {
        Vec3 n;
        vec3Cross(load3(tangentsV, v), load3(tangentsU, v), n);
        vec3Normalize(n);
        store3(normals, v, n);
    }
}

void GridSurface::computePositions(int) {}
void GridSurface::tangentStageA(int) {}
void GridSurface::tangentStageB(int) {}

void GridSurface::update(int time) {
    computePositions(time);
    tangentStageA(time);
    tangentStageB(time);
    computeNormals();
    if (useFastMemory) {
        copyFloats(normals, fastNormals);
        copyFloats(positions, fastPositions);
    }
    if (hasBumpData()) {
        computeTangentSpaceVectors();
        if (useFastMemory) {
            copyFloats(lightVectors, fastLightVectors);
            if (!halfVectors.empty()) copyFloats(halfVectors, fastHalfVectors);
        }
    }
}

void GridSurface::computeTangentSpaceVectors() {
    const int count = vertexCount();
    const bool half = !halfVectors.empty();
    for (int v = 0; v < count; ++v) {
        const Vec3 p = load3(positions, v);
        const Vec3 u = load3(tangentsU, v);
        const Vec3 t = load3(tangentsV, v);
        const Vec3 n = load3(normals, v);
        Vec3 toLight;
        vec3Sub(p, lightPosition, toLight);
        const Vec3 l = tangentSpaceDirection(toLight, u, t, n);
        store3(lightVectors, v, l);
        if (half) {
            Vec3 toEye;
            vec3Sub(p, eyePosition, toEye);
            const Vec3 e = tangentSpaceDirection(toEye, u, t, n);
            Vec3 h;
            vec3Add(e, l, h);
            vec3Normalize(h);
            store3(halfVectors, v, h);
        }
    }
}

void GridSurface::seamCopy(std::vector<float>& array) const {
    const int n = gridSize;
    for (int i = 0; i <= n; ++i) store3(array, index(i, n), load3(array, index(i, 0)));
    for (int j = 0; j <= n; ++j) store3(array, index(n, j), load3(array, index(0, j)));
}

void GridSurface::normalizeAll(std::vector<float>& array) {
    const int count = static_cast<int>(array.size() / 3);
    for (int v = 0; v < count; ++v) {
        Vec3 x = load3(array, v);
        vec3Normalize(x);
        store3(array, v, x);
    }
}

void GridSurface::setColorTexture(const char* path, float scaleS, float scaleT) {
    colorTexture = textureCache.get(path);
    colorScaleS = scaleS;
    colorScaleT = scaleT;
    const float n = static_cast<float>(gridSize);
    for (int i = 0; i <= gridSize; ++i) {
        for (int j = 0; j <= gridSize; ++j) {
            texCoords[2 * index(i, j)] = static_cast<float>(i) * scaleS / n;
            texCoords[2 * index(i, j) + 1] = static_cast<float>(j) * scaleT / n;
        }
    }
    if (useFastMemory) copyFloats(texCoords, fastTexCoords);
}

void GridSurface::setBumpTexture(const char* path, float scaleS, float scaleT) {
    if (!hasBumpData()) return;
    TextureDesc desc;
    desc.kind = TextureDesc::NormalMap;
    desc.fileName = path;
    bumpTexture = textureCache.get(desc);
    bumpScaleS = scaleS;
    bumpScaleT = scaleT;
    const float n = static_cast<float>(gridSize);
    for (int i = 0; i <= gridSize; ++i) {
        for (int j = 0; j <= gridSize; ++j) {
            bumpTexCoords[2 * index(i, j)] = scaleS * static_cast<float>(i) / n;
            bumpTexCoords[2 * index(i, j) + 1] = scaleT * static_cast<float>(j) / n;
        }
    }
    if (useFastMemory) copyFloats(bumpTexCoords, fastBumpTexCoords);
}

void GridSurface::setLightColor(float r, float g, float b) {
    lightColor[0] = r;
    lightColor[1] = g;
    lightColor[2] = b;
}

void GridSurface::setLightPosition(const Mat4& objectToWorld, const Vec3& worldPoint) {
    Mat4 inverse;
    if (mat4Invert(objectToWorld, inverse)) mat4TransformPoint(inverse, worldPoint, lightPosition);
}

void GridSurface::setEyePosition(const Mat4& objectToWorld, const Vec3& worldPoint) {
    Mat4 inverse;
    if (mat4Invert(objectToWorld, inverse)) mat4TransformPoint(inverse, worldPoint, eyePosition);
}

// ---- Drawing ----

bool GridSurface::hasNormalMap() const { return bumpTexture && bumpTexture->glName != 0; }

void GridSurface::setVertexArrays() {
    glDispatch.vertexPointer(3, GL_FLOAT, 0, drawnPositions());
    glDispatch.normalPointer(GL_FLOAT, 0, drawnNormals());
}

void GridSurface::drawStrips() {
    // Arrays in ordinary memory lie outside the vertex array range.
    const bool outsideRange = !useFastMemory && glCaps.NV_vertex_array_range;
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    const int row = gridSize + 1;
    for (int i = 0; i < gridSize; ++i)
        glDispatch.drawElements(GL_TRIANGLE_STRIP, 2 * row, GL_UNSIGNED_SHORT, &stripIndices[2 * row * i]);
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
}

void GridSurface::render() {
    RenderState& rs = *renderState;
    switch (kind) {
    case LitTextured:
        litPass();
        break;
    case BumpCombiners:
    case BumpSpecularCombiners:
        if (!hasCombiners() || !hasBumpData()) break;
        if (!hasNormalMap()) {
            litPass();
            break;
        }
        setVertexArrays();
        diffuseBumpPass();
        rs.enable(GL_BLEND);
        glDispatch.blendFunc(GL_DST_COLOR, GL_ZERO);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        colorPass();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        rs.enable(GL_BLEND);
        glDispatch.blendFunc(GL_DST_ALPHA, GL_ONE);
        if (kind == BumpSpecularCombiners) specularBumpPass();
        rs.disable(GL_REGISTER_COMBINERS_NV);
        break;
    case BumpDot3:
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
    default:
        break;
    }
}

void GridSurface::litPass() {
    RenderState& rs = *renderState;
    rs.enable(GL_LIGHTING);
    switchOffUnitsFrom(0);
    TextureUnitState& unit0 = rs.units[0];
    unit0.want2D = 1;
    unit0.texture = colorTexture;
    unit0.wantArray = 1;
    unit0.pointer = drawnTexCoords();
    unit0.setEnvMode(GL_MODULATE);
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
    TextureUnitState& unit0 = rs.units[0];
    unit0.want2D = 1;
    unit0.wantCube = 0;
    unit0.texture = colorTexture;
    unit0.wantArray = 1;
    unit0.pointer = drawnTexCoords();
    unit0.setEnvMode(GL_REPLACE);
    switchOffUnitsFrom(1);
    setVertexArrays();
    rs.applyTextureUnits();
    drawStrips();
    rs.resetTextureMatrices();
}

void GridSurface::dot3Pass() {
    RenderState& rs = *renderState;
    TextureUnitState& unit0 = rs.units[0];
    unit0.clearTexGen();
    unit0.want2D = 1;
    unit0.wantCube = 0;
    unit0.texture = bumpTexture;
    unit0.wantArray = 1;
    unit0.pointer = drawnBumpTexCoords();
    // Unit 1 dots the normaliser's light vector with what unit 0 passes on, so unit 0 hands
    // on the normal-map texel itself, whatever colour is current.
    unit0.setEnvMode(GL_REPLACE);

    TextureUnitState& unit1 = rs.units[1];
    unit1.clearTexGen();
    unit1.wantCube = 1;
    unit1.want2D = 0;
    unit1.texture = normalizerTexture;
    unit1.wantArray = 1;
    unit1.pointer = drawnLightVectors();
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
    switchOffUnitsFrom(2);

    rs.applyTextureUnits();
    drawStrips();
    rs.resetTextureMatrices();
    unit1.wantCube = 0;
    unit1.wantArray = 0;
}

void GridSurface::bindBumpUnits(const float* vectors) {
    RenderState& rs = *renderState;
    TextureUnitState& unit0 = rs.units[0];
    unit0.clearTexGen();
    unit0.want2D = 1;
    unit0.wantCube = 0;
    unit0.texture = bumpTexture;
    unit0.wantArray = 1;
    unit0.pointer = drawnBumpTexCoords();
    TextureUnitState& unit1 = rs.units[1];
    unit1.clearTexGen();
    unit1.wantCube = 1;
    unit1.want2D = 0;
    unit1.texture = normalizerTexture;
    unit1.wantArray = 1;
    unit1.pointer = vectors;
    switchOffUnitsFrom(2);
}

void GridSurface::diffuseBumpPass() {
    const GlCaps& c = glCaps;
    c.glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    c.glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, black);
    c.glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, lightColor);

    // N·L of the normal map and the normalised light vector.
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_TRUE, GL_FALSE, GL_FALSE);
    // Self-shadowing: 1·L_z + 1·L_z, times four, clamps to 0 on faces turned from the light.
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_BLUE);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_BLUE);
    c.glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_FOUR_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Times the normal map's alpha.
    c.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV,
                        GL_ALPHA);
    c.glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    c.glCombinerOutputNV(GL_COMBINER1_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // colour = s·(lightColor·spare0) + (1 − s)·0 + 0, alpha = s.
    c.glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    c.glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);

    drawCombinerPass(drawnLightVectors());
}

void GridSurface::drawCombinerPass(const float* vectors) {
    RenderState& rs = *renderState;
    rs.enable(GL_REGISTER_COMBINERS_NV);
    bindBumpUnits(vectors);
    rs.applyTextureUnits();
    drawStrips();
    rs.resetTextureMatrices();
    rs.units[1].wantCube = 0;
    rs.units[1].wantArray = 0;
    rs.disable(GL_REGISTER_COMBINERS_NV);
}

void GridSurface::specularBumpPass() {
    const GlCaps& c = glCaps;
    c.glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);

    // N·H, and H_z (positive where the half vector leaves the surface) in alpha.
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_TRUE, GL_FALSE, GL_FALSE);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_IDENTITY_NV,
                        GL_BLUE);
    c.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    c.glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // (N·H)² where spare 0 alpha ≥ 0.5, else 0.
    c.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_C_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV, GL_RGB);
    c.glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_TRUE);
    c.glCombinerOutputNV(GL_COMBINER1_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // ((N·H)²)² squared again: the eighth power; alpha 0.
    c.glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);

    drawCombinerPass(drawnHalfVectors());
}
