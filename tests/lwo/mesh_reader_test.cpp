// Reading LWOB objects: chunk walk, points, polygons, per-surface geometry, normals,
// particles, and files that lie about themselves.

#include "tests/lwo/lwo_test_support.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using ::testing::ElementsAre;

LwobBytes oneSurfaceHeader(std::initializer_list<std::initializer_list<float>> points) {
    return LwobBytes().chunk("PNTS", pointsChunkBody(points)).chunk("SRFS", namesBody({"Default"}));
}

TEST_F(ObjectFiles, QuadIsFannedWithReversedWindingAndZNegated) {
    LwobBytes polys;
    polygon(polys, {0, 1, 2, 3}, 1);
    auto mesh = load(oneSurfaceHeader({{0, 0, 0}, {1, 0, 0}, {1, 2, 3}, {0, 1, 0}}).chunk("POLS", polys));
    ASSERT_EQ(mesh->surfaceCount, 1);
    const VertexStream& base = mesh->surfaces[0]->base;
    EXPECT_EQ(base.triangleCount, 2);
    EXPECT_EQ(indicesOf(base), (std::vector<int>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(base.vertexCount, 4);
    EXPECT_EQ(positionsOf(base), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 2, -3, 0, 1, 0}));
    EXPECT_EQ(base.firstIndex, 0);
    EXPECT_EQ(base.lastIndex, 3);
    EXPECT_EQ(mesh->surfaces[0]->name, "Default");
    EXPECT_EQ(mesh->fileName, "objects/test.lwo");

    const BoundingBox& b = mesh->bounds;
    EXPECT_FLOAT_EQ(b.minimum.z, -3);
    EXPECT_FLOAT_EQ(b.maximum.z, 0);
    EXPECT_FLOAT_EQ(b.maximum.y, 2);
    // Corner k: bit 2 max x, bit 1 max y, bit 0 max z.
    EXPECT_FLOAT_EQ(b.corners[1].z, 0);
    EXPECT_FLOAT_EQ(b.corners[1].x, 0);
    EXPECT_FLOAT_EQ(b.corners[6].x, 1);
    EXPECT_FLOAT_EQ(b.corners[6].y, 2);
    EXPECT_FLOAT_EQ(b.corners[6].z, -3);
}

TEST_F(ObjectFiles, DetailPolygonsAreSkipped) {
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, -1).u16(1);
    polygon(polys, {1, 2, 3}, 1);
    polygon(polys, {0, 2, 3}, 1);
    auto mesh = load(oneSurfaceHeader({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).chunk("POLS", polys));
    const VertexStream& base = mesh->surfaces[0]->base;
    EXPECT_EQ(indicesOf(base), (std::vector<int>{0, 2, 1, 0, 3, 2}));
}

TEST_F(ObjectFiles, SurfaceKeepsOnlyThePointsItUsesButTheBoxCoversAll) {
    LwobBytes points;
    for (int i = 0; i < 100; ++i) points.f32(float(i)).f32(float(-i)).f32(float(2 * i));
    LwobBytes polys;
    for (std::uint16_t i = 10; i + 2 < 20; i += 3) polygon(polys, {i, std::uint16_t(i + 1), std::uint16_t(i + 2)}, 1);
    polygon(polys, {17, 18, 19}, 1);
    auto mesh = load(LwobBytes().chunk("PNTS", points).chunk("SRFS", namesBody({"S"})).chunk("POLS", polys));
    const VertexStream& base = mesh->surfaces[0]->base;
    EXPECT_EQ(base.vertexCount, 10);
    EXPECT_EQ(base.lastIndex, 9);
    EXPECT_FLOAT_EQ(base.positions[0], 10);
    EXPECT_FLOAT_EQ(base.positions[2], -20);
    EXPECT_EQ(*std::min_element(base.indices.begin(), base.indices.end()), 0);
    EXPECT_EQ(*std::max_element(base.indices.begin(), base.indices.end()), 9);
    EXPECT_FLOAT_EQ(mesh->bounds.minimum.x, 0);
    EXPECT_FLOAT_EQ(mesh->bounds.maximum.x, 99);
    EXPECT_FLOAT_EQ(mesh->bounds.minimum.y, -99);
    EXPECT_FLOAT_EQ(mesh->bounds.minimum.z, -198);
}

// Normals sum the unnormalised face normals (n = (p1 − p0) × (p2 − p0) over the stored,
// reversed triangles), within one surface only.
TEST_F(ObjectFiles, NormalsAreAreaWeightedWithinEachSurface) {
    LwobBytes polys;
    // Surface 1: a large triangle in the xy plane and a small one in the yz plane at point 0.
    //  (0, 1, 2) → stored (0, 2, 1): (0,2,0) × (2,0,0) = (0, 0, −4)
    //  (0, 3, 4) → stored (0, 4, 3) with point 3 at z −1: (0,1,0) × (0,0,−1) = (−1, 0, 0)
    polygon(polys, {0, 1, 2}, 1);
    polygon(polys, {0, 3, 4}, 1);
    // Surface 2 shares point 0 with a triangle in the xz plane:
    //  (0, 5, 1) → stored (0, 1, 5), point 5 at z −1: (2,0,0) × (0,0,−1) = (0, 2, 0)
    polygon(polys, {0, 5, 1}, 2);
    auto mesh = load(LwobBytes()
                         .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}}))
                         .chunk("SRFS", namesBody({"A", "B"}))
                         .chunk("POLS", polys));
    ASSERT_EQ(mesh->surfaceCount, 2);
    const VertexStream& a = mesh->surfaces[0]->base;
    const float s = 1.0f / std::sqrt(17.0f);
    EXPECT_NEAR(a.normals[0], -s, 1e-6);
    EXPECT_NEAR(a.normals[1], 0, 1e-6);
    EXPECT_NEAR(a.normals[2], -4 * s, 1e-6);
    EXPECT_NEAR(a.normals[3 * 1 + 2], -1, 1e-6);  // point 1: only the large triangle
    EXPECT_NEAR(a.normals[3 * 3 + 0], -1, 1e-6);  // point 3: only the small one

    const VertexStream& b = mesh->surfaces[1]->base;
    EXPECT_EQ(b.vertexCount, 3);  // points 0, 1 and 5
    EXPECT_NEAR(b.normals[1], 1, 1e-6);  // its own copy of point 0
    EXPECT_NEAR(b.normals[3 * 2 + 1], 1, 1e-6);  // point 5
}

// Each surface holds the points its triangles use, however far apart their numbers are: a
// file of many one-triangle surfaces on the first and last points must cost about its own
// size, not the surfaces times the span of point numbers.
TEST_F(ObjectFiles, SurfacesOverFarApartPointsHoldOnlyThosePoints) {
    constexpr int pointCount = 65535, surfaceCount = 64;
    LwobBytes points;
    for (int i = 0; i < pointCount; ++i) points.f32(float(i)).f32(float(i % 7)).f32(1);
    LwobBytes names, polys;
    for (int k = 0; k < surfaceCount; ++k) {
        names.lwString("S" + std::to_string(k));
        polygon(polys, {std::uint16_t(k), std::uint16_t(pointCount - 1 - k), std::uint16_t(k + 1)}, std::int16_t(k + 1));
    }
    auto mesh = load(LwobBytes().chunk("PNTS", points).chunk("SRFS", names).chunk("POLS", polys));
    ASSERT_EQ(mesh->surfaceCount, surfaceCount);

    std::size_t vertices = 0;
    for (int k = 0; k < surfaceCount; ++k) {
        SCOPED_TRACE(k);
        const VertexStream& base = mesh->surfaces[std::size_t(k)]->base;
        vertices += std::size_t(base.vertexCount);
        EXPECT_EQ(base.lastIndex, base.vertexCount - 1);
        // The stored triangle (reversed winding) still reaches the file's points.
        ASSERT_EQ(base.triangleCount, 1);
        std::vector<float> corners;
        for (std::uint16_t index : base.indices) {
            ASSERT_LT(index, base.vertexCount);
            corners.insert(corners.end(), base.positions + 3 * index, base.positions + 3 * index + 3);
        }
        const float far = float(pointCount - 1 - k);
        EXPECT_EQ(corners, (std::vector<float>{float(k), float(k % 7), -1, float(k + 1), float((k + 1) % 7), -1,
                                               far, float((pointCount - 1 - k) % 7), -1}));
    }
    EXPECT_EQ(vertices, 3u * surfaceCount);
}

TEST_F(ObjectFiles, ParticleObjectKeepsOneSurfaceOfSprites) {
    struct Case {
        bool withSize;
        float expectedSize;
        std::uint32_t expectedFlags;
    };
    for (Case c : {Case{true, 0.2f, 0x201u}, Case{false, 0.01f, 0x200u}}) {
        LwobBytes polys;
        for (std::uint16_t i = 0; i < 3; ++i) polygon(polys, {i}, 1);
        LwobBytes surf = lwString("Spark");
        surf.sub("CTEX", lwString("Planar Image Map")).sub("TIMG", lwString("Images\\spark.png"));
        if (c.withSize) surf.sub("TSIZ", vec3Body(0.2f, 0.2f, 0.2f));
        auto mesh = load(LwobBytes()
                             .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}))
                             .chunk("SRFS", namesBody({"Spark", "Other"}))
                             .chunk("POLS", polys)
                             .chunk("SURF", surf));
        ASSERT_EQ(mesh->surfaceCount, 1);
        ASSERT_EQ(mesh->surfaces.size(), 1u);
        const Surface& s = *mesh->surfaces[0];
        EXPECT_EQ(s.pointSprites, 1);
        EXPECT_FLOAT_EQ(s.pointSize, c.expectedSize);
        EXPECT_EQ(s.flags, c.expectedFlags);
        EXPECT_EQ(s.base.vertexCount, 3);
        EXPECT_EQ(positionsOf(s.base), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, -1}));
        EXPECT_EQ(s.base.triangleCount, 0);
        EXPECT_TRUE(s.base.indices.empty());
        EXPECT_EQ(s.spriteCorners.size(), 36u);
        ASSERT_NE(s.base.texCoords[0], nullptr);
        EXPECT_EQ(std::vector<float>(s.base.texCoords[0], s.base.texCoords[0] + 8),
                  (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
        // The colour texture is asked for although particles have no projected coordinates.
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_EQ(requests()[0].desc.fileName, "textures/spark.png");
        EXPECT_EQ(s.textures[0], requests()[0].returned);
        EXPECT_FLOAT_EQ(s.base.normals[2], 1);
        recordedRequests().clear();
    }
}

TEST_F(ObjectFiles, FilesThatAreNotObjectsGiveEmptyMeshes) {
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    const LwobBytes chunks = oneSurfaceHeader({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).chunk("POLS", polys);
    std::string notLwob = lwobFile(chunks);
    notLwob.replace(8, 4, "LWO2");
    std::string notForm = lwobFile(chunks);
    notForm.replace(0, 4, "LIST");
    for (const std::string& bytes : {notLwob, notForm, std::string("FORM"), std::string()}) {
        auto mesh = loadBytes(bytes);
        EXPECT_EQ(mesh->surfaceCount, 0);
        EXPECT_TRUE(mesh->surfaces.empty());
    }
    // The file was closed: the handle is free for the next open.
    int handle = -1;
    ASSERT_EQ(archive_.open("objects/test.lwo", &handle), 0);
    EXPECT_EQ(handle, 0);
    archive_.close(handle);

    Mesh missing("objects/missing.lwo");
    EXPECT_TRUE(missing.surfaces.empty());
    EXPECT_EQ(missing.fileName, "objects/missing.lwo");

    Mesh deferred("objects/test.lwo", 1);
    EXPECT_TRUE(deferred.fileName.empty());
}

TEST_F(ObjectFiles, ObjectWithoutPointsHasAZeroBox) {
    auto mesh = load(LwobBytes().chunk("SRFS", namesBody({"A"})).chunk("POLS", LwobBytes()));
    ASSERT_EQ(mesh->surfaceCount, 1);
    for (const Vec3& c : mesh->bounds.corners) EXPECT_TRUE(c.x == 0 && c.y == 0 && c.z == 0);
    EXPECT_FLOAT_EQ(mesh->bounds.maximum.x, 0);
    EXPECT_EQ(mesh->surfaces[0]->base.triangleCount, 0);
}

// Polygons that name points or surfaces the file does not have are dropped; the rest of the
// object loads.
TEST_F(ObjectFiles, PolygonsWithBadIndicesOrSurfacesAreDropped) {
    LwobBytes polys;
    polygon(polys, {0, 1, 9}, 1);      // point 9 does not exist
    polygon(polys, {0, 1, 2}, 0);      // surface 0
    polygon(polys, {0, 1, 2}, 3);      // beyond two surfaces
    polygon(polys, {0, 1, 2}, -3).u16(0);
    polygon(polys, {0xffff, 1, 2}, 1); // index read as unsigned
    polygon(polys, {0, 1}, 1);         // a line draws nothing
    polygon(polys, {1, 2, 3}, 2);      // the only good polygon
    auto mesh = load(LwobBytes()
                         .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}))
                         .chunk("SRFS", namesBody({"A", "B"}))
                         .chunk("POLS", polys));
    ASSERT_EQ(mesh->surfaceCount, 2);
    EXPECT_EQ(mesh->surfaces[0]->base.triangleCount, 0);
    EXPECT_EQ(mesh->surfaces[1]->base.triangleCount, 1);
    EXPECT_EQ(indicesOf(mesh->surfaces[1]->base), (std::vector<int>{0, 2, 1}));
}

// Every polygon's fan is kept whole, however many vertices it has.
TEST_F(ObjectFiles, LargePolygonsAreFannedWhole) {
    LwobBytes points;
    const int n = 1000;
    for (int i = 0; i < n; ++i) points.f32(std::cos(i * 0.00628f)).f32(std::sin(i * 0.00628f)).f32(0);
    LwobBytes polys;
    polys.u16(n);
    for (int i = 0; i < n; ++i) polys.u16(static_cast<std::uint16_t>(i));
    polys.i16(1);
    auto mesh = load(LwobBytes().chunk("PNTS", points).chunk("SRFS", namesBody({"A"})).chunk("POLS", polys));
    const VertexStream& base = mesh->surfaces[0]->base;
    EXPECT_EQ(base.triangleCount, n - 2);
    EXPECT_EQ(base.vertexCount, n);
    EXPECT_THAT(std::vector<int>(base.indices.end() - 3, base.indices.end()), ElementsAre(0, n - 1, n - 2));
}

// Chunks that lie about their sizes: the walk stops at the end of the file and never reads
// beyond a chunk's bytes.
TEST_F(ObjectFiles, TruncatedAndOddChunksStayInsideTheFile) {
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    polygon(polys, {0, 2, 3}, 1);
    const std::string whole = lwobFile(oneSurfaceHeader({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).chunk("POLS", polys));

    // Cut inside the second polygon: the first still loads.
    auto cut = loadBytes(whole.substr(0, whole.size() - 3));
    ASSERT_EQ(cut->surfaceCount, 1);
    EXPECT_EQ(cut->surfaces[0]->base.triangleCount, 1);

    // A points chunk claiming far more bytes than the file has, and an odd size.
    LwobBytes huge;
    huge.tag("PNTS").u32(0x7ffffff0).f32(1).f32(2).f32(3);
    auto big = load(huge);
    EXPECT_TRUE(big->surfaces.empty());
    EXPECT_FLOAT_EQ(big->bounds.maximum.z, -3);

    LwobBytes odd;
    odd.chunk("PNTS", pointsChunkBody({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}).u8(7)).chunk("SRFS", namesBody({"A"}));
    auto oddMesh = load(odd);
    EXPECT_FLOAT_EQ(oddMesh->bounds.maximum.x, 3);

    // An unknown chunk larger than the file and a form size larger than the file.
    LwobBytes unknown;
    unknown.tag("XXXX").u32(0xfffffff0).u32(0);
    EXPECT_TRUE(load(unknown)->surfaces.empty());
    std::string longForm = whole;
    longForm[4] = '\x7f';
    auto longMesh = loadBytes(longForm);
    EXPECT_EQ(longMesh->surfaces[0]->base.triangleCount, 2);
}

// IFF pads a chunk of odd size with one byte its size does not count; the walk passes it,
// and a pad missing at the very end of the file ends the walk without reading beyond.
TEST_F(ObjectFiles, OddChunksAreFollowedByTheirPadByte) {
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 2);
    const LwobBytes head = LwobBytes()
                               .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
                               .chunk("SRFS", namesBody({"A", "B"}));
    // An unknown chunk of three bytes and its pad between the names and the polygons.
    auto mesh = load(LwobBytes(head).tag("XTRA").u32(3).raw(std::string("abc\0", 4))
                         .chunk("POLS", polys)
                         .chunk("SURF", lwString("B").sub("VRFL", f32Body(0.5f))));
    ASSERT_EQ(mesh->surfaceCount, 2);
    EXPECT_EQ(mesh->surfaces[1]->base.triangleCount, 1);
    EXPECT_FLOAT_EQ(mesh->surfaces[1]->reflectivity, 0.5f);

    // An odd points chunk (a stray byte after the third point) and its pad.
    LwobBytes oddPoints = pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).u8(9);
    auto padded = load(LwobBytes().chunk("PNTS", oddPoints).u8(0).chunk("SRFS", namesBody({"A", "B"})).chunk("POLS", polys));
    ASSERT_EQ(padded->surfaceCount, 2);
    EXPECT_EQ(padded->surfaces[1]->base.triangleCount, 1);

    // The odd chunk ends the file and its pad is missing.
    auto cut = load(LwobBytes(head).chunk("POLS", polys).tag("XTRA").u32(3).raw("abc"));
    ASSERT_EQ(cut->surfaceCount, 2);
    EXPECT_EQ(cut->surfaces[1]->base.triangleCount, 1);
}

// Names past what a polygon's surface number can reach (1 to 32768) are dropped; SURF chunks
// find their surface by name however many there are, the last of equal names winning.
TEST_F(ObjectFiles, ManySurfaceNamesAndChunks) {
    constexpr int addressable = 32768;
    constexpr int written = addressable + 5000;
    auto nameOf = [](int i) { return "s" + std::to_string(i); };
    LwobBytes names;
    for (int i = 0; i < written; ++i) names.lwString(i == 20000 ? nameOf(7) : nameOf(i));  // 20000 repeats "s7"
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    polygon(polys, {0, 1, 2}, -32768).u16(0);  // the largest surface number there is
    LwobBytes chunks;
    chunks.chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})).chunk("SRFS", names).chunk("POLS", polys);
    // One SURF per surface from 1000 on, each with a reflectivity that tells them apart.
    for (int i = 1000; i < addressable; ++i)
        chunks.chunk("SURF", lwString(nameOf(i)).sub("VRFL", f32Body(float(i))));
    chunks.chunk("SURF", lwString(nameOf(7)).sub("VRFL", f32Body(-7.0f)));
    chunks.chunk("SURF", lwString("nobody").sub("VDIF", f32Body(0.25f)));
    auto mesh = load(chunks);

    ASSERT_EQ(mesh->surfaceCount, addressable);
    ASSERT_EQ(mesh->surfaces.size(), std::size_t(addressable));
    EXPECT_EQ(mesh->surfaces[addressable - 1]->name, nameOf(addressable - 1));
    EXPECT_EQ(mesh->surfaces[0]->base.triangleCount, 1);
    EXPECT_EQ(mesh->surfaces[addressable - 1]->base.triangleCount, 1);
    struct Expected {
        int surface;
        float reflectivity;
    };
    for (Expected e : {Expected{1000, 1000}, Expected{1001, 1001}, Expected{19999, 19999}, Expected{20000, -7},
                       Expected{20001, 20001}, Expected{addressable - 1, addressable - 1}, Expected{7, 0},
                       Expected{999, 0}})
        EXPECT_FLOAT_EQ(mesh->surfaces[std::size_t(e.surface)]->reflectivity, e.reflectivity) << e.surface;
    EXPECT_FLOAT_EQ(mesh->surfaces[0]->diffuse[0], 0.25f);  // no such name: surface 0
}

// However many POLS chunks a file holds, each named surface is made once. The last POLS chunk
// gives the triangles; SURF chunks before it are dropped with the polygons they followed.
TEST_F(ObjectFiles, ManyPolygonChunksMakeEachSurfaceOnce) {
    constexpr int nameCount = 500, chunkCount = 400;
    LwobBytes names;
    for (int i = 0; i < nameCount; ++i) names.lwString("s" + std::to_string(i));
    LwobBytes chunks;
    chunks.chunk("PNTS", pointsChunkBody({{9, 9, 9}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}})).chunk("SRFS", names);
    for (int c = 0; c < chunkCount; ++c) {
        LwobBytes polys;
        if (c == 0) polygon(polys, {0, 1, 2}, 5);
        if (c == chunkCount - 1) polygon(polys, {1, 2, 3}, 2);
        chunks.chunk("POLS", polys);
        chunks.chunk("SURF", lwString(c == 0 ? "s4" : "s1").sub("VRFL", f32Body(float(c))));
    }
    const std::size_t madeBefore = surfacesMade;
    auto mesh = load(chunks);
    EXPECT_EQ(surfacesMade - madeBefore, std::size_t(nameCount));

    ASSERT_EQ(mesh->surfaceCount, nameCount);
    const Surface& last = *mesh->surfaces[1];
    EXPECT_EQ(last.base.triangleCount, 1);
    EXPECT_THAT(indicesOf(last.base), ElementsAre(0, 2, 1));
    EXPECT_THAT(positionsOf(last.base), ElementsAre(1, 0, 0, 0, 1, 0, 0, 0, -1));
    EXPECT_FLOAT_EQ(last.reflectivity, float(chunkCount - 1));
    EXPECT_EQ(mesh->surfaces[4]->base.triangleCount, 0);
    EXPECT_FLOAT_EQ(mesh->surfaces[4]->reflectivity, 0.0f);
}

TEST_F(ObjectFiles, SurfaceChunksWithoutPolygonsOrNamesChangeNothing) {
    LwobBytes surf = lwString("A");
    surf.sub("COLR", LwobBytes().u8(255).u8(0).u8(0).u8(0));
    // SURF before POLS: there is no surface to write to yet.
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    auto mesh = load(oneSurfaceHeader({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).chunk("SURF", surf).chunk("POLS", polys));
    ASSERT_EQ(mesh->surfaceCount, 1);
    EXPECT_FLOAT_EQ(mesh->surfaces[0]->color[1], 1.0f);
}

}  // namespace

// Objects that opened but could not be read whole are named once among the archive's
// unreadable files, as missing ones are.
TEST_F(ObjectFiles, ObjectsThatCannotBeReadWholeAreNamedOnce) {
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    const std::string whole = lwobFile(oneSurfaceHeader({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).chunk("POLS", polys));
    std::string lwo2 = whole;
    lwo2.replace(8, 4, "LWO2");
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // null: read whole, not named
    } cases[] = {
        {"objects/whole.lwo", whole, nullptr},
        {"objects/half.lwo", whole.substr(0, whole.size() / 2), "cut short"},
        {"objects/garbage.lwo", std::string(64, 'g'), "cannot be decoded"},
        {"objects/lwo2.lwo", lwo2, "cannot be decoded"},
        {"objects/header.lwo", whole.substr(0, 7), "cannot be decoded"},
        {"objects/empty.lwo", "", "empty"},
    };
    for (const auto& c : cases) dir_.write(c.name, c.bytes);
    ASSERT_EQ(archive_.mount(dir_.path().c_str()), 0);
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) Mesh mesh(c.name);

    std::vector<std::pair<std::string, std::string>> expected, got;
    for (const auto& c : cases)
        if (c.reason) expected.emplace_back(c.name, c.reason);
    for (const Archive::Unreadable& u : archive_.unreadable()) got.emplace_back(u.name, u.reason);
    EXPECT_EQ(got, expected);
}
