// SURF chunks: material values, flags, transparency rules, texture layers, the shared
// texture request and the three image-map projections.

#include "tests/lwo/lwo_test_support.h"

#include <SDL2/SDL_opengl.h>

#include <cmath>

namespace {

constexpr float pi = 3.14159265f;

// One triangle over the given file points (LightWave axes), surface "S", then the SURF.
LwobBytes objectWithSurface(const LwobBytes& surfBody,
                            std::initializer_list<std::initializer_list<float>> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) {
    // The triangle names points 0, 1 and 2, so a caller's list needs at least three points.
    // Further chunks can be appended to the returned object.
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    return LwobBytes()
        .chunk("PNTS", pointsChunkBody(points))
        .chunk("SRFS", namesBody({"S"}))
        .chunk("POLS", polys)
        .chunk("SURF", surfBody);
}

// A SURF body starts with the surface's name, here the one listed in SRFS, and its sub-chunks are
// appended after it.
LwobBytes surf() { return lwString("S"); }

// CTEX opens the layer and the sub-chunks after it describe that layer, so CTEX has to come first.
// TFLG 2 selects the Y axis. Tests append the result to a surface body with raw(), as it is
// already framed as sub-chunks.
LwobBytes planarColorLayer(const char* image = "Images\\brick.jpg") {
    return LwobBytes()
        .sub("CTEX", lwString("Planar Image Map"))
        .sub("TIMG", lwString(image))
        .sub("TFLG", u16Body(2))
        .sub("TSIZ", vec3Body(2, 2, 2));
}

// The material values scale the colour: green 51 is 51/255 = 0.2, luminosity 0.5 makes its
// emission 0.1, and diffuse 0.8 on a full red stays 0.8. The fourth COLR byte, 99, must not reach
// the alpha, which is 1 in all three colours.
TEST_F(ObjectFiles, MaterialValuesFollowTheColour) {
    auto mesh = load(objectWithSurface(surf()
                                           .sub("COLR", LwobBytes().u8(255).u8(51).u8(0).u8(99))
                                           .sub("FLAG", u16Body(0x104))
                                           .sub("VLUM", f32Body(0.5f))
                                           .sub("VDIF", f32Body(0.8f))
                                           .sub("VSPC", f32Body(0.3f))
                                           .sub("GLOS", u16Body(64))
                                           .sub("VRFL", f32Body(0.25f))));
    const Surface& s = *mesh->surfaces[0];
    EXPECT_FLOAT_EQ(s.color[0], 1.0f);
    EXPECT_NEAR(s.color[1], 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(s.color[3], 1.0f);
    EXPECT_NEAR(s.emission[1], 0.1f, 1e-6);
    EXPECT_NEAR(s.diffuse[0], 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(s.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(s.emission[3], 1.0f);
    EXPECT_FLOAT_EQ(s.reflectivity, 0.25f);
    // The flags are compared whole, so the other bit set in 0x104 must not add a flag of its own.
    EXPECT_EQ(s.flags, std::uint32_t(DoubleSided));
    // The surface has no texture layer, so loading it must ask for no texture.
    EXPECT_TRUE(requests().empty());
}

// One surface body and what it should load as. The one alpha value is expected in both the diffuse
// and the emission colour.
struct FlagCase {
    const char* what;
    LwobBytes body;
    std::uint32_t flags;
    float diffuseAlpha;
    float alphaRef;
};

TEST_F(ObjectFiles, TransparencyRules) {
    // TTEX opens a layer of its own, so this can follow a colour layer without changing it.
    const LwobBytes smoke = LwobBytes().sub("TTEX", lwString("Planar Image Map")).sub("TIMG", lwString("Images\\smoke.jpg"));
    // VTRN is transparency, so opacity is one minus it. Alone it becomes the material's alpha: 0.5
    // gives 0.5. Together with a transparency picture it moves to the alpha test instead: 0.25
    // gives a reference of 0.75 while the material's alpha stays 1. Cases without an alpha test
    // keep the reference at 1.
    const FlagCase cases[] = {
        {"partial opacity blends", surf().sub("VTRN", f32Body(0.5f)), Transparent, 0.5f, 1.0f},
        {"a transparency picture blends by the colour's alpha",
         surf().raw(planarColorLayer().str()).raw(smoke.str()), Transparent | HasColorMap, 1.0f, 1.0f},
        {"picture and partial opacity cut out by alpha test",
         surf().sub("VTRN", f32Body(0.25f)).raw(planarColorLayer().str()).raw(smoke.str()), AlphaTested | HasColorMap,
         1.0f, 0.75f},
        {"additive wins over transparent", surf().sub("FLAG", u16Body(0x200)).sub("VTRN", f32Body(0.5f)), Additive,
         0.5f, 1.0f},
        {"luminosity alone is additive",
         surf().sub("LTEX", lwString("Planar Image Map")).sub("TIMG", lwString("glow.png")),
         Additive | HasLuminosityMap, 1.0f, 1.0f},
    };
    for (const FlagCase& c : cases) {
        auto mesh = load(objectWithSurface(c.body));
        const Surface& s = *mesh->surfaces[0];
        // Equality rather than a bit test also proves what is absent, such as Transparent in the
        // additive case.
        EXPECT_EQ(s.flags, c.flags) << c.what;
        EXPECT_FLOAT_EQ(s.diffuse[3], c.diffuseAlpha) << c.what;
        EXPECT_FLOAT_EQ(s.emission[3], c.diffuseAlpha) << c.what;
        EXPECT_FLOAT_EQ(s.alphaRef, c.alphaRef) << c.what;
    }
}

TEST_F(ObjectFiles, TransparencyPictureMasksTheColourRequest) {
    auto mesh = load(objectWithSurface(
        surf()
            .raw(planarColorLayer().str())
            .sub("TTEX", lwString("Planar Image Map"))
            .sub("TIMG", lwString("Images\\smoke.jpg"))
            .sub("BTEX", lwString("Planar Image Map"))
            .sub("TIMG", lwString("C:\\lw\\Images\\bump.png"))
            .sub("TWRP", LwobBytes().u16(0).u16(0))));
    // Three layers give two requests: the transparency picture is not requested by itself but
    // travels as the mask of the colour picture.
    ASSERT_EQ(requests().size(), 2u);
    const TextureDesc& color = requests()[0].desc;
    EXPECT_EQ(color.fileName, "textures/brick.jpg");
    EXPECT_EQ(color.alphaMode, 4);
    EXPECT_EQ(color.maskFileName, "textures/smoke.jpg");
    const TextureDesc& bump = requests()[1].desc;
    // The directory part goes, drive letter included, up to the last backslash.
    EXPECT_EQ(bump.fileName, "textures/bump.png");
    // The alpha mode is back at 0 for the bump picture, so the mode, not the mask name, tells
    // whether a request is a masked one.
    EXPECT_EQ(bump.alphaMode, 0);
    EXPECT_EQ(bump.wrapS, GLenum(GL_REPEAT));  // the bump layer ignores its wrap modes
    // The mask name stays on the shared request.
    EXPECT_EQ(bump.maskFileName, "textures/smoke.jpg");
    const Surface& s = *mesh->surfaces[0];
    // The surface holds the very pointers the requests returned. The transparency slot stays empty
    // because its picture went into the colour texture.
    EXPECT_EQ(s.textures[ColorChannel], requests()[0].returned);
    EXPECT_EQ(s.textures[BumpChannel], requests()[1].returned);
    EXPECT_EQ(s.textures[TransparencyChannel], nullptr);
    EXPECT_EQ(s.flags, std::uint32_t(Transparent | HasColorMap | HasBumpMap));
}

// The fixed request order, the last layer of a channel winning, the wrap modes and the RIMG
// name used as written.
TEST_F(ObjectFiles, LayersAreRequestedInTheirFixedOrder) {
    // The file order is luminosity, specular, colour twice, diffuse, reflection, which differs
    // from the expected request order. RIMG follows the specular layer's TIMG and must not replace
    // that layer's picture.
    auto mesh = load(objectWithSurface(
        surf()
            .sub("LTEX", lwString("Planar Image Map"))
            .sub("TIMG", lwString("lum.png"))
            .sub("STEX", lwString("Planar Image Map"))
            .sub("TIMG", lwString("Images\\chrome.jpg"))
            .sub("RIMG", lwString("textures/env.jpg"))
            .sub("CTEX", lwString("Planar Image Map"))
            .sub("TIMG", lwString("first.jpg"))
            .sub("CTEX", lwString("Planar Image Map"))
            .sub("TIMG", lwString("second.jpg"))
            .sub("TWRP", LwobBytes().u16(0).u16(2))
            .sub("TVEL", vec3Body(1, 0, 0))
            .sub("DTEX", lwString("Spherical Image Map"))
            .sub("TIMG", lwString("dif.jpg"))
            .sub("RTEX", lwString("Cubic Image Map"))
            .sub("TIMG", lwString("none.jpg"))));
    std::vector<std::string> names;
    // A request without a file name shows up as "(none)" in the comparison, so it can't go
    // unnoticed.
    for (const RecordedRequest& r : requests()) names.push_back(r.desc.fileName.value_or("(none)"));
    EXPECT_EQ(names, (std::vector<std::string>{"textures/second.jpg", "textures/dif.jpg", "textures/env.jpg",
                                               "textures/chrome.jpg", "textures/lum.png"}));
    // The two TWRP values are S then T: 0 clamps and 2 repeats.
    EXPECT_EQ(requests()[0].desc.wrapS, GLenum(GL_CLAMP));
    EXPECT_EQ(requests()[0].desc.wrapT, GLenum(GL_REPEAT));
    // The diffuse layer has no TWRP. It must repeat even though the colour request before it
    // clamped, so wrap modes may not carry over from one request to the next.
    EXPECT_EQ(requests()[1].desc.wrapS, GLenum(GL_REPEAT));
    const Surface& s = *mesh->surfaces[0];
    EXPECT_EQ(s.flags, std::uint32_t(HasColorMap | HasDiffuseMap | HasReflectionImage | HasSpecularMap | HasLuminosityMap));
    // TVEL follows the second CTEX, so the velocity belongs to the colour channel.
    EXPECT_FLOAT_EQ(s.velocities[ColorChannel].x, 1.0f);
    EXPECT_EQ(s.textureFiles[ColorChannel], "textures/second.jpg");
    EXPECT_EQ(s.textureFiles[ReflectionImageChannel], "textures/env.jpg");
    EXPECT_EQ(s.textures[ReflectionChannel], nullptr);  // an unknown projection asks for nothing
    EXPECT_EQ(s.textureFiles[ReflectionChannel], "");
    EXPECT_EQ(s.base.texCoords[ReflectionChannel], nullptr);
    EXPECT_NE(s.base.texCoords[DiffuseChannel], nullptr);
    // The specular picture is requested, yet no coordinates are computed for it although its
    // projection is a known one. Code that draws this channel can't count on an array here.
    EXPECT_EQ(s.base.texCoords[SpecularChannel], nullptr);
}

TEST_F(ObjectFiles, SurfaceNamesPickTheTarget) {
    // The one polygon uses the first surface. The other two have no triangles and must still
    // exist, as the count of 3 checks.
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    auto mesh = load(LwobBytes()
                         .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
                         .chunk("SRFS", namesBody({"Twin", "Other", "Twin"}))
                         .chunk("POLS", polys)
                         .chunk("SURF", lwString("Twin").sub("VRFL", f32Body(0.5f)))
                         .chunk("SURF", lwString("Nobody").sub("VRFL", f32Body(0.75f))));
    ASSERT_EQ(mesh->surfaceCount, 3);
    EXPECT_FLOAT_EQ(mesh->surfaces[2]->reflectivity, 0.5f);  // the last equal name wins
    // Surface 0 is also called "Twin", but the first SURF chunk went to index 2. Its value
    // therefore comes from the "Nobody" chunk alone.
    EXPECT_FLOAT_EQ(mesh->surfaces[0]->reflectivity, 0.75f); // no match: surface 0
    EXPECT_FLOAT_EQ(mesh->surfaces[1]->reflectivity, 0.0f);
}

// One projection, the point it is applied to and the coordinates expected there. The extra
// sub-chunks are appended last, so they belong to the layer being tested.
struct ProjectionCase {
    const char* what;
    const char* type;
    std::uint16_t axis;
    float filePoint[3];
    float s, t;
    LwobBytes extra = {};
};

// Derivations use the file's own axes (dz is the file z): see each case.
TEST_F(ObjectFiles, ProjectionsGiveTheExpectedCoordinates) {
    // The round maps turn angles into fractions: s = 1 − heading/2π, so π/2 takes off 0.25, and on
    // spheres t = 0.5 − pitch/π. The wrap counts multiply the finished value, 0.75 × 3 = 2.25, so
    // coordinates may exceed 1.
    const ProjectionCase cases[] = {
        // Planar on Y, size 2: s = 0.5 + dx/2 = 1, t = 0.5 − dz/2 = 0.
        {"planar Y", "Planar Image Map", 2, {1, 0, 1}, 1.0f, 0.0f},
        // Planar on Z: s = 0.5 + dx/2, t = 0.5 − dy/2.
        {"planar Z", "Planar Image Map", 0, {1, -1, 5}, 1.0f, 1.0f},
        // Cylindrical on Y: heading of (−dx, dz) = (0, 1) is 0, s = 1; t = 0.5 − dy/2.
        {"cylindrical Y front", "Cylindrical Image Map", 2, {0, 0, 1}, 1.0f, 0.5f},
        // (−1, 0): heading +π/2, s = 1 − 0.25.
        {"cylindrical Y side", "Cylindrical Image Map", 2, {1, 0, 0}, 0.75f, 0.5f},
        // TFP0 3 multiplies s; TFP1 belongs to spherical maps only.
        {"cylindrical wrap", "Cylindrical Image Map", 2, {1, 0, 0}, 2.25f, 0.5f,
         LwobBytes().sub("TFP0", f32Body(3)).sub("TFP1", f32Body(5))},
        // Spherical on Y: (−dx, dy, dz) = (−1, 0, 0): heading +π/2, pitch 0.
        {"spherical Y equator", "Spherical Image Map", 2, {1, 0, 0}, 0.75f, 0.5f},
        // (0, 1, 0): straight up, heading 0, pitch π/2: t = 0.5 − 0.5.
        {"spherical Y pole", "Spherical Image Map", 2, {0, 1, 0}, 1.0f, 0.0f},
        // TFP1 2 doubles t of the equator point.
        {"spherical wrap", "Spherical Image Map", 2, {1, 0, 0}, 0.75f, 1.0f, LwobBytes().sub("TFP1", f32Body(2))},
    };
    for (const ProjectionCase& c : cases) {
        LwobBytes body = surf()
                             .sub("CTEX", lwString(c.type))
                             .sub("TIMG", lwString("x.jpg"))
                             .sub("TFLG", u16Body(c.axis))
                             .sub("TSIZ", vec3Body(2, 2, 2))
                             .raw(c.extra.str());
        // The tested point is the first of the file, and its coordinates are the first pair of the
        // array. The other two points merely complete the triangle.
        auto mesh = load(objectWithSurface(body, {{c.filePoint[0], c.filePoint[1], c.filePoint[2]}, {9, 9, 9}, {8, 8, 8}}));
        const float* st = mesh->surfaces[0]->base.texCoords[ColorChannel];
        // The assertion has to stop the test here, since the next lines read through the pointer.
        ASSERT_NE(st, nullptr) << c.what;
        EXPECT_NEAR(st[0], c.s, 1e-5) << c.what;
        EXPECT_NEAR(st[1], c.t, 1e-5) << c.what;
    }
}

TEST(ImageMapAngles, HeadingAndPitch) {
    struct Case {
        float x, z, heading;
    };
    // The heading is 0 towards +z and grows towards −x: π/2 there and π at −z. It does not wrap at
    // π: (1, −1) gives 5π/4, not −3π/4, and the jump of a full turn lies at +x, which itself gives
    // −π/2. The zero vector is defined as heading 0.
    const Case headings[] = {{0, 0, 0},       {1, 0, -pi / 2},      {-1, 0, pi / 2},     {0, 1, 0},
                             {1, 1, -pi / 4}, {-1, -1, 3 * pi / 4}, {1, -1, 5 * pi / 4}, {0, -1, pi}};
    for (const Case& c : headings) EXPECT_NEAR(xzToHeading(c.x, c.z), c.heading, 1e-6) << c.x << ", " << c.z;

    // Both start at 1, a value none of the calls should give, so a result that was not written is
    // noticed.
    float h = 1, p = 1;
    // Straight down has no horizontal part to take a heading from, so the heading must be 0.
    xyzToHeadingPitch(0, -2, 0, &h, &p);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_FLOAT_EQ(p, -pi / 2);
    // The zero vector must overwrite the −π/2 left by the call before with pitch 0.
    xyzToHeadingPitch(0, 0, 0, &h, &p);
    EXPECT_FLOAT_EQ(p, 0);
    xyzToHeadingPitch(1, 1, 0, &h, &p);  // 45° up, facing −π/2
    EXPECT_NEAR(h, -pi / 2, 1e-6);
    EXPECT_NEAR(p, pi / 4, 1e-6);
}

// Sub-chunks that claim more bytes than their chunk holds are cut at the chunk's end.
TEST_F(ObjectFiles, SubChunksNeverReadPastTheirChunk) {
    LwobBytes body = surf().sub("VRFL", f32Body(0.5f));
    body.tag("TIMG").u16(400).raw("abc");  // no layer yet, and a lying size
    // The SRFS chunk behind the surface gives an overrunning read real bytes to land on: 400 are
    // claimed and 3 are there. The reflectivity read earlier must survive.
    auto mesh = load(objectWithSurface(body).chunk("SRFS", namesBody({"late"})));
    EXPECT_FLOAT_EQ(mesh->surfaces[0]->reflectivity, 0.5f);

    LwobBytes lying = surf().sub("CTEX", lwString("Planar Image Map"));
    // The string has no closing zero either, so the chunk's end has to end the name.
    lying.tag("TIMG").u16(200).raw("Images\\unterminated");
    auto second = load(objectWithSurface(lying));
    // The first file had no layer to hold a picture, so the one request comes from this file.
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].desc.fileName, "textures/unterminated");
}

// Sub-chunks of odd size are followed by a pad byte, as chunks are; one cut short by the end
// of its chunk takes nothing from beyond it.
TEST_F(ObjectFiles, OddSubChunksAreFollowedByTheirPadByte) {
    LwobBytes body = surf();
    // The length 4 is passed because a string built from the bare literal would stop at the zero
    // and lose the pad byte. The size field says 3, as the pad is not counted. A reader that did
    // not skip it would look for the VRFL tag one byte too early and miss the value.
    body.tag("XTRA").u16(3).raw(std::string("abc\0", 4));
    body.sub("VRFL", f32Body(0.5f));
    auto mesh = load(objectWithSurface(body));
    EXPECT_FLOAT_EQ(mesh->surfaces[0]->reflectivity, 0.5f);

    LwobBytes last = surf().sub("VRFL", f32Body(0.25f));
    last.tag("XTRA").u16(3).raw("abc");  // the chunk ends before the pad
    auto cut = load(objectWithSurface(last));
    // The value in front of the cut sub-chunk must be kept; a missing pad byte does not spoil the
    // surface.
    EXPECT_FLOAT_EQ(cut->surfaces[0]->reflectivity, 0.25f);
}

}  // namespace
