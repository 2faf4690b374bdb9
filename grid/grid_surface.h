#pragma once
// A deformable surface sampled on a square grid of (n+1) × (n+1) vertices, recomputed every
// frame and drawn as n triangle strips. Variants fill the positions and the two tangent
// arrays; the surface derives the normals, the tangent-space light (and half-angle) vectors
// of the bump kinds, and draws itself with one of the render kinds below.
//
// Vertex (i, j), i the row and j the column, both 0..n, is element j + i·(n+1) of every
// per-vertex array: three floats in the position, tangent, normal and tangent-space arrays,
// two in the texture-coordinate arrays.

#include "math/matrix.h"
#include "math/vector.h"

#include <SDL2/SDL_opengl.h>

#include <cstdint>
#include <vector>

class Texture;

enum GridRenderKind {
    ShapeOnly = 0,              // never drawn; geometry for a BlendGrid
    LitTextured = 1,            // litPass
    BumpCombiners = 3,          // diffuseBumpPass, then colorPass multiplied in
    BumpSpecularCombiners = 4,  // as 3, then specularBumpPass added
    BumpDot3 = 5,               // dot3Pass, then colorPass multiplied in
};

// The kind a bump-mapped grid gets on this driver: `combinerKind` (3 or 4) with register
// combiners and cube maps, else the dot3 texture environment (5) with the combine modes,
// dot3 and cube maps, else the plain lit kind (1).
int chooseBumpKind(int combinerKind);
// Whether the driver can bump-map a grid at all: cube maps with combiners or with dot3.
bool canBumpMap();

class GridSurface {
public:
    // Strip indices are 16-bit, so n is at most 255; other sizes are held to 1..255.
    static constexpr int maxGridSize = 255;

    // Kind 3 always gets bump data (see hasBumpData); kinds 4 and 5 only where the driver can
    // draw them, and a kind 4 grid without it becomes kind 1. Kind 5 grids read the
    // normaliser cube map from the texture cache, so they need a current GL context when the
    // driver offers dot3.
    GridSurface(int kind, int n);
    GridSurface(const GridSurface&) = delete;
    GridSurface& operator=(const GridSurface&) = delete;

    // normals := normalise(tangentsV × tangentsU) at every vertex.
    virtual void computeNormals();
    // Variant hooks; the base leaves them empty.
    virtual void computePositions(int time);
    virtual void tangentStageA(int time);
    virtual void tangentStageB(int time);
    // Recomputes everything from the hooks; nothing is kept between calls.
    virtual void update(int time);
    // Expects GL_BLEND off. Leaves GL_BLEND on for the bump kinds, GL_LIGHTING on and
    // GL_REGISTER_COMBINERS_NV off. A bump grid whose normal map could not be built (no
    // bump picture, or one that could not be read) draws as the lit kind: the plain surface
    // is what a flat normal map would give.
    virtual void render();

    void setColorTexture(const char* path, float scaleS, float scaleT);
    // Bump grids only; others ignore it.
    void setBumpTexture(const char* path, float scaleS, float scaleT);
    void setLightColor(float r, float g, float b);
    // Store the world point in the grid's object space, through the inverse of the
    // object-to-world matrix (a singular matrix leaves the stored position alone).
    void setLightPosition(const Mat4& objectToWorld, const Vec3& worldPoint);
    void setEyePosition(const Mat4& objectToWorld, const Vec3& worldPoint);

    // One pass of the colour texture under the fixed-function lights: kind 1's whole
    // drawing, and what a translucent copy of any kind draws.
    void litPass();

    bool isBumpKind() const { return kind == BumpCombiners || kind == BumpSpecularCombiners || kind == BumpDot3; }
    bool hasBumpData() const { return !lightVectors.empty(); }
    bool hasNormalMap() const;
    int vertexCount() const { return (gridSize + 1) * (gridSize + 1); }
    int index(int i, int j) const { return j + i * (gridSize + 1); }

    std::int32_t kind = LitTextured;
    std::vector<float> texCoords;
    std::vector<float> lightVectors;   // bump grids only
    std::vector<float> halfVectors;    // kind 4 only
    std::vector<float> bumpTexCoords;  // bump grids only
    // Row i holds the n + 1 pairs (j + i·(n+1), j + (i+1)·(n+1)).
    std::vector<std::uint16_t> stripIndices;
    std::int32_t useFastMemory = 0;
    float* fastPositions = nullptr;
    float* fastNormals = nullptr;
    float* fastTexCoords = nullptr;
    float* fastBumpTexCoords = nullptr;
    float* fastLightVectors = nullptr;
    float* fastHalfVectors = nullptr;
    Texture* colorTexture = nullptr;
    Texture* bumpTexture = nullptr;
    Texture* normalizerTexture = nullptr;
    float colorScaleS = 1.0f, colorScaleT = 1.0f;
    float bumpScaleS = 1.0f, bumpScaleT = 1.0f;
    Vec3 lightPosition;
    Vec3 eyePosition;
    float lightColor[4] = {0.7f, 0.7f, 0.7f, 0.0f};
    std::int32_t gridSize = 0;
    std::vector<float> positions;
    std::vector<float> tangentsU;
    std::vector<float> tangentsV;
    std::vector<float> normals;

protected:
    // Owners destroy a grid through its concrete type.
    ~GridSurface() = default;

    // Element (i, n) := (i, 0) for every row, then (n, j) := (0, j) for every column.
    void seamCopy(std::vector<float>& array) const;
    static void normalizeAll(std::vector<float>& array);

private:
    void allocateFastMemory();
    void computeTangentSpaceVectors();
    const float* drawnPositions() const { return useFastMemory ? fastPositions : positions.data(); }
    const float* drawnNormals() const { return useFastMemory ? fastNormals : normals.data(); }
    const float* drawnTexCoords() const { return useFastMemory ? fastTexCoords : texCoords.data(); }
    const float* drawnBumpTexCoords() const { return useFastMemory ? fastBumpTexCoords : bumpTexCoords.data(); }
    const float* drawnLightVectors() const { return useFastMemory ? fastLightVectors : lightVectors.data(); }
    const float* drawnHalfVectors() const { return useFastMemory ? fastHalfVectors : halfVectors.data(); }

    void setVertexArrays();
    void drawStrips();
    void colorPass();
    void dot3Pass();
    void diffuseBumpPass();
    void specularBumpPass();
    // Units 0 and 1 of the combiner passes: the normal map, and the normaliser cube map
    // looked up by `vectors`.
    void bindBumpUnits(const float* vectors);
    // The strips through the register combiners set up by the caller, with `vectors` on
    // the normaliser cube map.
    void drawCombinerPass(const float* vectors);
};
