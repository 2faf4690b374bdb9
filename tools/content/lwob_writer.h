#pragma once
// LightWave 5 object files (IFF FORM "LWOB"): points, surface names, polygons and one SURF
// chunk of material sub-chunks per surface. The model below is what the builder means;
// writeLwob turns it into bytes exactly as LightWave lays them out.

#include "tools/content/byte_buffer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Float3 = std::array<float, 3>;

struct LwPolygon {
    std::vector<std::uint16_t> points;   // 1 point makes a particle, 3 or more a face
    int surface = 1;                     // 1-based index into the object's surfaces
    std::vector<LwPolygon> details;      // written after the polygon with a negated surface number
};

// Texture layer kinds, by the sub-chunk that opens them.
enum class LwChannel { Color, Diffuse, Specular, Luminosity, Bump, Reflection, Transparency };

const char* lwChannelTag(LwChannel channel);

enum LwAxis : std::uint16_t { AxisZ = 0, AxisX = 1, AxisY = 2 };

struct LwTextureLayer {
    LwChannel channel = LwChannel::Color;
    std::string projection = "Planar Image Map";
    std::string image;                       // TIMG text as LightWave stores it, e.g. "Images\\brick.jpg"
    std::uint16_t axis = AxisZ;              // TFLG bits (0 = Z, 1 = X, 2 = Y)
    std::uint16_t extraFlags = 0;            // further TFLG bits (world coordinates, negative ...)
    Float3 size{1, 1, 1};
    Float3 center{0, 0, 0};
    std::optional<Float3> falloff;
    std::optional<Float3> velocity;          // TVEL, units per second
    std::optional<float> wrapWidth;          // TFP0
    std::optional<float> wrapHeight;         // TFP1
    std::optional<std::array<std::uint16_t, 2>> wrapModes;  // TWRP: 0 clamp/edge, 1 ..., 2 repeat
};

// The FLAG bits of a surface; in a namespace of their own so that they never meet the
// player's surface flags of the same names.
namespace LwSurfaceFlag {
constexpr std::uint16_t Luminous = 0x1, Outline = 0x2, Smoothing = 0x4, ColorHighlights = 0x8, ColorFilter = 0x10,
                        OpaqueEdge = 0x20, TransparentEdge = 0x40, SharpTerminator = 0x80, DoubleSided = 0x100,
                        AdditiveBlend = 0x200;
}  // namespace LwSurfaceFlag

struct LwSurface {
    std::string name;
    std::array<std::uint8_t, 3> color{200, 200, 200};
    std::uint16_t flags = LwSurfaceFlag::Smoothing;
    std::optional<float> luminosity;
    std::optional<float> diffuse;
    std::optional<float> specular;
    std::optional<float> reflection;
    std::optional<float> transparency;
    std::optional<std::uint16_t> glossiness;   // GLOS, read past by the player
    std::optional<float> smoothingAngle;       // SMAN, read past by the player
    std::string reflectionImage;               // RIMG, used as an archive path exactly as written
    std::vector<LwTextureLayer> layers;
};

struct LwObject {
    std::vector<Float3> points;     // LightWave axes: +y up, +z away from the default camera
    std::vector<LwSurface> surfaces;
    std::vector<LwPolygon> polygons;
    // Chunks LightWave may write that a reader skips (e.g. "CRVS"), placed after POLS.
    std::vector<std::pair<std::string, Bytes>> extraChunks;

    // Appends a point and returns its index.
    std::uint16_t addPoint(Float3 p);
};

Bytes writeLwob(const LwObject& object);

// Counts the builder relies on (and external readers are checked against).
struct LwCounts {
    int faces = 0;          // polygons of three or more points, detail polygons not included
    int triangles = 0;      // after fanning those faces
    int particles = 0;      // one-point polygons
    int details = 0;
    int surfacesUsed = 0;   // surfaces at least one face or particle names
};
LwCounts countPolygons(const LwObject& object);
