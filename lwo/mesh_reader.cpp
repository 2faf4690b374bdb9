// Reading a LightWave 5 object file (IFF FORM ... LWOB) into a Mesh.

#include "lwo/byte_span.h"
#include "lwo/mesh.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Reads up to n bytes of the open file, never more than the file still holds, so a chunk
// claiming gigabytes costs no more than the file's length.
std::vector<std::uint8_t> readChunkBody(int handle, std::uint32_t n) {
    std::vector<std::uint8_t> body(std::min<std::size_t>(n, static_cast<std::size_t>(archive->size(handle))));
    if (!body.empty()) body.resize(static_cast<std::size_t>(archive->read(handle, static_cast<int>(body.size()), body.data())));
    return body;
}

struct Points {
    std::vector<float> xyz;  // z already negated
    std::size_t count() const { return xyz.size() / 3; }
};

Points readPoints(ByteSpan body, BoundingBox& bounds) {
    Points points;
    const std::size_t count = body.size() / 12;
    points.xyz.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        points.xyz[3 * i] = body.f32();
        points.xyz[3 * i + 1] = body.f32();
        points.xyz[3 * i + 2] = -body.f32();
    }
    if (count == 0) return points;
    Vec3 lo{points.xyz[0], points.xyz[1], points.xyz[2]};
    Vec3 hi = lo;
    for (std::size_t i = 1; i < count; ++i) {
        const float* p = &points.xyz[3 * i];
        lo.x = std::min(lo.x, p[0]);
        lo.y = std::min(lo.y, p[1]);
        lo.z = std::min(lo.z, p[2]);
        hi.x = std::max(hi.x, p[0]);
        hi.y = std::max(hi.y, p[1]);
        hi.z = std::max(hi.z, p[2]);
    }
    setBoundingBox(bounds, lo, hi);
    return points;
}

// Polygons name their surface with a signed 16-bit number whose absolute value is 1 to
// 32768, so no later name could ever hold geometry. Names past that are read over and
// dropped: a list of a million empty names (two bytes each in the file) would otherwise
// cost a whole Surface apiece.
constexpr std::size_t addressableSurfaces = 32768;

std::vector<std::string> readSurfaceNames(ByteSpan body) {
    std::vector<std::string> names;
    while (!body.atEnd() && names.size() < addressableSurfaces) names.push_back(body.lwString());
    return names;
}

// A polygon record: vertex count, indices, surface number; when the surface number is
// negative, a detail count and that many detail records follow.
void skipPolygonRecord(ByteSpan& polys) {
    const std::uint16_t n = polys.u16();
    polys.skip(2u * n + 2u);
}

// Fans the polygons into per-surface triangle lists with the winding reversed, then gives
// every surface its own copy of the points its triangles use. Returns the particle flag.
int readPolygons(ByteSpan polys, const Points& points, Mesh& mesh, const std::vector<std::string>& names) {
    mesh.surfaces.clear();
    for (const std::string& name : names) {
        auto surface = std::make_unique<Surface>();
        surface->name = name;
        surface->mesh = &mesh;
        mesh.surfaces.push_back(std::move(surface));
    }
    mesh.surfaceCount = static_cast<int>(mesh.surfaces.size());

    int particle = 0;
    std::vector<std::uint16_t> polygon;
    while (!polys.atEnd()) {
        const std::uint16_t n = polys.u16();
        if (n < 3) {
            // Points and lines draw nothing; one-point polygons make a particle object.
            // Their surface number is not looked at, so detail polygons after them are not
            // skipped either.
            if (n == 1) particle = 1;
            polys.skip(2u * n + 2u);
            continue;
        }
        if (polys.remaining() < 2u * n + 2u) break;  // a truncated record ends the list
        polygon.resize(n);
        bool indicesValid = true;
        for (std::uint16_t& index : polygon) {
            index = polys.u16();
            if (index >= points.count()) indicesValid = false;
        }
        int surfaceNumber = polys.i16();
        if (surfaceNumber < 0) {
            const std::uint16_t details = polys.u16();
            for (int d = 0; d < details && !polys.atEnd(); ++d) skipPolygonRecord(polys);
            surfaceNumber = -surfaceNumber;
        }
        if (!indicesValid || surfaceNumber < 1 || surfaceNumber > mesh.surfaceCount) continue;
        VertexStream& base = mesh.surfaces[static_cast<std::size_t>(surfaceNumber - 1)]->base;
        for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
            base.indices.push_back(polygon[0]);
            base.indices.push_back(polygon[k + 1]);
            base.indices.push_back(polygon[k]);
        }
    }

    // A surface's vertices are the points its triangles use, in file order, so the vertex
    // memory follows the triangle count: copying each surface's whole span of point numbers
    // made a thousand triangles on points 0, 1 and 65534 cost 65 million vertices. Keeping
    // file order leaves a surface over consecutive points exactly as its span was, and two
    // objects of the same polygons over moved points still pair vertex for vertex in a morph.
    std::vector<std::uint16_t> used;
    for (auto& surface : mesh.surfaces) {
        VertexStream& base = surface->base;
        base.triangleCount = static_cast<int>(base.indices.size() / 3);
        used.assign(base.indices.begin(), base.indices.end());
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        // A surface without triangles keeps one vertex (the first point, or the origin when
        // there are none), so every stream has positions to point at.
        if (used.empty()) used.push_back(0);
        std::vector<float> positions(used.size() * 3, 0.0f);
        for (std::size_t v = 0; v < used.size(); ++v)
            if (used[v] < points.count())
                std::copy_n(points.xyz.begin() + 3 * std::ptrdiff_t(used[v]), 3, positions.begin() + 3 * std::ptrdiff_t(v));
        for (std::uint16_t& index : base.indices)
            index = static_cast<std::uint16_t>(std::lower_bound(used.begin(), used.end(), index) - used.begin());
        base.setPositions(std::move(positions));
        base.vertexCount = static_cast<int>(used.size());
        base.firstIndex = 0;
        base.lastIndex = base.vertexCount - 1;
    }
    return particle;
}

// An object of one-point polygons keeps one surface whose every file point becomes a
// camera-facing sprite.
void convertToParticles(Mesh& mesh, const Points& points, float particleSize) {
    if (mesh.surfaces.empty()) return;
    mesh.surfaces.resize(1);
    mesh.surfaceCount = 1;
    Surface& s = *mesh.surfaces[0];
    s.pointSprites = 1;
    s.flags = Transparent | HasColorMap;
    VertexStream& base = s.base;
    base.setNormals({});
    base.setPositions(points.xyz);
    base.vertexCount = static_cast<int>(points.count());
    for (int c = 0; c < textureChannelCount; ++c) base.setTexCoords(c, {});
    base.indices.clear();
    base.indices.shrink_to_fit();
    base.triangleCount = 0;
    base.firstIndex = 0;
    base.lastIndex = 0;
    // One (s, t) per sprite corner, matching the corner order of drawPointSprites.
    static const float cornerCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::vector<float> coords(points.count() * 8);
    for (std::size_t i = 0; i < points.count(); ++i) std::copy(cornerCoords, cornerCoords + 8, coords.begin() + 8 * std::ptrdiff_t(i));
    base.setTexCoords(ColorChannel, std::move(coords));
    s.spriteCorners.assign(points.count() * 12, 0.0f);
    if (particleSize != 0.0f)
        s.pointSize = particleSize;
    else
        s.flags &= ~std::uint32_t(HasColorMap);
}

// Smooth normals: every triangle adds its unnormalised face normal (so larger triangles
// weigh more) to its three corners, within one surface only.
void computeNormals(VertexStream& base) {
    std::vector<float> normals(static_cast<std::size_t>(base.vertexCount) * 3, 0.0f);
    auto point = [&](std::uint16_t i) { return Vec3{base.positions[3 * i], base.positions[3 * i + 1], base.positions[3 * i + 2]}; };
    for (int t = 0; t < base.triangleCount; ++t) {
        const std::uint16_t* tri = &base.indices[3 * static_cast<std::size_t>(t)];
        Vec3 p0 = point(tri[0]), p1 = point(tri[1]), p2 = point(tri[2]);
        Vec3 e1, e2, n;
        vec3Sub(p0, p1, e1);
        vec3Sub(p0, p2, e2);
        vec3Cross(e1, e2, n);
        for (int k = 0; k < 3; ++k) {
            float* out = &normals[3 * static_cast<std::size_t>(tri[k])];
            out[0] += n.x;
            out[1] += n.y;
            out[2] += n.z;
        }
    }
    for (std::size_t i = 0; i < normals.size(); i += 3) {
        Vec3 n{normals[i], normals[i + 1], normals[i + 2]};
        vec3Normalize(n);
        normals[i] = n.x;
        normals[i + 1] = n.y;
        normals[i + 2] = n.z;
    }
    base.setNormals(std::move(normals));
}

}  // namespace

Mesh::Mesh(const char* path, int deferLoad) {
    if (!deferLoad) load(path);
}

Mesh::~Mesh() = default;

void Mesh::load(const char* path) {
    surfaces.clear();
    surfaceCount = 0;
    bounds = BoundingBox{};
    fileName = path ? path : "";
    int handle = -1;
    if (!archive || !path || archive->open(path, &handle) != 0) return;

    std::uint8_t header[12];
    if (archive->read(handle, 12, header) != 12) {
        archive->refuse(path, "cannot be decoded");
        archive->close(handle);
        return;
    }
    ByteSpan h(header, sizeof header);
    const std::uint32_t form = h.tag();
    const std::uint32_t formSize = h.u32();
    if (form != tagOf("FORM") || h.tag() != tagOf("LWOB")) {
        archive->refuse(path, "cannot be decoded");
        archive->close(handle);
        return;
    }
    // What the file holds is still read, but the viewer is told the object is incomplete.
    if (static_cast<std::uint64_t>(archive->size(handle)) < 8ull + formSize) archive->refuse(path, "cut short");

    SurfaceLoadState state;
    Points points;
    std::vector<std::string> names;
    // The surfaces are built once, after the walk, from the last POLS chunk with the file's
    // points and names: building them for every POLS chunk made a file of many small chunks
    // remake every named surface each time. A later POLS chunk replaces the surfaces, so only
    // the SURF chunks after the last one are kept; those before any POLS chunk find none.
    std::optional<std::vector<std::uint8_t>> polygons;
    std::vector<std::vector<std::uint8_t>> surfaceChunks;
    // 64-bit so that chunk sizes near 4 GB cannot wrap the count.
    std::uint64_t consumed = 4;
    while (consumed < formSize) {
        std::uint8_t chunkHeader[8];
        if (archive->read(handle, 8, chunkHeader) != 8) break;
        ByteSpan c(chunkHeader, sizeof chunkHeader);
        const std::uint32_t tag = c.tag();
        const std::uint32_t size = c.u32();
        // IFF pads a chunk of odd size with one byte that its size does not count.
        const std::uint32_t pad = size & 1u;
        consumed += 8ull + size + pad;
        switch (tag) {
        case tagOf("PNTS"): {
            std::vector<std::uint8_t> body = readChunkBody(handle, size);
            points = readPoints(ByteSpan(body.data(), body.size()), bounds);
            break;
        }
        case tagOf("SRFS"): {
            std::vector<std::uint8_t> body = readChunkBody(handle, size);
            names = readSurfaceNames(ByteSpan(body.data(), body.size()));
            break;
        }
        case tagOf("POLS"):
            polygons = readChunkBody(handle, size);
            surfaceChunks.clear();
            break;
        case tagOf("SURF"): {
            std::vector<std::uint8_t> body = readChunkBody(handle, size);
            if (polygons) surfaceChunks.push_back(std::move(body));
            break;
        }
        default:
            // Past the end of the file the seek is refused and the next read ends the walk.
            if (archive->seek(handle, static_cast<int>(std::min<std::uint64_t>(std::uint64_t{size} + pad, INT32_MAX)), 1) != 0)
                consumed = formSize;
            continue;
        }
        // A body read to the end of the file leaves no pad byte to pass; the refused seek then
        // leaves the position there and the next read ends the walk.
        if (pad) archive->seek(handle, 1, 1);
    }

    if (polygons) {
        state.particleFlag = readPolygons(ByteSpan(polygons->data(), polygons->size()), points, *this, names);
        for (const std::vector<std::uint8_t>& body : surfaceChunks)
            readSurface(ByteSpan(body.data(), body.size()), *this, state);
    }
    if (state.particleFlag) convertToParticles(*this, points, state.particleSize);
    for (auto& surface : surfaces) computeNormals(surface->base);
    archive->close(handle);
}
