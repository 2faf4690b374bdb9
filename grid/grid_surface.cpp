/*
 * Builds and refreshes the vertex data of a grid. The constructor sizes the arrays, and the
 * presence of light vectors then marks a bump grid for all later code. Each update runs the
 * variant's hooks, derives normals, and for bump grids turns the light and eye positions into
 * per-vertex tangent-space vectors. Arrays that change per update are mirrored into fast memory
 * there, while texture coordinates are mirrored by their setters. Light and eye positions must
 * therefore be set before the update that should show them.
 */
#include "grid/grid_surface.h"

#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "texture/texture.h"
#include "texture/texture_cache.h"
#include "texture/texture_desc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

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
    // The negated test also sends a NaN length to the fallback, which a plain comparison with zero
    // would let through.
    if (!(lengthSquared > 0.0f)) return {0.0f, 0.0f, 1.0f};
    vec3Scale(l, 1.0f / std::sqrt(lengthSquared));
    return l;
}

// Only reserves room, counted in floats, and copies nothing; null means there is no arena or it
// gave no block.
float* copyToFastMemory(std::size_t floats) {
    if (!fastMemoryArena) return nullptr;
    return static_cast<float*>(fastMemoryArena->allocate(floats * sizeof(float)));
}

// The destination must have room for the whole source array. A null destination or an empty source
// is skipped.
void copyFloats(const std::vector<float>& from, float* to) {
    if (to && !from.empty()) std::memcpy(to, from.data(), from.size() * sizeof(float));
}

bool hasDot3Environment() {
    return glCaps.EXT_texture_env_combine && glCaps.ARB_texture_env_dot3 && glCaps.ARB_texture_cube_map;
}

}  // namespace

GridRenderKind chooseBumpKind(GridRenderKind combinerKind) {
    if (hasBumpCombiners()) return combinerKind;
    if (hasDot3Environment()) return GridRenderKind::BumpDot3;
    return GridRenderKind::LitTextured;
}

bool canBumpMap() {
    return glCaps.ARB_texture_cube_map && (glCaps.NV_register_combiners || glCaps.ARB_texture_env_dot3);
}

bool hasBumpCombiners() { return glCaps.NV_register_combiners && glCaps.ARB_texture_cube_map; }

// The clamp keeps each vertex index within 16 bits: n = 300 becomes 255, giving 256 · 256 = 65536
// vertices with a highest index of 65535. The lower bound of 1 keeps later divisions by the grid
// size valid.
GridSurface::GridSurface(GridRenderKind kind, int n) : kind_(kind), gridSize_(std::clamp(n, 1, maxGridSize)) {
    const std::size_t count = static_cast<std::size_t>(vertexCount());
    positions.assign(3 * count, 0.0f);
    normals.assign(3 * count, 0.0f);
    tangentsV.assign(3 * count, 0.0f);
    tangentsU.assign(3 * count, 0.0f);
    texCoords_.assign(2 * count, 0.0f);

    // Kind 3 gets its arrays whatever the driver offers, while kinds 4 and 5 depend on the
    // capability tests.
    const bool bump = kind_ == GridRenderKind::BumpCombiners ||
                      (kind_ == GridRenderKind::BumpSpecularCombiners && hasBumpCombiners()) ||
                      (kind_ == GridRenderKind::BumpDot3 && hasDot3Environment());
    if (bump) {
        TextureDesc normalizer;
        normalizer.kind = TextureDesc::NormalizerCubeMap;
        normalizer.cubeSize = 64;
        normalizerTexture_ = textureCache.get(normalizer);
        lightVectors_.assign(3 * count, 0.0f);
        bumpTexCoords_.assign(2 * count, 0.0f);
        // Whether this array is empty is what later decides if half vectors are computed and
        // mirrored.
        if (kind_ == GridRenderKind::BumpSpecularCombiners) halfVectors_.assign(3 * count, 0.0f);
    } else if (kind_ == GridRenderKind::BumpSpecularCombiners) {
        kind_ = GridRenderKind::LitTextured;
    }

    const int row = gridSize_ + 1;
    // Each strip zigzags between row i and row i + 1. For n = 2 a row has 3 vertices, so the
    // strips are 0 3 1 4 2 5 and 3 6 4 7 5 8, 12 indices in all.
    stripIndices_.resize(static_cast<std::size_t>(gridSize_) * row * 2);
    std::size_t k = 0;
    for (int i = 0; i < gridSize_; ++i) {
        for (int j = 0; j < row; ++j) {
            stripIndices_[k++] = static_cast<std::uint16_t>(j + i * row);
            stripIndices_[k++] = static_cast<std::uint16_t>(j + (i + 1) * row);
        }
    }

    // Must follow the sizing of the light and half vectors, since their presence decides which
    // blocks are requested.
    allocateFastMemory();
}

// Fast memory is used for all of the grid's arrays or for none: one failed block clears the flag,
// and drawing then reads the grid's own vectors.
void GridSurface::allocateFastMemory() {
    if (!glCaps.NV_vertex_array_range) return;
    const std::size_t count = static_cast<std::size_t>(vertexCount());
    bool ok = true;
    auto take = [&](float*& to, std::size_t floats) {
        to = copyToFastMemory(floats);
        ok = ok && to != nullptr;
    };
    take(fast_.positions, 3 * count);
    take(fast_.normals, 3 * count);
    take(fast_.texCoords, 2 * count);
    if (hasBumpData()) {
        take(fast_.lightVectors, 3 * count);
        if (!halfVectors_.empty()) take(fast_.halfVectors, 3 * count);
        take(fast_.bumpTexCoords, 2 * count);
    }
    useFastMemory_ = ok;
}

void GridSurface::computeNormals() {
    const int count = vertexCount();
    for (int v = 0; v < count; ++v) {
        Vec3 n;
        // The order of the operands sets the facing: with U along +x and V along +z the normal is
        // +y, and swapping them would turn the surface over.
        vec3Cross(load3(tangentsV, v), load3(tangentsU, v), n);
        vec3Normalize(n);
        store3(normals, v, n);
    }
}

void GridSurface::computePositions(int) {}
void GridSurface::tangentStageA(int) {}
void GridSurface::tangentStageB(int) {}

// The order matters: tangent hooks may read the new positions, normals need both tangents, and the
// tangent-space vectors need all of these. A variant may override any hook and leave the others
// empty.
void GridSurface::update(int time) {
    computePositions(time);
    tangentStageA(time);
    tangentStageB(time);
    computeNormals();
    if (useFastMemory_) {
        copyFloats(normals, fast_.normals);
        copyFloats(positions, fast_.positions);
    }
    if (hasBumpData()) {
        computeTangentSpaceVectors();
        if (useFastMemory_) {
            copyFloats(lightVectors_, fast_.lightVectors);
            if (!halfVectors_.empty()) copyFloats(halfVectors_, fast_.halfVectors);
        }
    }
}

// Expects positions, tangents and normals of the same update, and light and eye in object space
// like the vertices.
void GridSurface::computeTangentSpaceVectors() {
    const int count = vertexCount();
    const bool half = !halfVectors_.empty();
    for (int v = 0; v < count; ++v) {
        const Vec3 p = load3(positions, v);
        const Vec3 u = load3(tangentsU, v);
        const Vec3 t = load3(tangentsV, v);
        const Vec3 n = load3(normals, v);
        Vec3 toLight;
        vec3Sub(p, lightPosition_, toLight);
        const Vec3 l = tangentSpaceDirection(toLight, u, t, n);
        store3(lightVectors_, v, l);
        if (half) {
            Vec3 toEye;
            vec3Sub(p, eyePosition_, toEye);
            const Vec3 e = tangentSpaceDirection(toEye, u, t, n);
            Vec3 h;
            // Both directions have unit length, so their sum bisects them: (0, 0, 1) and (1, 0, 0)
            // give (0.707, 0, 0.707) once normalised.
            vec3Add(e, l, h);
            vec3Normalize(h);
            store3(halfVectors_, v, h);
        }
    }
}

// Rows go first so that the second loop carries the corner along: (0, n) takes (0, 0), then (n, n)
// takes (0, n), leaving all four corners equal.
void GridSurface::seamCopy(std::vector<float>& array) const {
    const int n = gridSize_;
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

// S follows the row and T the column, and each scale is the coordinate reached at the far edge.
// With scaleS = 4 and n = 8, row 2 gets 1.0.
void GridSurface::setColorTexture(const char* path, float scaleS, float scaleT) {
    colorTexture_ = textureCache.get(path);
    const float n = static_cast<float>(gridSize_);
    for (int i = 0; i <= gridSize_; ++i) {
        for (int j = 0; j <= gridSize_; ++j) {
            texCoords_[2 * index(i, j)] = static_cast<float>(i) * scaleS / n;
            texCoords_[2 * index(i, j) + 1] = static_cast<float>(j) * scaleT / n;
        }
    }
    // Update does not mirror texture coordinates, so without this copy a fast-memory grid would
    // keep drawing the old ones.
    if (useFastMemory_) copyFloats(texCoords_, fast_.texCoords);
}

void GridSurface::setBumpTexture(const char* path, float scaleS, float scaleT) {
    // Without bump data the coordinate array is empty, so the writes below would fall outside it.
    if (!hasBumpData()) return;
    TextureDesc desc;
    desc.kind = TextureDesc::NormalMap;
    desc.fileName = path;
    bumpTexture_ = textureCache.get(desc);
    const float n = static_cast<float>(gridSize_);
    for (int i = 0; i <= gridSize_; ++i) {
        for (int j = 0; j <= gridSize_; ++j) {
            bumpTexCoords_[2 * index(i, j)] = scaleS * static_cast<float>(i) / n;
            bumpTexCoords_[2 * index(i, j) + 1] = scaleT * static_cast<float>(j) / n;
        }
    }
    if (useFastMemory_) copyFloats(bumpTexCoords_, fast_.bumpTexCoords);
}

void GridSurface::useTextures(Texture* color, Texture* bump) {
    colorTexture_ = color;
    bumpTexture_ = hasBumpData() ? bump : nullptr;
}

void GridSurface::setLightColor(float r, float g, float b) {
    lightColor_[0] = r;
    lightColor_[1] = g;
    lightColor_[2] = b;
}

// Holds only for the matrix given, so a grid that moves needs a new call, followed by an update to
// rebuild the vectors.
void GridSurface::setLightPosition(const Mat4& objectToWorld, const Vec3& worldPoint) {
    Mat4 inverse;
    if (mat4Invert(objectToWorld, inverse)) mat4TransformPoint(inverse, worldPoint, lightPosition_);
}

// The stored eye affects only grids with half vectors.
void GridSurface::setEyePosition(const Mat4& objectToWorld, const Vec3& worldPoint) {
    Mat4 inverse;
    if (mat4Invert(objectToWorld, inverse)) mat4TransformPoint(inverse, worldPoint, eyePosition_);
}
