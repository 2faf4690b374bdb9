// The LightWave objects of the show, modelled in code at the scale of the scene that
// loads them. Coordinates are LightWave's: +y up, +z away from a camera at the default
// heading; faces are listed clockwise seen from the side they face, as LightWave does.

#include "tools/content/palette.h"
#include "tools/content/production.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

using namespace palette;

constexpr float kTau = 6.2831853f;

Float3 sub(Float3 a, Float3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Float3 cross(Float3 a, Float3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(Float3 a, Float3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Adds a face, putting its points in the order that makes it face along `towards`
// (the normal (p1 - p0) x (p2 - p0) in LightWave coordinates points out of the front).
void addFace(LwObject& o, std::vector<std::uint16_t> points, int surface, Float3 towards) {
    Float3 n{0, 0, 0};
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        Float3 c = cross(sub(o.points[points[i]], o.points[points[0]]), sub(o.points[points[i + 1]], o.points[points[0]]));
        n = {n[0] + c[0], n[1] + c[1], n[2] + c[2]};
    }
    if (dot(n, towards) < 0) std::reverse(points.begin() + 1, points.end());
    o.polygons.push_back({std::move(points), surface, {}});
}

Float3 centroid(const LwObject& o, const std::vector<std::uint16_t>& points) {
    Float3 c{0, 0, 0};
    for (auto i : points)
        for (int k = 0; k < 3; ++k) c[k] += o.points[i][k] / points.size();
    return c;
}

// A (u, v) grid of points from a parametric surface, closed in u and/or v; faces point
// away from `inside` (or towards it when `inward`).
void addSheet(LwObject& o, int nu, int nv, bool closeU, bool closeV, int surface,
              const std::function<Float3(float u, float v)>& at, const std::function<Float3(float u, float v)>& outward) {
    const int cu = closeU ? nu : nu + 1, cv = closeV ? nv : nv + 1;
    std::vector<std::uint16_t> index(static_cast<std::size_t>(cu) * cv);
    for (int j = 0; j < cv; ++j)
        for (int i = 0; i < cu; ++i) index[j * cu + i] = o.addPoint(at(static_cast<float>(i) / nu, static_cast<float>(j) / nv));
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            auto id = [&](int a, int b) { return index[(b % cv) * cu + (a % cu)]; };
            std::vector<std::uint16_t> quad{id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
            addFace(o, quad, surface, outward((i + 0.5f) / nu, (j + 0.5f) / nv));
        }
}

void addBox(LwObject& o, Float3 lo, Float3 hi, int surface, bool inward) {
    const Float3 c{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    std::uint16_t p[8];
    for (int k = 0; k < 8; ++k) p[k] = o.addPoint({k & 4 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 1 ? hi[2] : lo[2]});
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        std::vector<std::uint16_t> q{p[f[0]], p[f[1]], p[f[2]], p[f[3]]};
        Float3 out = sub(centroid(o, q), c);
        if (inward) out = {-out[0], -out[1], -out[2]};
        addFace(o, q, surface, out);
    }
}

// A closed cylinder around the y axis with capped ends (the caps are n-gons).
void addCylinder(LwObject& o, float radius, float y0, float y1, int sides, int wallSurface, int capSurface) {
    addSheet(o, sides, 1, true, false, wallSurface,
             [&](float u, float v) { return Float3{radius * std::cos(u * kTau), y0 + (y1 - y0) * v, radius * std::sin(u * kTau)}; },
             [&](float u, float) { return Float3{std::cos(u * kTau), 0, std::sin(u * kTau)}; });
    std::vector<std::uint16_t> bottom, top;
    for (int i = 0; i < sides; ++i) {
        float a = kTau * i / sides;
        bottom.push_back(o.addPoint({radius * std::cos(a), y0, radius * std::sin(a)}));
        top.push_back(o.addPoint({radius * std::cos(a), y1, radius * std::sin(a)}));
    }
    addFace(o, bottom, capSurface, {0, -1, 0});
    addFace(o, top, capSurface, {0, 1, 0});
}

void addSphere(LwObject& o, Float3 centre, float radius, int segments, int rings, int surface) {
    auto at = [&](float u, float v) {
        float lat = (v - 0.5f) * kTau / 2, lon = u * kTau;
        return Float3{centre[0] + radius * std::cos(lat) * std::cos(lon), centre[1] + radius * std::sin(lat),
                      centre[2] + radius * std::cos(lat) * std::sin(lon)};
    };
    // Poles as single points, so the faces around them are triangles.
    std::uint16_t south = o.addPoint({centre[0], centre[1] - radius, centre[2]});
    std::uint16_t north = o.addPoint({centre[0], centre[1] + radius, centre[2]});
    std::vector<std::uint16_t> grid;
    for (int j = 1; j < rings; ++j)
        for (int i = 0; i < segments; ++i) grid.push_back(o.addPoint(at(static_cast<float>(i) / segments, static_cast<float>(j) / rings)));
    auto id = [&](int i, int j) { return grid[(j - 1) * segments + (i % segments)]; };
    auto outward = [&](const std::vector<std::uint16_t>& f) { return sub(centroid(o, f), centre); };
    for (int i = 0; i < segments; ++i) {
        std::vector<std::uint16_t> s{south, id(i, 1), id(i + 1, 1)}, n{north, id(i, rings - 1), id(i + 1, rings - 1)};
        addFace(o, s, surface, outward(s));
        addFace(o, n, surface, outward(n));
        for (int j = 1; j + 1 < rings; ++j) {
            std::vector<std::uint16_t> q{id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
            addFace(o, q, surface, outward(q));
        }
    }
}

void addTorus(LwObject& o, float major, float minor, int nu, int nv, int surface) {
    addSheet(o, nu, nv, true, true, surface,
             [&](float u, float v) {
                 float a = u * kTau, b = v * kTau, r = major + minor * std::cos(b);
                 return Float3{r * std::cos(a), minor * std::sin(b), r * std::sin(a)};
             },
             [&](float u, float v) {
                 float a = u * kTau, b = v * kTau;
                 return Float3{std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
             });
}

// A flat ring (or disc when inner is 0) in the plane y, facing up or down.
void addRing(LwObject& o, float inner, float outer, float y, int segments, int surface, bool up) {
    addSheet(o, segments, 1, true, false, surface,
             [&](float u, float v) {
                 float r = inner + (outer - inner) * v;
                 return Float3{r * std::cos(u * kTau), y, r * std::sin(u * kTau)};
             },
             [&](float, float) { return Float3{0, up ? 1.0f : -1.0f, 0}; });
}

LwTextureLayer layer(LwChannel channel, const std::string& projection, const std::string& image, std::uint16_t axis,
                     Float3 size, Float3 center = {0, 0, 0}) {
    LwTextureLayer l;
    l.channel = channel;
    l.projection = projection;
    l.image = image;
    l.axis = axis;
    l.size = size;
    l.center = center;
    l.falloff = Float3{0, 0, 0};
    l.velocity = Float3{0, 0, 0};
    return l;
}

const std::string kPlanar = "Planar Image Map", kCylindrical = "Cylindrical Image Map", kSpherical = "Spherical Image Map";

LwSurface surface(const std::string& name, std::uint32_t rgb, float diffuse = 0.8f, float specular = 0.2f) {
    LwSurface s;
    s.name = name;
    s.color = bytes(rgb);
    s.diffuse = diffuse;
    s.specular = specular;
    s.glossiness = 64;
    s.smoothingAngle = 1.5625f;
    return s;
}

// ------------------------------------------------------------------ the opening (unit scale 3)

LwObject pillar() {
    LwObject o;
    LwSurface stone = surface("PillarStone", kCream);
    // Cylindrical map around the pillar's own Y axis, wrapped twice round.
    LwTextureLayer marble = layer(LwChannel::Color, kCylindrical, "Images\\30-09-97.jpg", AxisY, {4, 40, 4});
    marble.wrapWidth = 2.0f;
    marble.wrapHeight = 3.0f;  // LightWave keeps it; a cylinder ignores the height wrap
    stone.layers.push_back(marble);
    LwSurface cap = surface("PillarCap", kAmber, 0.9f, 0.6f);
    cap.luminosity = 0.3f;
    o.surfaces = {stone, cap};
    addCylinder(o, 1.5f, -20, 20, 16, 1, 2);
    return o;
}

LwObject floorDisc() {
    LwObject o;
    LwSurface tiles = surface("FloorMosaic", kCream, 0.7f, 0.4f);
    tiles.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\mosaic.tga", AxisY, {24, 24, 24}));
    tiles.reflection = 0.3f;
    tiles.reflectionImage = "textures/chrome.jpg";
    o.surfaces = {tiles};
    addRing(o, 0, 60, -20, 48, 1, true);
    return o;
}

LwObject sunDisc() {
    LwObject o;
    // A luminosity map without a colour map makes the surface additive: only light is added.
    LwSurface glow = surface("SunGlow", kAmber, 0.0f, 0.0f);
    glow.luminosity = 1.0f;
    glow.flags |= LwSurfaceFlag::DoubleSided;
    glow.layers.push_back(layer(LwChannel::Luminosity, kPlanar, "Images\\spark.jpg", AxisZ, {80, 80, 80}));
    o.surfaces = {glow};
    std::vector<std::uint16_t> quad{o.addPoint({-40, 40, 0}), o.addPoint({40, 40, 0}), o.addPoint({40, -40, 0}),
                                    o.addPoint({-40, -40, 0})};
    addFace(o, quad, 1, {0, 0, -1});
    return o;
}

// ------------------------------------------------------------------ captions (unit scale 1)

LwObject captionPlate(const std::string& surfaceName, const std::string& image, float width) {
    LwObject o;
    LwSurface s = surface(surfaceName, kCream, 0.0f, 0.0f);
    s.flags |= LwSurfaceFlag::AdditiveBlend | LwSurfaceFlag::DoubleSided;
    s.luminosity = 1.0f;
    LwTextureLayer text = layer(LwChannel::Color, kPlanar, image, AxisZ, {width, width / 4, 1});
    text.wrapModes = std::array<std::uint16_t, 2>{0, 0};  // no repeat past the plate's edges
    s.layers.push_back(text);
    o.surfaces = {s};
    float hw = width / 2, hh = width / 8;
    std::vector<std::uint16_t> quad{o.addPoint({-hw, hh, 0}), o.addPoint({hw, hh, 0}), o.addPoint({hw, -hh, 0}),
                                    o.addPoint({-hw, -hh, 0})};
    addFace(o, quad, 1, {0, 0, -1});
    return o;
}

// ------------------------------------------------------------------ the hall (unit scale 1)

LwObject gem() {
    LwObject o;
    LwSurface facets = surface("GemFacets", kIce, 0.6f, 0.9f);
    facets.flags = LwSurfaceFlag::ColorHighlights;  // faceted: smoothing off in LightWave, the player smooths anyway
    facets.layers.push_back(layer(LwChannel::Color, kSpherical, "Images\\crystal.jpg", AxisY, {2, 2, 2}));
    LwTextureLayer shine = layer(LwChannel::Specular, kPlanar, "Images\\chrome.jpg", AxisZ, {2, 2, 2});
    facets.layers.push_back(shine);
    o.surfaces = {facets};
    std::uint16_t top = o.addPoint({0, 1.6f, 0}), bottom = o.addPoint({0, -1.6f, 0});
    std::vector<std::uint16_t> girdle;
    for (int i = 0; i < 8; ++i) girdle.push_back(o.addPoint({std::cos(kTau * i / 8), 0, std::sin(kTau * i / 8)}));
    for (int i = 0; i < 8; ++i) {
        std::vector<std::uint16_t> up{top, girdle[i], girdle[(i + 1) % 8]}, down{bottom, girdle[i], girdle[(i + 1) % 8]};
        addFace(o, up, 1, centroid(o, up));
        addFace(o, down, 1, centroid(o, down));
    }
    return o;
}

LwObject archRing() {
    LwObject o;
    LwSurface band = surface("ArchBand", kRose, 0.8f, 0.5f);
    band.flags |= LwSurfaceFlag::DoubleSided;
    // Cylindrical map about X on a ring lying in the y-z plane; the stripes run round it.
    LwTextureLayer stripes = layer(LwChannel::Color, kCylindrical, "Images\\stripes.png", AxisX, {1, 1, 1});
    stripes.wrapWidth = 6.0f;
    band.layers.push_back(stripes);
    o.surfaces = {band};
    // The map's heading jumps by a whole turn where the ring crosses +z (y = 0), so the ring
    // is open there with two columns of points: one exactly on the crossing, which takes the
    // end of the turn, and one a hair past it, which takes the start. Shared points would
    // squeeze all six wraps of the stripes into the one column of faces that spans the jump.
    constexpr int segments = 48, sides = 6;
    constexpr float pastTheJump = 2e-6f;
    std::vector<std::uint16_t> index;
    for (int i = 0; i <= segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const float a = i == 0 ? pastTheJump : kTau * i / segments, b = kTau * j / sides;
            const float r = 5 + 0.3f * std::cos(b);
            index.push_back(o.addPoint({0.3f * std::sin(b), i == segments ? 0.0f : r * std::sin(a), r * std::cos(a)}));
        }
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            auto id = [&](int u, int v) { return index[static_cast<std::size_t>(u * sides + v % sides)]; };
            std::vector<std::uint16_t> q{id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
            const float a = kTau * (i + 0.5f) / segments, b = kTau * (j + 0.5f) / sides;
            addFace(o, q, 1, {std::sin(b), std::cos(b) * std::sin(a), std::cos(b) * std::cos(a)});
        }
    return o;
}

LwObject hallFloor() {
    LwObject o;
    LwSurface tiles = surface("HallTiles", kCream, 0.8f, 0.3f);
    LwTextureLayer t = layer(LwChannel::Color, kPlanar, "Images\\wall_tiles.tga", AxisY, {4, 4, 2});
    t.velocity = Float3{0, 0, 0.5f};  // the floor drifts slowly under the gem
    tiles.layers.push_back(t);
    tiles.layers.push_back(layer(LwChannel::Bump, kPlanar, "Images\\ripple.jpg", AxisY, {4, 4, 4}));
    o.surfaces = {tiles};
    // Faces a unit across, so the gem's light and the searching spot (worked out at the
    // points) fall on the floor as pools instead of washing it evenly.
    constexpr int cells = 36;
    addSheet(o, cells, cells, false, false, 1,
             [](float u, float v) { return Float3{-18 + 36 * u, -2.5f, -18 + 36 * v}; },
             [](float, float) { return Float3{0, 1, 0}; });
    // One floor tile, at the middle, carries a detail polygon (a painted mark LightWave
    // keeps with it).
    LwPolygon& host = o.polygons[cells / 2 * cells + cells / 2];
    LwPolygon mark;
    mark.surface = 1;
    for (float dx : {-0.5f, 0.5f}) mark.points.push_back(o.addPoint({dx, -2.49f, 0}));
    mark.points.push_back(o.addPoint({0, -2.49f, 0.8f}));
    host.details.push_back(mark);
    return o;
}

LwObject glassScreen() {
    LwObject o;
    // A transparent pane; its transparency map cuts holes (alpha-tested, since the surface
    // is also uniformly transparent).
    LwSurface pane = surface("GrillePane", kTeal, 0.8f, 0.6f);
    pane.transparency = 0.3f;
    pane.flags |= LwSurfaceFlag::DoubleSided;
    pane.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\glass.tga", AxisZ, {6, 4, 1}));
    pane.layers.push_back(layer(LwChannel::Transparency, kPlanar, "Images\\grille.tga", AxisZ, {6, 4, 1}));
    o.surfaces = {pane};
    std::vector<std::uint16_t> quad{o.addPoint({-3, 2, 0}), o.addPoint({3, 2, 0}), o.addPoint({3, -2, 0}),
                                    o.addPoint({-3, -2, 0})};
    addFace(o, quad, 1, {0, 0, -1});
    return o;
}

// ------------------------------------------------------------------ twin scene (unit scale 100)

// A (2, 3) torus knot round the origin: the centre line at u in 0..1.
Float3 knotCentre(float u) {
    float t = u * kTau, r = 240 + 90 * std::cos(3 * t);
    return Float3{r * std::cos(2 * t), 90 * std::sin(3 * t), r * std::sin(2 * t)};
}

constexpr int kKnotRings = 120, kKnotSides = 10;

// Ring i of a tube of `radius` round the knot's centre line, kKnotSides points.
std::vector<Float3> knotRing(int i, float radius) {
    float u = static_cast<float>(i) / kKnotRings;
    Float3 c = knotCentre(u), next = knotCentre(u + 0.001f);
    Float3 tangent = sub(next, c);
    Float3 side = cross(tangent, Float3{0, 1, 0});
    float len = std::sqrt(dot(side, side));
    side = {side[0] / len, side[1] / len, side[2] / len};
    Float3 up = cross(side, tangent);
    float ul = std::sqrt(dot(up, up));
    up = {up[0] / ul, up[1] / ul, up[2] / ul};
    std::vector<Float3> ring;
    for (int j = 0; j < kKnotSides; ++j) {
        float a = kTau * j / kKnotSides;
        ring.push_back({c[0] + radius * (std::cos(a) * side[0] + std::sin(a) * up[0]),
                        c[1] + radius * (std::cos(a) * side[1] + std::sin(a) * up[1]),
                        c[2] + radius * (std::cos(a) * side[2] + std::sin(a) * up[2])});
    }
    return ring;
}

// Every fourth segment of the knot carries a glowing band.
bool knotBandAt(int segment) { return segment % 4 == 0; }

// The solid tube: polished chrome, with darker seams under the glowing bands. It writes
// depth, so its loops hide each other; the bands are a separate, additive object.
LwObject tubeKnot() {
    LwObject o;
    LwSurface chrome = surface("KnotChrome", kIce, 0.6f, 0.9f);
    chrome.luminosity = 0.15f;
    chrome.reflection = 0.6f;
    chrome.reflectionImage = "textures/chrome.jpg";
    LwSurface seams = surface("KnotSeams", kViolet, 0.7f, 0.6f);
    o.surfaces = {chrome, seams};
    std::vector<std::uint16_t> index;
    for (int i = 0; i < kKnotRings; ++i)
        for (const Float3& p : knotRing(i, 38)) index.push_back(o.addPoint(p));
    for (int i = 0; i < kKnotRings; ++i)
        for (int j = 0; j < kKnotSides; ++j) {
            auto id = [&](int a, int b) { return index[(a % kKnotRings) * kKnotSides + (b % kKnotSides)]; };
            std::vector<std::uint16_t> q{id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
            Float3 mid = knotCentre((i + 0.5f) / kKnotRings);
            addFace(o, q, knotBandAt(i) ? 2 : 1, sub(centroid(o, q), mid));
        }
    return o;
}

// Glowing rings round the tube's seams, a little wider than the tube.
LwObject knotBands() {
    LwObject o;
    LwSurface bands = surface("KnotBands", kTeal, 0.3f, 0.2f);
    // Luminosity from a grey run-length TGA in cylindrical mapping along Z; no colour map,
    // so the bands glow additively.
    LwTextureLayer glow = layer(LwChannel::Luminosity, kCylindrical, "Images\\glowbands.tga", AxisZ, {200, 200, 300});
    glow.velocity = Float3{0, 0, 120};
    bands.layers.push_back(glow);
    o.surfaces = {bands};
    for (int i = 0; i < kKnotRings; ++i) {
        if (!knotBandAt(i)) continue;
        std::vector<std::uint16_t> a, b;
        for (const Float3& p : knotRing(i, 43)) a.push_back(o.addPoint(p));
        for (const Float3& p : knotRing(i + 1, 43)) b.push_back(o.addPoint(p));
        Float3 mid = knotCentre((i + 0.5f) / kKnotRings);
        for (int j = 0; j < kKnotSides; ++j) {
            std::vector<std::uint16_t> q{a[j], b[j], b[(j + 1) % kKnotSides], a[(j + 1) % kKnotSides]};
            addFace(o, q, 1, sub(centroid(o, q), mid));
        }
    }
    return o;
}

LwObject room() {
    LwObject o;
    LwSurface walls = surface("RoomWalls", kCream, 0.9f, 0.1f);
    walls.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\wall_tiles.tga", AxisX, {800, 400, 800}));
    LwSurface floor = surface("RoomFloor", kCream, 0.3f, 0.3f);
    floor.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\mosaic_rle.tga", AxisY, {600, 600, 600}));
    floor.layers.push_back(layer(LwChannel::Diffuse, kPlanar, "Images\\detail.jpg", AxisY, {300, 300, 300}));
    LwSurface ends = surface("RoomEnds", kCream, 0.9f, 0.1f);
    ends.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\wall_tiles.tga", AxisZ, {800, 400, 800}));
    LwSurface ceiling = surface("RoomCeiling", kIndigo, 0.7f, 0.0f);
    ceiling.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\panel.jpg", AxisY, {500, 500, 500}));
    o.surfaces = {walls, floor, ends, ceiling};
    // Inward faces: side walls, floor, end walls, ceiling, each its own surface. Each face
    // is a grid of tiles about 400 units wide, so the lamps' light (worked out at the
    // corners of every polygon) pools on the floor and falls off along the walls.
    const float X = 2000, Y0 = -600, Y1 = 1000, Z = 2000;
    auto quad = [&](Float3 a, Float3 b, Float3 c, Float3 d, int s, Float3 inward) {
        const auto tiles = [](Float3 p, Float3 q) {
            const Float3 e = sub(q, p);
            return std::max(1, static_cast<int>(std::lround(std::sqrt(dot(e, e)) / 400)));
        };
        const int nu = tiles(a, b), nv = tiles(b, c);
        const auto lerp = [](Float3 p, Float3 q, float t) {
            return Float3{p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t};
        };
        std::vector<std::uint16_t> grid;
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i) {
                const float u = static_cast<float>(i) / nu, v = static_cast<float>(j) / nv;
                grid.push_back(o.addPoint(lerp(lerp(a, b, u), lerp(d, c, u), v)));
            }
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                const auto id = [&](int x, int y) { return grid[static_cast<std::size_t>(y * (nu + 1) + x)]; };
                addFace(o, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}, s, inward);
            }
    };
    quad({-X, Y0, -Z}, {-X, Y1, -Z}, {-X, Y1, Z}, {-X, Y0, Z}, 1, {1, 0, 0});
    quad({X, Y0, -Z}, {X, Y1, -Z}, {X, Y1, Z}, {X, Y0, Z}, 1, {-1, 0, 0});
    quad({-X, Y0, -Z}, {X, Y0, -Z}, {X, Y0, Z}, {-X, Y0, Z}, 2, {0, 1, 0});
    quad({-X, Y0, -Z}, {X, Y0, -Z}, {X, Y1, -Z}, {-X, Y1, -Z}, 3, {0, 0, 1});
    quad({-X, Y0, Z}, {X, Y0, Z}, {X, Y1, Z}, {-X, Y1, Z}, 3, {0, 0, -1});
    quad({-X, Y1, -Z}, {X, Y1, -Z}, {X, Y1, Z}, {-X, Y1, Z}, 4, {0, -1, 0});
    o.extraChunks.push_back({"CRVS", {}});  // an empty curve list, as LightWave writes it
    return o;
}

LwObject lampPanels() {
    LwObject o;
    LwSurface lamp = surface("LampGlow", kAmber, 0.2f, 0.0f);
    lamp.luminosity = 1.0f;
    lamp.flags |= LwSurfaceFlag::AdditiveBlend | LwSurfaceFlag::DoubleSided;
    lamp.transparency = 0.2f;  // additive wins over transparent
    lamp.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\spark.jpg", AxisY, {300, 300, 300}));
    o.surfaces = {lamp};
    for (int i = 0; i < 4; ++i) {
        float x = (i % 2 ? 1 : -1) * 1000.0f, z = (i / 2 ? 1 : -1) * 1000.0f;
        std::vector<std::uint16_t> f{o.addPoint({x - 150, 990, z - 150}), o.addPoint({x + 150, 990, z - 150}),
                                     o.addPoint({x + 150, 990, z + 150}), o.addPoint({x - 150, 990, z + 150})};
        addFace(o, f, 1, {0, -1, 0});
    }
    return o;
}

// ------------------------------------------------------------------ blob backdrop (unit scale 45)

LwObject starShell() {
    LwObject o;
    // One-point polygons: a particle object. TSIZ of the colour map is the sprite size.
    LwSurface star = surface("Stars", kIce, 1.0f, 0.0f);
    star.luminosity = 1.0f;
    LwTextureLayer sprite = layer(LwChannel::Color, kPlanar, "Images\\spark.jpg", AxisZ, {14, 14, 14});
    star.layers.push_back(sprite);
    o.surfaces = {star};
    for (int i = 0; i < 600; ++i) {
        float u = hashUnit(9000 + i * 3), v = hashUnit(9001 + i * 3), w = hashUnit(9002 + i * 3);
        float lon = u * kTau, lat = std::asin(2 * v - 1), r = 1500 + 700 * w;
        std::uint16_t p = o.addPoint({r * std::cos(lat) * std::cos(lon), r * std::sin(lat), r * std::cos(lat) * std::sin(lon)});
        o.polygons.push_back({{p}, 1, {}});
    }
    return o;
}

LwObject blobStage() {
    LwObject o;
    LwSurface stage = surface("StageRings", kViolet, 0.8f, 0.5f);
    stage.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\bloby_srodek2.jpg", AxisY, {400, 400, 400}));
    stage.layers.push_back(layer(LwChannel::Bump, kPlanar, "Images\\ripple.jpg", AxisY, {200, 200, 200}));
    LwTextureLayer sheen = layer(LwChannel::Reflection, kSpherical, "Images\\bloby.jpg", AxisY, {800, 800, 800});
    stage.layers.push_back(sheen);
    LwSurface rim = surface("StageRim", kAmber, 0.5f, 0.2f);
    rim.luminosity = 0.6f;
    o.surfaces = {stage, rim};
    // Solid to the middle, the blob hangs over it; in rings of faces, so the lights' shading
    // (worked out at the points) has points to fall on.
    for (int r = 0; r < 420; r += 105) addRing(o, static_cast<float>(r), r + 105.0f, -140, 48, 1, true);
    addRing(o, 420, 440, -140, 48, 2, true);
    return o;
}

// ------------------------------------------------------------------ scene ten (unit scale 1)

// The two shapes of the morphing sheet: the same grid of points (so equal vertex counts,
// surface by surface), gentle waves in one, a tall ripple in the other. The grid is fine at
// the middle, where the ripple's peak stands (cells a fifth of a unit across), and widens
// towards the edges, which lie in the fog.
LwObject waveSheet(bool tall) {
    LwObject o;
    LwSurface sheet = surface("WaveSheet", kCream, 0.8f, 0.6f);
    sheet.flags |= LwSurfaceFlag::DoubleSided;
    LwTextureLayer stripes = layer(LwChannel::Color, kPlanar, "Images\\stripes.png", AxisX, {1, 1, 6});
    stripes.velocity = Float3{0, 0, 1.0f};
    stripes.wrapModes = std::array<std::uint16_t, 2>{2, 0};
    sheet.layers.push_back(stripes);
    LwSurface edge = surface("WaveEdge", kRose, 0.6f, 0.2f);
    edge.luminosity = 0.5f;
    o.surfaces = {sheet, edge};
    auto height = [tall](float x, float z) {
        float r = std::sqrt(x * x + z * z);
        return tall ? 2.2f * std::cos(r * 0.9f) * std::exp(-r * 0.12f) : 0.4f * std::sin(x * 0.8f) * std::cos(z * 0.6f);
    };
    constexpr int cells = 56;
    constexpr float halfX = 28, halfZ = 24;
    auto spread = [](float u) {  // 0..1 to -1..1, dense in the middle
        const float c = 2 * u - 1;
        return std::copysign(std::pow(std::fabs(c), 1.35f), c);
    };
    addSheet(o, cells, cells, false, false, 1,
             [&](float u, float v) {
                 float x = halfX * spread(u), z = halfZ * spread(v);
                 return Float3{x, height(x, z) - 2, z};
             },
             [](float, float) { return Float3{0, 1, 0}; });
    // A skirt along the near edge on its own surface.
    std::vector<std::uint16_t> skirt;
    for (int i = 0; i <= cells; ++i) {
        float x = halfX * spread(static_cast<float>(i) / cells);
        skirt.push_back(o.addPoint({x, height(x, -halfZ) - 2, -halfZ}));
        skirt.push_back(o.addPoint({x, -4, -halfZ}));
    }
    for (int i = 0; i < cells; ++i) {
        std::vector<std::uint16_t> q{skirt[2 * i], skirt[2 * i + 2], skirt[2 * i + 3], skirt[2 * i + 1]};
        addFace(o, q, 2, {0, 0, -1});
    }
    return o;
}

LwObject planet() {
    LwObject o;
    LwSurface body = surface("PlanetBody", kAmber, 0.9f, 0.1f);
    body.layers.push_back(layer(LwChannel::Color, kSpherical, "Images\\planet.jpg", AxisY, {6, 6, 6}));
    o.surfaces = {body};
    addSphere(o, {0, 0, 0}, 3, 24, 12, 1);
    return o;
}

LwObject planetRing() {
    LwObject o;
    // Lit by itself as much as by the scene, so it reads against the sky on either side of
    // the planet; half see-through, so the planet shows through it.
    LwSurface band = surface("RingBand", kCream, 0.7f, 0.3f);
    band.luminosity = 0.55f;
    band.transparency = 0.35f;
    band.flags |= LwSurfaceFlag::DoubleSided;
    // Cylindrical map about Z: the planet's bands wrap once round the ring in the x-y plane.
    band.layers.push_back(layer(LwChannel::Color, kCylindrical, "Images\\planet.jpg", AxisZ, {10, 10, 1}));
    o.surfaces = {band};
    // The map's heading jumps by a whole turn at (-r, 0), so the ring is open there, as the
    // hall's rings are: the first column of points stands exactly on the jump, the last a
    // hair short of it.
    constexpr int segments = 64, bands = 2;
    std::vector<std::uint16_t> index;
    for (int i = 0; i <= segments; ++i)
        for (int j = 0; j <= bands; ++j) {
            const float r = 4.0f + 3.2f * j / bands, a = kTau * (0.5f + static_cast<float>(i) / segments);
            index.push_back(o.addPoint(i == 0          ? Float3{-r, 0, 0}
                                       : i == segments ? Float3{-r, r * 2e-6f, 0}
                                                       : Float3{r * std::cos(a), r * std::sin(a), 0}));
        }
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < bands; ++j) {
            auto id = [&](int u, int v) { return index[static_cast<std::size_t>(u * (bands + 1) + v)]; };
            addFace(o, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}, 1, {0, 0, -1});
        }
    return o;
}

// ------------------------------------------------------------------ the tunnel (unit scale 1.2)

LwObject tunnel() {
    LwObject o;
    LwSurface lining = surface("TunnelLining", kViolet, 0.8f, 0.4f);
    LwTextureLayer panels = layer(LwChannel::Color, kCylindrical, "Images\\panel.jpg", AxisZ, {8, 8, 10});
    panels.wrapWidth = 4.0f;
    panels.velocity = Float3{0, 0, -6};
    lining.layers.push_back(panels);
    LwSurface ribs = surface("TunnelRibs", kTeal, 0.4f, 0.2f);
    ribs.luminosity = 0.8f;
    LwTextureLayer pulse = layer(LwChannel::Luminosity, kPlanar, "Images\\glowbands.tga", AxisX, {10, 10, 10});
    pulse.velocity = Float3{0, 0, -6};
    ribs.layers.push_back(pulse);
    ribs.layers.push_back(layer(LwChannel::Color, kPlanar, "Images\\mosaic.tga", AxisX, {10, 10, 10}));
    o.surfaces = {lining, ribs};
    // Seen from inside: faces point at the axis. Every sixth band of faces is a glowing rib.
    const int rings = 26, sides = 16;
    std::vector<std::uint16_t> index;
    for (int j = 0; j <= rings; ++j)
        for (int i = 0; i < sides; ++i) {
            float a = kTau * i / sides, r = (j % 6 == 0) ? 3.6f : 4.0f;
            index.push_back(o.addPoint({r * std::cos(a), r * std::sin(a), -12 + 78.0f * j / rings}));
        }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < sides; ++i) {
            auto id = [&](int a, int b) { return index[b * sides + (a % sides)]; };
            std::vector<std::uint16_t> q{id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
            Float3 c = centroid(o, q);
            addFace(o, q, j % 6 == 0 ? 2 : 1, {-c[0], -c[1], 0});
        }
    return o;
}

LwObject satellite() {
    LwObject o;
    LwSurface shell = surface("SatelliteShell", kRose, 0.8f, 0.7f);
    LwTextureLayer bands = layer(LwChannel::Color, kSpherical, "Images\\planet.jpg", AxisX, {1, 1, 1});
    bands.wrapWidth = 2.0f;
    bands.wrapHeight = 2.0f;
    shell.layers.push_back(bands);
    LwSurface fins = surface("SatelliteFins", kCream, 0.7f, 0.3f);
    fins.flags |= LwSurfaceFlag::DoubleSided;
    fins.layers.push_back(layer(LwChannel::Color, kSpherical, "Images\\crystal.jpg", AxisZ, {1, 1, 1}));
    // A transparency map alone: the fins are blended through the grille's holes.
    fins.layers.push_back(layer(LwChannel::Transparency, kPlanar, "Images\\grille.tga", AxisY, {1, 1, 1}));
    o.surfaces = {shell, fins};
    addSphere(o, {0, 0, 0}, 0.5f, 12, 8, 1);
    for (int k = 0; k < 2; ++k) {
        float s = k ? 1.0f : -1.0f;
        std::vector<std::uint16_t> fin{o.addPoint({s * 0.5f, 0, -0.3f}), o.addPoint({s * 1.6f, 0.1f, 0}),
                                       o.addPoint({s * 0.5f, 0, 0.3f})};
        addFace(o, fin, 2, {0, 1, 0});
    }
    return o;
}

LwObject hub() {
    LwObject o;
    LwSurface core = surface("HubCore", kAmber, 0.6f, 0.8f);
    core.reflectionImage = "textures/bloby.jpg";
    core.reflection = 0.5f;
    o.surfaces = {core};
    addSphere(o, {0, 0, 0}, 0.8f, 16, 10, 1);
    addTorus(o, 1.4f, 0.12f, 24, 6, 1);
    return o;
}

// ------------------------------------------------------------------ scene nine (unit scale 2.5)

LwObject shard() {
    LwObject o;
    LwSurface glass = surface("ShardGlass", kTeal, 0.7f, 0.9f);
    glass.transparency = 0.35f;
    glass.layers.push_back(layer(LwChannel::Color, kSpherical, "Images\\crystal.jpg", AxisX, {3, 3, 3}));
    LwSurface core = surface("ShardCore", kRose, 0.6f, 0.6f);
    core.luminosity = 0.4f;
    core.layers.push_back(layer(LwChannel::Color, kSpherical, "Images\\30-09-97.jpg", AxisZ, {3, 3, 3}));
    o.surfaces = {glass, core};
    // A long hexagonal crystal: a prism with pointed ends (a hexagon n-gon at the base).
    std::uint16_t tip = o.addPoint({0, 5, 0});
    std::vector<std::uint16_t> top, bottom;
    for (int i = 0; i < 6; ++i) {
        float a = kTau * i / 6;
        top.push_back(o.addPoint({std::cos(a), 3, std::sin(a)}));
        bottom.push_back(o.addPoint({std::cos(a), -2, std::sin(a)}));
    }
    for (int i = 0; i < 6; ++i) {
        std::vector<std::uint16_t> side{bottom[i], bottom[(i + 1) % 6], top[(i + 1) % 6], top[i]};
        addFace(o, side, 1, centroid(o, side));
        std::vector<std::uint16_t> roof{tip, top[i], top[(i + 1) % 6]};
        addFace(o, roof, 2, sub(centroid(o, roof), {0, 3, 0}));
    }
    addFace(o, bottom, 1, {0, -1, 0});
    return o;
}

// A dance floor of 20 x 20 plain tiles under the shards: a dark checker with a scatter of
// glowing tiles in the show's colours. Flat colours only: the floor fills half the frame,
// and the level glow draws the scene again for every copy of its smear.
LwObject gridFloor() {
    LwObject o;
    LwSurface dark = surface("FloorDark", kInk, 0.9f, 0.3f);
    LwSurface deep = surface("FloorDeep", kIndigo, 0.9f, 0.4f);
    LwSurface teal = surface("FloorTeal", kTeal, 0.5f, 0.2f);
    teal.luminosity = 0.7f;
    LwSurface rose = surface("FloorRose", kRose, 0.5f, 0.2f);
    rose.luminosity = 0.7f;
    LwSurface amber = surface("FloorAmber", kAmber, 0.5f, 0.2f);
    amber.luminosity = 0.7f;
    o.surfaces = {dark, deep, teal, rose, amber};
    constexpr int n = 20;
    constexpr float cell = 80.0f / n, gap = 0.25f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A fixed scatter: about one tile in seven glows.
            const unsigned hash = (static_cast<unsigned>(i) * 73856093u) ^ (static_cast<unsigned>(j) * 19349663u);
            int surfaceIndex = (i + j) % 2 == 0 ? 1 : 2;
            if (hash % 7 == 0) surfaceIndex = 3 + static_cast<int>(hash / 7 % 3);
            const float x0 = -40 + i * cell + gap, z0 = -40 + j * cell + gap;
            const float x1 = x0 + cell - 2 * gap, z1 = z0 + cell - 2 * gap;
            std::vector<std::uint16_t> tile{o.addPoint({x0, -6, z0}), o.addPoint({x1, -6, z0}), o.addPoint({x1, -6, z1}),
                                            o.addPoint({x0, -6, z1})};
            addFace(o, tile, surfaceIndex, {0, 1, 0});
        }
    return o;
}

// ------------------------------------------------------------------ the relief (unit scale 1)

LwObject lightPosts() {
    LwObject o;
    LwSurface post = surface("PostMetal", kIndigo, 0.7f, 0.8f);
    post.reflectionImage = "textures/chrome.jpg";
    post.reflection = 0.4f;
    LwSurface lamp = surface("PostLamp", kAmber, 0.3f, 0.0f);
    lamp.luminosity = 1.0f;
    lamp.flags |= LwSurfaceFlag::AdditiveBlend;
    // The ground round the relief's floor, out past where the fog closes: without it the
    // camera sees past the floor's far edge into nothing. A hair below the floor, which the
    // effect draws over it; in rings of faces, so the lamps' light pools on it.
    LwSurface ground = surface("PlazaStone", kIndigo, 0.6f, 0.1f);
    o.surfaces = {post, lamp, ground};
    for (int k = 0; k < 4; ++k) {
        float x = (k % 2 ? 1 : -1) * 6.8f, z = (k / 2 ? 1 : -1) * 6.8f;
        addBox(o, {x - 0.15f, -0.5f, z - 0.15f}, {x + 0.15f, 1.6f, z + 0.15f}, 1, false);
        addBox(o, {x - 0.3f, 1.6f, z - 0.3f}, {x + 0.3f, 2.0f, z + 0.3f}, 2, false);
    }
    const float rings[] = {0, 4, 8, 12, 18, 28};
    for (int i = 0; i + 1 < 6; ++i) addRing(o, rings[i], rings[i + 1], -0.03f, 48, 3, true);
    return o;
}

LwObject skyDome() {
    LwObject o;
    LwSurface sky = surface("SkyDome", kIndigo, 0.0f, 0.0f);
    sky.luminosity = 1.0f;
    sky.layers.push_back(layer(LwChannel::Color, kCylindrical, "Images\\skyband.jpg", AxisY, {68, 26, 68}, {0, 8, 0}));
    o.surfaces = {sky};
    // Faces turned inward: the dome is seen from inside.
    addSheet(o, 32, 6, true, false, 1,
             [](float u, float v) {
                 float a = u * kTau;
                 return Float3{34 * std::cos(a), -5 + 26 * v, 34 * std::sin(a)};
             },
             [](float u, float) { return Float3{-std::cos(u * kTau), 0, -std::sin(u * kTau)}; });
    return o;
}

}  // namespace

std::vector<NamedObject> productionObjects() {
    return {
        {"objects/pillar.lwo", pillar()},
        {"objects/floor_disc.lwo", floorDisc()},
        {"objects/sun_disc.lwo", sunDisc()},
        {"objects/cap_velmar.lwo", captionPlate("CaptionVelmar", "Images\\cap_velmar.png", 4)},
        {"objects/cap_presents.lwo", captionPlate("CaptionPresents", "Images\\cap_presents.png", 3)},
        {"objects/cap_quorvel.lwo", captionPlate("CaptionQuorvel", "Images\\cap_quorvel.png", 6)},
        {"objects/gem.lwo", gem()},
        {"objects/arch_ring.lwo", archRing()},
        {"objects/hall_floor.lwo", hallFloor()},
        {"objects/glass_screen.lwo", glassScreen()},
        {"objects/tube_knot.lwo", tubeKnot()},
        {"objects/knot_bands.lwo", knotBands()},
        {"objects/room.lwo", room()},
        {"objects/lamps.lwo", lampPanels()},
        {"objects/stars.lwo", starShell()},
        {"objects/blob_stage.lwo", blobStage()},
        {"objects/wave_a.lwo", waveSheet(false)},
        {"objects/wave_b.lwo", waveSheet(true)},
        {"objects/planet.lwo", planet()},
        {"objects/planet_ring.lwo", planetRing()},
        {"objects/tunnel.lwo", tunnel()},
        {"objects/satellite.lwo", satellite()},
        {"objects/hub.lwo", hub()},
        {"objects/shard.lwo", shard()},
        {"objects/grid_floor.lwo", gridFloor()},
        {"objects/light_posts.lwo", lightPosts()},
        {"objects/sky_dome.lwo", skyDome()},
    };
}
