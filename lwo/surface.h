#pragma once
// One material of a LightWave object with its own geometry: colours, blending flags, a
// texture and a scroll velocity per channel, the rest-shape stream and the stream that
// receives morphed positions.

#include "lwo/vertex_stream.h"
#include "math/vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Deformer;
class Mesh;
class Texture;

// Texture channels, each fed by one SURF sub-chunk kind.
enum TextureChannel {
    ColorChannel = 0,         // CTEX
    SpecularChannel = 1,      // STEX, drawn as a sphere-mapped reflection
    LuminosityChannel = 2,    // LTEX
    DiffuseChannel = 3,       // DTEX
    BumpChannel = 4,          // BTEX, never bound
    ReflectionImageChannel = 5,  // RIMG, sphere-mapped
    ReflectionChannel = 6,    // RTEX
    TransparencyChannel = 7,  // TTEX, acts only through the colour texture's alpha
};

enum SurfaceFlag : std::uint32_t {
    HasColorMap = 0x01,
    HasTransparencyMap = 0x02,
    HasSpecularMap = 0x04,
    HasLuminosityMap = 0x08,
    HasDiffuseMap = 0x10,
    HasBumpMap = 0x20,
    HasReflectionImage = 0x40,
    HasReflectionMap = 0x80,
    DoubleSided = 0x100,  // no back-face culling
    Transparent = 0x200,  // source alpha, one minus source alpha; the transparent pass
    AlphaTested = 0x400,  // alpha test against alphaRef
    Additive = 0x800,     // source alpha, one; the additive pass
};

// The flag bit a channel sets when its map has a picture.
std::uint32_t channelFlag(int channel);

// Surfaces made so far by this process. Loading an object makes each named surface once; a
// test counts them to see that a file's size, not its chunk count, sets the work.
extern std::size_t surfacesMade;

class Surface {
public:
    Surface();
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Material, blending and one to four geometry passes at time t (frames).
    void drawSurface(double t);
    // The base stream's triangles with the texture units as currently applied.
    void drawTriangles();
    // Camera-facing quads around every point (particle surfaces).
    void drawPointSprites();
    // Attaches a deformer at the end of the chain.
    void appendDeformer(std::unique_ptr<Deformer> node);

    std::string name;  // its SRFS name
    std::unique_ptr<Deformer> deformers;  // null when the surface is not morphed
    VertexStream base;
    VertexStream deformed;  // only its positions are used
    int pointSprites = 0;
    std::vector<float> spriteCorners;  // 12 floats per point, particle surfaces only
    float pointSize = 0.01f;           // half the edge of a sprite
    Texture* textures[textureChannelCount] = {};  // borrowed from the texture cache
    std::string textureFiles[textureChannelCount];  // the picture each texture was asked for
    Vec3 velocities[textureChannelCount] = {};    // texture scroll per channel (TVEL)
    float diffuse[4] = {1, 1, 1, 1};
    float color[4] = {1, 1, 1, 1};
    float emission[4] = {0, 0, 0, 0};
    float reflectivity = 0;
    float alphaRef = 1.0f;
    std::uint32_t flags = 0;
    Mesh* mesh = nullptr;  // the owner
};
