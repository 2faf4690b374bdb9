#pragma once
// A deformable surface sampled on a square grid of (n+1) × (n+1) vertices, recomputed every
// frame and drawn as n triangle strips. Variants fill the positions and the two tangent
// arrays; the surface derives the normals, the tangent-space light (and half-angle) vectors
// of the bump kinds, mirrors what it draws into fast vertex memory, and draws itself with one
// of the render kinds below (grid_surface_drawing.cpp).
//
// Vertex (i, j), i the row and j the column, both 0..n, is element j + i·(n+1) of every
// per-vertex array: three floats in the position, tangent, normal and tangent-space arrays,
// two in the texture-coordinate arrays.

#include "math/matrix.h"
#include "math/vector.h"

#include <cstdint>
#include <vector>

class Texture;

// The numbers are the kinds' own: 2 is not a kind.
enum class GridRenderKind : std::int32_t {
    ShapeOnly = 0,              // never drawn; geometry for a BlendGrid
    LitTextured = 1,            // litPass
    BumpCombiners = 3,          // diffuseBumpPass, then colorPass multiplied in (one pass
                                // where the combiners can multiply the colour map in)
    BumpSpecularCombiners = 4,  // as 3, then specularBumpPass added
    BumpDot3 = 5,               // dot3Pass, then colorPass multiplied in
};

constexpr bool isBumpKind(GridRenderKind kind) {
    return kind == GridRenderKind::BumpCombiners || kind == GridRenderKind::BumpSpecularCombiners ||
           kind == GridRenderKind::BumpDot3;
}

// The kind a bump-mapped grid gets on this driver: `combinerKind` (3 or 4) with register
// combiners and cube maps, else the dot3 texture environment (5) with the combine modes,
// dot3 and cube maps, else the plain lit kind (1).
GridRenderKind chooseBumpKind(GridRenderKind combinerKind);
// Whether the driver can bump-map a grid at all: cube maps with combiners or with dot3.
bool canBumpMap();
// Whether the driver draws the combiner kinds: register combiners and cube maps.
bool hasBumpCombiners();

// Where a grid's arrays are mirrored in fast vertex memory; all null when it draws from its
// own arrays, and the bump ones null for a grid without bump data.
struct GridFastCopies {
    float* positions = nullptr;
    float* normals = nullptr;
    float* texCoords = nullptr;
    float* bumpTexCoords = nullptr;
    float* lightVectors = nullptr;
    float* halfVectors = nullptr;
};

class GridSurface {
public:
    // Strip indices are 16-bit, so n is at most 255; other sizes are held to 1..255.
    static constexpr int maxGridSize = 255;

    // Kind 3 always gets bump data (see hasBumpData); kinds 4 and 5 only where the driver can
    // draw them, and a kind 4 grid without it becomes kind 1. Kind 5 grids read the
    // normaliser cube map from the texture cache, so they need a current GL context when the
    // driver offers dot3.
    GridSurface(GridRenderKind kind, int n);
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
    // Draws with textures the caller already holds in place of the cache's; the texture
    // coordinates stay as they are. A grid without bump data keeps no bump texture.
    void useTextures(Texture* color, Texture* bump);
    void setLightColor(float r, float g, float b);
    // Store the world point in the grid's object space, through the inverse of the
    // object-to-world matrix (a singular matrix leaves the stored position alone).
    void setLightPosition(const Mat4& objectToWorld, const Vec3& worldPoint);
    void setEyePosition(const Mat4& objectToWorld, const Vec3& worldPoint);

    // One pass of the colour texture under the fixed-function lights: kind 1's whole
    // drawing, and what a translucent copy of any kind draws.
    void litPass();

    GridRenderKind kind() const { return kind_; }
    int gridSize() const { return gridSize_; }
    bool isBumpKind() const { return ::isBumpKind(kind_); }
    bool hasBumpData() const { return !lightVectors_.empty(); }
    bool hasNormalMap() const;
    int vertexCount() const { return (gridSize_ + 1) * (gridSize_ + 1); }
    int index(int i, int j) const { return j + i * (gridSize_ + 1); }

    // The geometry: the variants' hooks fill the positions and tangents, computeNormals the
    // normals; blend grids, owners and the inspector read them.
    std::vector<float> positions;
    std::vector<float> tangentsU;
    std::vector<float> tangentsV;
    std::vector<float> normals;

    // What the passes draw with, for callers that check it.
    const std::vector<float>& texCoords() const { return texCoords_; }
    const std::vector<float>& bumpTexCoords() const { return bumpTexCoords_; }  // bump grids only
    const std::vector<float>& lightVectors() const { return lightVectors_; }    // bump grids only
    const std::vector<float>& halfVectors() const { return halfVectors_; }      // kind 4 only
    // Row i holds the n + 1 pairs (j + i·(n+1), j + (i+1)·(n+1)).
    const std::vector<std::uint16_t>& stripIndices() const { return stripIndices_; }
    bool usesFastMemory() const { return useFastMemory_; }
    const GridFastCopies& fastCopies() const { return fast_; }
    Texture* colorTexture() const { return colorTexture_; }
    Texture* bumpTexture() const { return bumpTexture_; }
    Texture* normalizerTexture() const { return normalizerTexture_; }
    // In the grid's object space.
    const Vec3& lightPosition() const { return lightPosition_; }
    const Vec3& eyePosition() const { return eyePosition_; }
    // r, g, b and an alpha of 0.
    const float* lightColor() const { return lightColor_; }

protected:
    // Owners destroy a grid through its concrete type.
    ~GridSurface() = default;

    // A grid whose surface cannot fold onto itself (a height field over a plane) says so:
    // no two of its fragments can then land on one pixel at the same depth.
    void markAsHeightField() { heightField_ = true; }

    // Element (i, n) := (i, 0) for every row, then (n, j) := (0, j) for every column.
    void seamCopy(std::vector<float>& array) const;
    static void normalizeAll(std::vector<float>& array);

private:
    void allocateFastMemory();
    void computeTangentSpaceVectors();

    // Drawing (grid_surface_drawing.cpp). Each array is read from its fast copy when the
    // grid uses fast memory.
    const float* drawnPositions() const { return useFastMemory_ ? fast_.positions : positions.data(); }
    const float* drawnNormals() const { return useFastMemory_ ? fast_.normals : normals.data(); }
    const float* drawnTexCoords() const { return useFastMemory_ ? fast_.texCoords : texCoords_.data(); }
    const float* drawnBumpTexCoords() const { return useFastMemory_ ? fast_.bumpTexCoords : bumpTexCoords_.data(); }
    const float* drawnLightVectors() const { return useFastMemory_ ? fast_.lightVectors : lightVectors_.data(); }
    const float* drawnHalfVectors() const { return useFastMemory_ ? fast_.halfVectors : halfVectors_.data(); }
    void setVertexArrays();
    void drawStrips();
    void colorPass();
    void dot3Pass();
    void diffuseBumpPass();
    // The diffuse bump pass with the colour map multiplied in: what diffuseBumpPass and a
    // colorPass multiplied onto it leave, in one pass, on a height field, where the driver
    // has the combiners and units for it and the bump pass would draw unblended.
    bool canMultiplyColourInBumpPass(bool fogged) const;
    void diffuseBumpColourPass(bool fogged);
    void specularBumpPass();
    // Units 0 and 1 of the combiner passes: the normal map, and the normaliser cube map
    // looked up by `vectors`; with `withColour`, unit 2 the colour map.
    void bindBumpUnits(const float* vectors, bool withColour = false);
    // The strips through the register combiners set up by the caller, with `vectors` on
    // the normaliser cube map.
    void drawCombinerPass(const float* vectors, bool withColour = false);

    GridRenderKind kind_ = GridRenderKind::LitTextured;
    bool heightField_ = false;
    std::int32_t gridSize_ = 0;

    // Per-vertex drawing data beside the geometry.
    std::vector<float> texCoords_;
    std::vector<float> lightVectors_;
    std::vector<float> halfVectors_;
    std::vector<float> bumpTexCoords_;
    std::vector<std::uint16_t> stripIndices_;
    bool useFastMemory_ = false;
    GridFastCopies fast_;

    // Textures, borrowed from the texture cache (or the caller of useTextures).
    Texture* colorTexture_ = nullptr;
    Texture* bumpTexture_ = nullptr;
    Texture* normalizerTexture_ = nullptr;

    // The light the bump kinds shade with.
    Vec3 lightPosition_;
    Vec3 eyePosition_;
    float lightColor_[4] = {0.7f, 0.7f, 0.7f, 0.0f};
};
