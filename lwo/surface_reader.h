#pragma once
// Turns one SURF chunk of a LightWave object into its Surface: colours, flags, transparency,
// texture layers of eight kinds with their image-map projections, and the texture requests.

#include "lwo/byte_span.h"
#include "math/vector.h"
#include "texture/texture_desc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class Mesh;
class Surface;
class Texture;

// One texture layer while its SURF chunk is read.
struct TextureMap {
    std::string type;  // "Planar Image Map", "Cylindrical Image Map", "Spherical Image Map"
    std::optional<std::string> image;  // archive path of the picture
    // A layer without TSIZ projects with unit size, one without TFLG along the Z axis.
    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec3 center;
    Vec3 falloff;  // read, not used
    Vec3 velocity;
    std::uint16_t flags = 0;  // bit 0 the X axis, bit 1 the Y axis, neither the Z axis
    float wrapWidth = 1.0f;
    float wrapHeight = 1.0f;
    int wrapModeWidth = 2;  // 2 repeats; anything else clamps
    int wrapModeHeight = 2;
};

// What the SURF chunks of one object share while it loads.
struct SurfaceLoadState {
    // One request record for every texture of the object: the transparency picture's mask
    // name and alpha mode carry over from one request to the next, as the object format's
    // surfaces expect.
    TextureDesc request;
    int particleFlag = 0;     // the polygons held one-point polygons
    float particleSize = 0;   // the x size of the last colour layer's TSIZ of a particle object
    // Surface name to index, the last of equal names winning; filled by the first SURF chunk
    // that finds it empty. Whoever replaces the mesh's surfaces clears it.
    std::unordered_map<std::string, std::size_t> surfaceIndex;
};

// Reads the body of one SURF chunk (after its tag and size) into the mesh's surface of that
// name (surface 0 when no name matches; nothing when the mesh has no surfaces).
void readSurface(ByteSpan body, Mesh& mesh, SurfaceLoadState& state);

// Computes the channel's coordinates for every vertex of the surface's base stream and sets
// the channel's flag when the map has a picture. 0 when the stream has no triangles or the
// projection is unknown.
int makeTexCoords(Surface& surface, const TextureMap& map, int channel);

// LightWave's heading of the direction (x, z), in radians.
float xzToHeading(float x, float z);
// Heading and pitch of the direction (x, y, z), in radians.
void xyzToHeadingPitch(float x, float y, float z, float* heading, float* pitch);

// Where surfaces get their textures: the global texture cache. Tests look at the requests.
using SurfaceTextureSource = Texture* (*)(const TextureDesc& request);
extern SurfaceTextureSource surfaceTextureSource;
