// Building and uploading textures on a real Mesa context: sizes and levels, internal
// formats, sampling parameters, mip contents, normal maps, cube maps, raw and copied
// textures, binding with the LOD bias, release.

#include "texture/texture.h"

#include "platform/diagnostics.h"
#include "platform/settings.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "tests/support/gl_context.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/normalizer_cube_map.h"
#include "texture/texture_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using fixtures::Bytes;

namespace {

// Builds Texture objects from requests, raw pixels and the framebuffer on a small offscreen
// context, then asks the driver for the resulting levels, parameters and texels. The fixture
// writes the pictures a request names, collects the messages shown meanwhile, and resets the
// global caps, settings and render state that tests change. Tests bind the texture before a query,
// since the query helpers read what is bound to the target. The parameterised classes run one test
// body over a table of named cases, while unblackBox is tested on plain bytes without a context.
class TextureBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        loadGlExtensions();
        // Set after the extensions are loaded, so the expected sizes do not depend on the driver's
        // own limit.
        glCaps.maxTextureSize = 2048;
        *renderState = RenderState();
        renderSettings = RenderSettings();
        // The sink holds a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        setMessageSink({});
        renderSettings = RenderSettings();
    }

    // A JPEG of the given size under textures/.
    std::string jpegFile(const std::string& name, int width, int height) {
        files.write("textures/" + name, fixtures::jpeg(fixtures::gradientRgb(width, height), width, height, 3));
        return "textures/" + name;
    }
    // An uncompressed top-down 24-bit TGA from RGB rows.
    std::string tgaFile(const std::string& name, int width, int height, Bytes rgb) {
        // TGA stores blue first, so red and blue change places. The bytes are taken by value,
        // which leaves the caller's rows as they were.
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
        files.write("textures/" + name, fixtures::tga({.width = width, .height = height, .descriptor = 0x20}, rgb));
        return "textures/" + name;
    }

    // A level that was never defined reports width 0, which the tests use to find the end of a mip
    // chain.
    static int level(GLenum target, int lvl, GLenum what) {
        GLint v = 0;
        glGetTexLevelParameteriv(target, lvl, what, &v);
        return v;
    }
    static int param(GLenum target, GLenum what) {
        GLint v = 0;
        glGetTexParameteriv(target, what, &v);
        return v;
    }
    static Bytes readLevel(GLenum target, int lvl, GLenum format, int bytes) {
        // glGetTexImage is not told the buffer's size, so bytes must be at least width × height ×
        // components of that level.
        Bytes out(static_cast<std::size_t>(bytes));
        // By default rows are padded to four bytes. A 2 × 2 level read as red alone would then
        // take more than its four bytes and overrun the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, lvl, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    TestGlContext gl{64, 64};
    fixtures::TestArchive files;
    std::vector<std::string> messages;
};

// Names parameterised cases after their `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest accepts only letters, digits and underscores here, and each name must be unique
    // within its table.
    return info.param.name;
}

// A JPEG of width × height becomes a square texture of `edge`, at most the largest texture.
struct SizeCase {
    const char* name;
    int width, height;
    int maxTextureSize;
    int edge;
    // The expected values agree with 1 − longer side / shorter side: 300 × 200 gives 1 − 1.5 =
    // −0.5, and a square gives 0.
    float lodBias;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// The edge is the longer side raised to a power of two, then limited: 300 becomes 512, while 1024
// with a limit of 256 becomes 256.
const SizeCase sizeCases[] = {
    {"SquareStaysAsItIs", 256, 256, 2048, 256, 0.0f},
    {"WideGrowsToItsWidth", 512, 256, 2048, 512, -1.0f},
    {"OddSizesGrowToThePowerOfTwoAbove", 300, 200, 2048, 512, -0.5f},
    {"TallGrowsToItsHeight", 64, 128, 2048, 128, -1.0f},
    {"EdgeIsClampedToTheLargestTexture", 1024, 1024, 256, 256, 0.0f},
};

class TextureSize : public TextureBuild, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TextureSize, PicturesBecomeSquarePowersOfTwoWithTheirLodBias) {
    const SizeCase& c = GetParam();
    // Has to precede the constructor, which builds the texture at once. SetUp puts the usual limit
    // back for the next case.
    glCaps.maxTextureSize = c.maxTextureSize;
    TextureDesc desc;
    desc.fileName = jpegFile(std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg", c.width, c.height);
    Texture texture(desc);
    ASSERT_NE(texture.glName, 0u);
    EXPECT_EQ(texture.isCubeMap, 0);
    EXPECT_FLOAT_EQ(texture.lodBias, c.lodBias);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), c.edge);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), c.edge);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    texture.release();
}
INSTANTIATE_TEST_SUITE_P(Pictures, TextureSize, ::testing::ValuesIn(sizeCases), caseName<SizeCase>);

// The requested filters and wraps; a mipmapping minification filter gets every level.
struct SamplingCase {
    const char* name;
    GLenum minFilter, magFilter, wrapS, wrapT;
    // Counts level 0 as well: 128, 64, 32, 16, 8, 4, 2, 1 makes eight.
    int levels;
};
void PrintTo(const SamplingCase& c, std::ostream* out) { *out << c.name; }

// Plain GL_LINEAR gets the whole chain too, although it samples only level 0; GL_NEAREST gets a
// single level.
const SamplingCase samplingCases[] = {
    {"TrilinearRepeatHasEveryLevel", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, 8},
    {"LinearClampedAlongSHasEveryLevel", GL_LINEAR, GL_NEAREST, GL_CLAMP, GL_REPEAT, 8},
    {"NearestClampedAlongTHasOneLevel", GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP, 1},
};

class TextureSampling : public TextureBuild, public ::testing::WithParamInterface<SamplingCase> {};

TEST_P(TextureSampling, FiltersAndWrapsAreTheRequestsAndMipLevelsGoDownToOne) {
    const SamplingCase& c = GetParam();
    TextureDesc desc;
    desc.fileName = jpegFile("mips.jpg", 128, 128);
    desc.minFilter = c.minFilter;
    desc.magFilter = c.magFilter;
    desc.wrapS = c.wrapS;
    desc.wrapT = c.wrapT;
    Texture texture(desc);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), static_cast<int>(c.minFilter));
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), static_cast<int>(c.magFilter));
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), static_cast<int>(c.wrapS));
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), static_cast<int>(c.wrapT));
    for (int l = 0; l < c.levels; ++l) EXPECT_EQ(level(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH), 128 >> l) << l;
    // The first level past the expected chain must be undefined, so a surplus level fails as well
    // as a missing one.
    EXPECT_EQ(level(GL_TEXTURE_2D, c.levels, GL_TEXTURE_WIDTH), 0);
    texture.release();
}
INSTANTIATE_TEST_SUITE_P(Requests, TextureSampling, ::testing::ValuesIn(samplingCases), caseName<SamplingCase>);

TEST_F(TextureBuild, MipLevelsHoldTheBoxFilteredPicture) {
    // 4 × 4 grey ramp; level 1 is the truncated mean of each 2 × 2, level 2 of those.
    Bytes rgb;
    // Three equal bytes per texel give the greys 1, 11, 21 up to 151, row by row from the top.
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), 3, std::uint8_t(i * 10 + 1));
    TextureDesc desc;
    desc.fileName = tgaFile("ramp.tga", 4, 4, rgb);
    // This mode asks for an RGBA texture. The TGA has no alpha of its own, so the alpha is
    // expected to be 255 at the smallest level too.
    desc.alphaMode = 2;
    Texture texture(desc);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    // (1 + 11 + 41 + 51) >> 2 = 26, (21 + 31 + 61 + 71) >> 2 = 46, 106, 126; then (26 + 46 + 106 + 126) >> 2 = 76.
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, 1, GL_RED, 4), (Bytes{26, 46, 106, 126}));
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, 2, GL_RED, 1), (Bytes{76}));
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, 2, GL_ALPHA, 1), (Bytes{255}));
    texture.release();
}

TEST(UnblackBox, IsTheColouredTexelsWidenedByATexel) {
    // 8 × 8 RGBA texels, black unless listed: (x, y, red, alpha).
    struct Texel {
        int x, y, red, alpha;
    };
    const struct {
        const char* name;
        std::vector<Texel> texels;
        // A texel's colour reaches one texel from its centre under linear filtering. Texel (3, 5)
        // has its centre at (3.5, 5.5), so the box runs from 2.5 to 4.5 along s and from 4.5 to
        // 6.5 along t, in eighths. A picture without colour gives a box of no area at the middle,
        // and an empty initialiser stands for the rectangle's default.
        TexCoordRect want;
    } cases[] = {
        {"one texel", {{3, 5, 200, 255}}, {2.5f / 8, 4.5f / 8, 4.5f / 8, 6.5f / 8}},
        {"two corners of a block", {{2, 1, 1, 255}, {5, 6, 9, 255}}, {1.5f / 8, 0.5f / 8, 6.5f / 8, 7.5f / 8}},
        // Colour counts whatever the alpha; an alpha without colour adds nothing.
        {"colour without alpha", {{4, 4, 50, 0}}, {3.5f / 8, 3.5f / 8, 5.5f / 8, 5.5f / 8}},
        {"alpha without colour", {{4, 4, 0, 255}}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"all black", {}, {0.5f, 0.5f, 0.5f, 0.5f}},
        // A texel on the border reaches the opposite one through the wrap.
        {"on the left border", {{0, 3, 10, 255}}, {}},
        {"on the bottom border", {{3, 7, 10, 255}}, {}},
    };
    for (const auto& c : cases) {
        Bytes rgba(8 * 8 * 4, 0);
        for (const Texel& t : c.texels) {
            // Only red and alpha are written; green and blue stay 0, so red alone decides whether
            // a texel is black.
            rgba[std::size_t(4 * (8 * t.y + t.x))] = std::uint8_t(t.red);
            rgba[std::size_t(4 * (8 * t.y + t.x) + 3)] = std::uint8_t(t.alpha);
        }
        const TexCoordRect got = unblackBox(rgba.data(), 8);
        EXPECT_FLOAT_EQ(got.s0, c.want.s0) << c.name;
        EXPECT_FLOAT_EQ(got.t0, c.want.t0) << c.name;
        EXPECT_FLOAT_EQ(got.s1, c.want.s1) << c.name;
        EXPECT_FLOAT_EQ(got.t1, c.want.t1) << c.name;
    }
}

TEST_F(TextureBuild, EveryLevelOfAPictureKnowsWhereItIsBlack) {
    // 4 × 4, lit at (1, 1) only: level 0 round it, level 1 (2 × 2, the texel (0, 0)) and
    // level 2 reach the border.
    Bytes rgb(4 * 4 * 3, 0);
    // The red byte of texel (1, 1), at three bytes a texel and four texels a row.
    rgb[3 * (4 * 1 + 1)] = 255;
    TextureDesc desc;
    desc.fileName = tgaFile("dot.tga", 4, 4, rgb);
    Texture texture(desc);
    // One box for each of the levels 4 × 4, 2 × 2 and 1 × 1.
    ASSERT_EQ(texture.unblackBoxes.size(), 3u);
    // The lit texel's centre is at 1.5, and one texel to either side gives 0.5 and 2.5 out of 4.
    EXPECT_FLOAT_EQ(texture.unblackBoxes[0].s0, 0.5f / 4);
    EXPECT_FLOAT_EQ(texture.unblackBoxes[0].s1, 2.5f / 4);
    // The dot fades but does not vanish on the way down: 255 >> 2 = 63 at level 1 and 63 >> 2 = 15
    // at level 2. In both levels it touches the border, so the box opens to the full range.
    EXPECT_FLOAT_EQ(texture.unblackBoxes[1].s0, 0.0f);
    EXPECT_FLOAT_EQ(texture.unblackBoxes[2].s1, 1.0f);
    texture.release();

    // A compressed picture's black may not stay black: unknown.
    renderSettings.useCompression = 1;
    // The request is the same as before, so only the compression setting can account for the
    // missing boxes.
    Texture packed(desc);
    EXPECT_TRUE(packed.unblackBoxes.empty());
    packed.release();
}

// A 2 × 2 picture of 200 grey with a mask of 0, 30, 90 and 255: the alpha modes 3 and 4 take
// the alpha from the mask's brightness.
struct MaskCase {
    const char* name;
    int mode;
    int invert;
    bool maskExists;
    // The four texels' alpha in the order of the file's rows, top row first.
    Bytes alpha;
    int red;
};
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

// Mode 4 gives 255 − mask, so 30 becomes 225 and 90 becomes 165. Inverting turns the picture's 200
// into 255 − 200 = 55 but leaves the alpha as it was. Without a readable mask the texture is still
// built, opaque.
const MaskCase maskCases[] = {
    {"Mode4TakesTheInverseOfTheMask", 4, 0, true, {255, 225, 165, 0}, 200},
    {"Mode3TakesTheMask", 3, 0, true, {0, 30, 90, 255}, 200},
    {"InvertingInvertsThePictureNotTheMask", 4, 1, true, {255, 225, 165, 0}, 55},
    {"MissingMaskKeepsThePicture", 4, 0, false, {255, 255, 255, 255}, 200},
};

class TextureMask : public TextureBuild, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(TextureMask, MaskPicturesGiveTheAlpha) {
    const MaskCase& c = GetParam();
    TextureDesc desc;
    desc.fileName = tgaFile("colour.tga", 2, 2, Bytes(12, 200));
    // Each mask texel has equal red, green and blue, so its brightness is that same number however
    // the channels are weighted.
    desc.maskFileName = c.maskExists ? tgaFile("mask.tga", 2, 2, {0, 0, 0, 30, 30, 30, 90, 90, 90, 255, 255, 255})
                                     : "textures/none.tga";
    desc.alphaMode = c.mode;
    desc.invertColors = c.invert;
    desc.minFilter = GL_NEAREST;
    Texture texture(desc);
    ASSERT_NE(texture.glName, 0u);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, 0, GL_ALPHA, 4), c.alpha);
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, 0, GL_RED, 4), Bytes(4, std::uint8_t(c.red)));
    texture.release();
}
INSTANTIATE_TEST_SUITE_P(AlphaModes, TextureMask, ::testing::ValuesIn(maskCases), caseName<MaskCase>);

struct CompressionCase {
    const char* name;
    int alphaMode;
    bool keepsAlpha;
};
void PrintTo(const CompressionCase& c, std::ostream* out) { *out << c.name; }

const CompressionCase compressionCases[] = {
    {"RgbRequestHasNoAlpha", 0, false},
    {"RgbaRequestKeepsTheAlpha", 4, true},
};

class TextureCompression : public TextureBuild, public ::testing::WithParamInterface<CompressionCase> {};

TEST_P(TextureCompression, UsesTheGenericCompressedFormats) {
    const CompressionCase& c = GetParam();
    // Read while the texture is being built, so it must be set before the constructor runs.
    // TearDown resets it.
    renderSettings.useCompression = 1;
    TextureDesc desc;
    desc.fileName = jpegFile("packed.jpg", 64, 64);
    desc.alphaMode = c.alphaMode;
    Texture texture(desc);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB), GL_TRUE);
    // 64 >> 6 = 1: compressed textures have the whole chain down to a single texel too.
    EXPECT_EQ(level(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH), 1);
    // The driver picks the encoding; the RGBA request keeps an alpha channel, the RGB one none.
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE) > 0, c.keepsAlpha);
    texture.release();
}
INSTANTIATE_TEST_SUITE_P(Requests, TextureCompression, ::testing::ValuesIn(compressionCases),
                         caseName<CompressionCase>);

// Requests whose picture cannot be read leave glName 0 and show no message.
struct ReadCase {
    const char* name;
    const char* file;  // under textures/
    bool written;      // as an 8 × 8 JPEG
    // Plain integers for both kinds, so that the table can hold values outside the named ones.
    int kind;
    int fileKind;
    bool builds;
};
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// An unknown file kind fails even though the file is there, while an unknown request kind falls
// back to an ordinary picture.
const ReadCase readCases[] = {
    {"MissingFile", "missing.jpg", false, TextureDesc::Picture, TextureDesc::ByExtension, false},
    {"MissingFileWithoutExtension", "no_extension", false, TextureDesc::Picture, TextureDesc::ByExtension, false},
    {"MissingFileOfUnknownExtension", "bad.bmp", false, TextureDesc::Picture, TextureDesc::ByExtension, false},
    {"UnknownFileKind", "k.jpg", true, TextureDesc::Picture, 7, false},
    {"UnknownRequestKindBuildsAPicture", "k.jpg", true, 9, TextureDesc::ByExtension, true},
    // The four-letter "jpeg" form is not read for normal maps.
    {"NormalMapFromFourLetterJpeg", "height.jpeg", true, TextureDesc::NormalMap, TextureDesc::ByExtension, false},
};

class TextureRead : public TextureBuild, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextureRead, UnreadablePicturesLeaveNoTextureObjectAndNoMessage) {
    const ReadCase& c = GetParam();
    TextureDesc desc;
    desc.kind = c.kind;
    desc.fileKind = c.fileKind;
    desc.fileName = c.written ? jpegFile(c.file, 8, 8) : std::string("textures/") + c.file;
    Texture texture(desc);
    EXPECT_EQ(texture.glName != 0, c.builds);
    // Also called on textures whose build failed, so release has to cope with glName 0. The
    // message check comes afterwards and covers it as well.
    texture.release();
    EXPECT_TRUE(messages.empty());
}
INSTANTIATE_TEST_SUITE_P(Requests, TextureRead, ::testing::ValuesIn(readCases), caseName<ReadCase>);

TEST_F(TextureBuild, NormalMapsUploadAsBgraWithTheirWholeChain) {
    TextureDesc desc;
    desc.kind = TextureDesc::NormalMap;
    // Every texel has the same height, so there is no slope and each normal points straight out of
    // the surface.
    desc.fileName = tgaFile("flat.tga", 8, 8, Bytes(8 * 8 * 3, 90));
    desc.minFilter = GL_NEAREST;  // ignored: normal maps always filter trilinearly
    // Ignored like the filter: the wrap read back below is GL_REPEAT.
    desc.wrapS = GL_CLAMP;
    Texture texture(desc);
    ASSERT_NE(texture.glName, 0u);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(level(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH), 1);
    // The normal points along blue; level 1 shows the 128-decodes-to-1/127 bias.
    const Bytes level0 = readLevel(GL_TEXTURE_2D, 0, GL_RGBA, 8 * 8 * 4);
    const Bytes level1 = readLevel(GL_TEXTURE_2D, 1, GL_RGBA, 4 * 4 * 4);
    // The x and y parts are 128 and the z part is full. The next level has 254 in blue, which sets
    // a filtered level apart from a copied one.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(Bytes(&level0[i * 4], &level0[i * 4] + 4), (Bytes{128, 128, 255, 255}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Bytes(&level1[i * 4], &level1[i * 4] + 4), (Bytes{128, 128, 254, 255}));
    texture.release();
}

TEST_F(TextureBuild, NormaliserCubeMapHoldsTheComputedFaces) {
    TextureDesc desc;
    desc.kind = TextureDesc::NormalizerCubeMap;
    desc.cubeSize = 16;
    Texture texture(desc);
    EXPECT_EQ(texture.isCubeMap, 1);
    ASSERT_NE(texture.glName, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture.glName);
    EXPECT_EQ(param(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(param(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    Bytes expected(16 * 16 * 3);
    for (int face = 0; face < 6; ++face) {
        // The expected bytes come from the same function that computes the faces, so this checks
        // their upload, order and format, not the vectors themselves.
        normalizerFace(face, 16, expected.data());
        // The six face targets are consecutive values starting at positive X, so the face number
        // can be added.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face;
        EXPECT_EQ(level(target, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
        EXPECT_EQ(readLevel(target, 0, GL_RGB, 16 * 16 * 3), expected) << "face " << face;
    }
    // Cube maps are supported up to here, so the message expected further down can come only from
    // the cleared cap.
    EXPECT_TRUE(messages.empty());
    texture.release();

    glCaps.ARB_texture_cube_map = 0;  // a driver without cube maps: one message, then built anyway
    Texture again(desc);
    EXPECT_EQ(messages, std::vector<std::string>{"Cube mapping not supported!"});
    EXPECT_NE(again.glName, 0u);
    again.release();
}

TEST_F(TextureBuild, CubeMapsFromFilesAreRefused) {
    TextureDesc desc;
    desc.kind = TextureDesc::CubeMapFromFiles;
    // A readable face is supplied, so the refusal is not caused by a missing file.
    desc.faceFileNames[0] = jpegFile("face.jpg", 8, 8);
    Texture texture(desc);
    // The kind is recorded even though no texture object is made, so isCubeMap alone does not mean
    // there is something to bind.
    EXPECT_EQ(texture.isCubeMap, 1);
    EXPECT_EQ(texture.glName, 0u);
    EXPECT_EQ(messages, std::vector<std::string>{"Incorrect parameters for cube map loader!!!"});
    messages.clear();
    glCaps.ARB_texture_cube_map = 0;
    Texture(desc).release();
    // The missing support is reported first and does not stop the loader, which then reports the
    // refusal as well.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Cube mapping not supported!", "Incorrect parameters for cube map loader!!!"}));
}

// Raw pixels uploaded with 3 and 4 internal components, which the driver reports as given.
struct RawCase {
    const char* name;
    int layout;
    int internal;  // 0: not checked
    int width;
};
void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

// Layout 2 is neither of the named ones. The texture object is still created, but its level 0
// stays undefined and reports width 0.
const RawCase rawCases[] = {
    {"RgbBytes", Texture::Rgb, 3, 32},
    {"RgbaBytes", Texture::Rgba, 4, 32},
    {"UnknownLayoutUploadsNothing", 2, 0, 0},
};

class RawTexture : public TextureBuild, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawTexture, IsASingleLevelRenderTarget) {
    const RawCase& c = GetParam();
    // Four bytes a texel is enough for either layout; the RGB case reads only the first three
    // quarters.
    const Bytes zeros(32 * 32 * 4, 0);
    Texture texture(32, 32, zeros.data(), c.layout);
    ASSERT_NE(texture.glName, 0u);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), c.width);
    if (c.internal) {
        EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internal);
    }
    // GL's default minification filter needs a full mip chain, and a texture with a single level
    // would be incomplete under it.
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_FLOAT_EQ(texture.lodBias, 0.0f);
    texture.release();
}
INSTANTIATE_TEST_SUITE_P(Layouts, RawTexture, ::testing::ValuesIn(rawCases), caseName<RawCase>);

TEST_F(TextureBuild, CopyFromFramebufferTakesTheLowerLeftSquare) {
    const Bytes zeros(32 * 32 * 4, 0);
    // Starts as transparent black, so texels the copy does not reach can be told from copied ones.
    Texture texture(32, 32, zeros.data(), Texture::Rgba);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);  // the lower-left 8 × 8 red
    // Clears obey the scissor box, so the second one repaints only this corner. GL counts from the
    // lower left, and texel (0, 0) of the copy should therefore be red.
    glScissor(0, 0, 8, 8);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Framebuffer copies take their pixels from the read buffer, so it has to be the one just
    // cleared.
    glReadBuffer(GL_BACK);
    // Copies 16 × 16 pixels into the 32 × 32 texture: (10, 10) lies inside the square and (20, 20)
    // beyond it. The texture must still be bound afterwards, since readLevel reads the bound one.
    texture.copyFromFramebuffer(16);
    const Bytes texels = readLevel(GL_TEXTURE_2D, 0, GL_RGBA, 32 * 32 * 4);
    auto at = [&](int x, int y) { return Bytes(texels.begin() + (y * 32 + x) * 4, texels.begin() + (y * 32 + x) * 4 + 4); };
    EXPECT_EQ(at(0, 0), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(at(10, 10), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(at(20, 20), (Bytes{0, 0, 0, 0}));  // beyond the copied square
    texture.release();
}

TEST_F(TextureBuild, BindingSetsTheLodBiasOnlyWhenItChanges) {
    // Without the extension bind leaves the bias alone, and the checks that follow would have
    // nothing to measure.
    ASSERT_TRUE(glCaps.EXT_texture_lod_bias);
    auto bias = [] {
        GLfloat v = 0;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, &v);
        return v;
    };
    TextureDesc desc;
    desc.fileName = jpegFile("wide.jpg", 64, 32);
    Texture wide(desc);
    // 64 × 32 gives 1 − 64 / 32 = −1, which differs from the initial 0, so the first bind has
    // something to send.
    ASSERT_FLOAT_EQ(wide.lodBias, -1.0f);
    wide.bind();
    EXPECT_FLOAT_EQ(bias(), -1.0f);
    EXPECT_FLOAT_EQ(renderState->units[0].appliedLodBias, -1.0f);
    // Behind the cache's back: a second bind of the same bias issues nothing.
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.0f);
    wide.bind();
    // Still the 0 set directly above: the recorded bias was already −1, so bind sent nothing. The
    // texture itself is bound all the same, as the query below shows.
    EXPECT_FLOAT_EQ(bias(), 0.0f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), wide.glName);

    glCaps.EXT_texture_lod_bias = 0;  // without the extension the bias is never touched
    // A record that differs from the texture's −1 would normally make bind send the bias, so an
    // unchanged driver value shows that the missing extension prevents it.
    renderState->units[0].appliedLodBias = 5.0f;
    wide.bind();
    EXPECT_FLOAT_EQ(bias(), 0.0f);
    wide.release();
}

TEST_F(TextureBuild, ReleaseDeletesTheObjectAndTheRenderStateForgetsIt) {
    TextureDesc desc;
    desc.fileName = jpegFile("gone.jpg", 8, 8);
    Texture texture(desc);
    // Kept because release sets glName to 0, and the driver is asked about the old name
    // afterwards.
    const GLuint name = texture.glName;
    ASSERT_TRUE(glIsTexture(name));
    // Both the requested and the applied pointer are set, since either would be left pointing at a
    // dead object once the texture goes out of scope.
    renderState->units[0].texture = &texture;
    renderState->units[0].appliedTexture = &texture;
    texture.release();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(texture.glName, 0u);
    EXPECT_EQ(renderState->units[0].texture, nullptr);
    EXPECT_EQ(renderState->units[0].appliedTexture, nullptr);
}

}  // namespace
