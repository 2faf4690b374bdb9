// The LWOB writer: chunk layout, string padding, polygon records with details and
// particles, and the SURF sub-chunks of every material value and texture layer.

#include "tests/tools/content_test_support.h"
#include "tools/content/lwob_writer.h"

#include <gtest/gtest.h>

namespace {

// Writes objects to LWOB bytes and reads those bytes back with a big-endian reader, so layout,
// sizes and values are checked against numbers worked out by hand. This object is shared by the
// layout test and the counting test: a quad with a detail polygon, a one-point particle, two
// surfaces whose names need different padding, and one extra chunk. The other tests build their
// own objects, one to fill in a surface and one to provoke refusals.
LwObject quadWithDetail() {
    LwObject o;
    for (Float3 p : {Float3{0, 0, 0}, Float3{1, 0, 0}, Float3{1, 1, 0}, Float3{0, 1, 0}, Float3{0.5f, 0.5f, 0}})
        o.addPoint(p);
    LwSurface a;
    a.name = "Ab";   // 2 characters + zero = 3 bytes: one pad byte
    LwSurface b;
    b.name = "Abc";  // 3 + zero = 4 bytes: no pad
    o.surfaces = {a, b};
    LwPolygon quad{{0, 1, 2, 3}, 2, {}};
    // The detail is a triangle on surface 1 lying inside the quad, which is on surface 2. Surface
    // numbers count from 1.
    quad.details.push_back({{0, 1, 4}, 1, {}});
    o.polygons = {quad, {{4}, 1, {}}};
    // A chunk with an empty body; the writer must still give it a place, between POLS and the
    // surfaces.
    o.extraChunks.push_back({"CRVS", {}});
    return o;
}

TEST(LwobWriter, LaysOutFormPointsNamesPolygonsAndSurfacesInLightWaveOrder) {
    Bytes bytes = writeLwob(quadWithDetail());
    std::vector<Chunk> chunks = lwobChunks(bytes);
    ASSERT_EQ(chunks.size(), 6u);
    const char* order[] = {"PNTS", "SRFS", "POLS", "CRVS", "SURF", "SURF"};
    for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].tag, order[i]);

    // Five points of three 4-byte floats make 60 bytes.
    EXPECT_EQ(chunks[0].size, 5u * 12);
    // Skipping 12 bytes passes over point 0.
    BigEndianReader points(bytes, chunks[0].begin + 12);
    EXPECT_EQ(points.f32(), 1.0f);  // point 1 is (1, 0, 0), big-endian floats

    // "Ab" takes 2 + 1 + 1 pad = 4 bytes and "Abc" takes 3 + 1 = 4. The second name below reads
    // correctly only if the pad byte is there.
    EXPECT_EQ(chunks[1].size, 4u + 4u);
    BigEndianReader names(bytes, chunks[1].begin, chunks[1].begin + chunks[1].size);
    EXPECT_EQ(names.lwString(), "Ab");
    EXPECT_EQ(names.lwString(), "Abc");

    // quad: 4, indices, -2, one detail (3, indices, 1); particle: 1, index, 1
    const std::vector<std::uint16_t> expected{4, 0, 1, 2, 3, 0xFFFE, 1, 3, 0, 1, 4, 1, 1, 4, 1};
    // 0xFFFE is -2 in 16 bits. A negative surface number says that a count of details follows,
    // here 1, and then the detail records. All 15 values take 30 bytes.
    ASSERT_EQ(chunks[2].size, expected.size() * 2);
    BigEndianReader pols(bytes, chunks[2].begin);
    for (std::uint16_t v : expected) EXPECT_EQ(pols.u16(), v);
}

TEST(LwobWriter, WritesEachMaterialValueAndTextureLayerAsItsSubChunk) {
    LwObject o;
    o.addPoint({0, 0, 0});
    LwSurface s;
    s.name = "Glass";
    s.color = {255, 128, 0};
    s.flags = LwSurfaceFlag::DoubleSided | LwSurfaceFlag::AdditiveBlend;
    s.luminosity = 0.5f;
    s.diffuse = 0.75f;
    s.transparency = 0.25f;
    s.reflectionImage = "textures/chrome.jpg";
    LwTextureLayer layer;
    layer.channel = LwChannel::Transparency;
    layer.projection = "Cylindrical Image Map";
    layer.image = "Images\\smoke.jpg";
    layer.axis = AxisX;
    layer.size = {2, 3, 4};
    layer.velocity = Float3{0, 0, 1};
    layer.wrapWidth = 3.0f;
    layer.wrapModes = std::array<std::uint16_t, 2>{0, 2};
    s.layers.push_back(layer);
    o.surfaces = {s};
    // A single particle on the one point is enough to give the object a polygon that uses the
    // surface.
    o.polygons = {{{0}, 1, {}}};
    Bytes bytes = writeLwob(o);
    std::vector<Chunk> chunks = lwobChunks(bytes);
    std::string name;
    // With one surface and no extra chunks the order is PNTS, SRFS, POLS, SURF, so index 3 is the
    // surface.
    std::vector<Chunk> subs = surfaceSubChunks(bytes, chunks[3], &name);
    EXPECT_EQ(name, "Glass");

    struct Expected {
        const char* tag;
        std::size_t size;
    };
    // Order matters as well as size. Luminosity, diffuse and transparency appear twice, first in 2
    // bytes and then as 4-byte floats. Strings count their zero and padding: "Images\smoke.jpg" is
    // 16 characters, 17 with the zero, 18 with the pad. TCTR is expected although the layer sets
    // no centre.
    const Expected table[] = {
        {"COLR", 4}, {"FLAG", 2}, {"LUMI", 2}, {"DIFF", 2}, {"TRAN", 2}, {"VLUM", 4}, {"VDIF", 4}, {"VTRN", 4},
        {"RIMG", 20}, {"TTEX", 22}, {"TIMG", 18}, {"TFLG", 2}, {"TSIZ", 12}, {"TCTR", 12}, {"TVEL", 12},
        {"TWRP", 4}, {"TFP0", 4},
    };
    ASSERT_EQ(subs.size(), std::size(table));
    for (std::size_t i = 0; i < subs.size(); ++i) {
        SCOPED_TRACE(table[i].tag);
        EXPECT_EQ(subs[i].tag, table[i].tag);
        EXPECT_EQ(subs[i].size, table[i].size);
    }
    BigEndianReader colr(bytes, subs[0].begin);
    EXPECT_EQ(colr.u8(), 255);
    EXPECT_EQ(colr.u8(), 128);
    EXPECT_EQ(colr.u8(), 0);
    // Double-sided is 0x100 and additive is 0x200, which together give 0x300.
    EXPECT_EQ(BigEndianReader(bytes, subs[1].begin).u16(), 0x300);
    // The indices follow the table above: 7 is VTRN, 10 is TIMG and 11 is TFLG.
    EXPECT_EQ(BigEndianReader(bytes, subs[7].begin).f32(), 0.25f);
    EXPECT_EQ(BigEndianReader(bytes, subs[10].begin, subs[10].begin + subs[10].size).lwString(), "Images\\smoke.jpg");
    EXPECT_EQ(BigEndianReader(bytes, subs[11].begin).u16(), AxisX);
}

TEST(LwobWriter, RefusesPolygonsThatNameMissingPointsOrSurfaces) {
    struct Case {
        const char* what;
        LwPolygon polygon;
    };
    // Each object below has points 0 to 2 and a single surface, so the valid surface number is 1;
    // both 0 and 2 must be refused.
    const Case cases[] = {
        {"point past the end", {{0, 1, 7}, 1, {}}},
        {"surface 0", {{0, 1, 2}, 0, {}}},
        {"surface past the end", {{0, 1, 2}, 2, {}}},
        {"no points", {{}, 1, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LwObject o;
        for (int i = 0; i < 3; ++i) o.addPoint({static_cast<float>(i), 0, 0});
        o.surfaces.push_back(LwSurface{});
        o.polygons = {c.polygon};
        EXPECT_THROW(writeLwob(o), std::logic_error);
    }
}

TEST(LwobWriter, CountsFacesTrianglesParticlesAndUsedSurfaces) {
    // The quad counts as one face and two triangles. Its detail is counted only under details and
    // adds no third triangle, and the particle is not a face. Surface 2 is used by the quad,
    // surface 1 by the detail and the particle.
    LwCounts counts = countPolygons(quadWithDetail());
    EXPECT_EQ(counts.faces, 1);
    EXPECT_EQ(counts.triangles, 2);
    EXPECT_EQ(counts.particles, 1);
    EXPECT_EQ(counts.details, 1);
    EXPECT_EQ(counts.surfacesUsed, 2);
}

}  // namespace
