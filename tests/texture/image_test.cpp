// Pixel arithmetic of pictures and textures, on the CPU: conversions, squaring, alpha modes,
// mip levels, normal maps and the normaliser cube map.

#include "texture/alpha_modes.h"
#include "texture/image.h"
#include "texture/mip_chain.h"
#include "texture/normalizer_cube_map.h"

#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

namespace {

// The bytes are taken as given, so the caller must supply as many as the format and size call for.
// Only the indexed format needs a palette.
Image make(PixelFormat format, int width, int height, Bytes pixels, Bytes palette = {}) {
    Image image;
    image.format = format;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    image.palette = std::move(palette);
    return image;
}

// Steps four bytes per texel, so the picture must already be in a four-byte layout such as Rgba8
// or NormalMap.
const std::uint8_t* texel(const Image& image, int row, int column) {
    return image.pixels.data() + (static_cast<std::size_t>(row) * image.width + column) * 4;
}

Bytes rgbaAt(const Image& image, int row, int column) {
    const std::uint8_t* t = texel(image, row, column);
    return Bytes(t, t + 4);
}

}  // namespace

// Layouts without alpha become opaque. In the indexed case the palette holds two colours, so index
// 9 lies past its end and must give opaque black.
TEST(ImageConversion, EveryLayoutBecomesRgba) {
    struct Case {
        const char* what;
        Image image;
        Bytes rgba;
    };
    const Case cases[] = {
        {"grey", make(PixelFormat::Gray8, 2, 1, {7, 200}), {7, 7, 7, 255, 200, 200, 200, 255}},
        {"indexed", make(PixelFormat::Indexed8, 3, 1, {1, 0, 9}, {1, 2, 3, 4, 5, 6}),
         {4, 5, 6, 255, 1, 2, 3, 255, 0, 0, 0, 255}},
        {"rgb", make(PixelFormat::Rgb8, 1, 1, {1, 2, 3}), {1, 2, 3, 255}},
        {"bgr", make(PixelFormat::Bgr8, 1, 1, {1, 2, 3}), {3, 2, 1, 255}},
        {"bgra", make(PixelFormat::Bgra8, 1, 1, {1, 2, 3, 4}), {3, 2, 1, 4}},
        {"rgba stays", make(PixelFormat::Rgba8, 1, 1, {1, 2, 3, 4}), {1, 2, 3, 4}},
    };
    // Each case is copied because toRgba converts the picture in place.
    for (Case c : cases) {
        c.image.toRgba();
        EXPECT_EQ(c.image.format, PixelFormat::Rgba8) << c.what;
        EXPECT_EQ(c.image.pixels, c.rgba) << c.what;
    }
}

// The mean drops its fraction and ignores alpha: (10 + 20 + 31) / 3 = 20.33 gives 20, and (255 +
// 255 + 254) / 3 = 254.67 gives 254.
TEST(ImageConversion, LuminanceIsTheTruncatedMeanOfRgb) {
    Image rgba = make(PixelFormat::Rgba8, 2, 1, {10, 20, 31, 0, 255, 255, 254, 9});
    rgba.toLuminance();
    EXPECT_EQ(rgba.format, PixelFormat::Luminance8);
    EXPECT_EQ(rgba.pixels, (Bytes{20, 254}));
    Image bgr = make(PixelFormat::Bgr8, 1, 1, {0, 0, 255});
    bgr.toLuminance();
    EXPECT_EQ(bgr.pixels, (Bytes{85}));
    bgr.toLuminance();  // already luminance: nothing changes
    EXPECT_EQ(bgr.pixels, (Bytes{85}));
}

// The longer side is rounded up to a power of two and then capped: 300 × 200 gives 512, 3 × 1
// gives 4, and 100 × 700 would need 1024 but stops at the limit of 512.
TEST(ResizeSquare, ChoosesThePowerOfTwoThatHoldsBothSides) {
    struct Case {
        int width, height, maxEdge, edge;
    };
    const Case cases[] = {{256, 256, 2048, 256}, {512, 256, 2048, 512}, {300, 200, 2048, 512},
                          {200, 300, 2048, 512}, {1, 1, 2048, 1},       {3, 1, 2048, 4},
                          {1024, 1024, 256, 256}, {100, 700, 512, 512}};
    for (const Case& c : cases) {
        Image image = make(PixelFormat::Rgba8, c.width, c.height, Bytes(std::size_t(c.width) * c.height * 4, 50));
        // A requested edge of 0 leaves the choice to resizeSquare; the tests below that pass 4 or
        // 2 get that edge.
        image.resizeSquare(0, c.maxEdge);
        EXPECT_EQ(image.width, c.edge) << c.width << "x" << c.height;
        EXPECT_EQ(image.height, c.edge);
        EXPECT_EQ(image.pixels.size(), std::size_t(c.edge) * c.edge * 4);
    }
}

TEST(ResizeSquare, EnlargingInterpolatesBilinearlyWithCornersOnCorners) {
    // 2 × 2 red values 0, 90 / 180, 255 enlarged to 4 × 4: steps of 1/3 texel.
    Image image = make(PixelFormat::Rgba8, 2, 2, {0, 0, 0, 255, 90, 0, 0, 255, 180, 0, 0, 255, 255, 0, 0, 255});
    // The step is (2 − 1) / (4 − 1), so that the last output texel falls exactly on the last
    // source texel.
    image.resizeSquare(4, 4096);
    EXPECT_EQ(texel(image, 0, 0)[0], 0);
    EXPECT_EQ(texel(image, 0, 1)[0], 30);   // 90 / 3
    EXPECT_EQ(texel(image, 0, 3)[0], 90);
    EXPECT_EQ(texel(image, 3, 0)[0], 180);
    EXPECT_EQ(texel(image, 3, 3)[0], 255);
    EXPECT_EQ(texel(image, 1, 1)[0], 88);   // (2/3)(2/3·0 + 1/3·90) + (1/3)(2/3·180 + 1/3·255) = 88.33
    EXPECT_EQ(texel(image, 2, 2)[3], 255);
}

TEST(ResizeSquare, ShrinkingAveragesOnlyTheTwoByTwoAtTheSamplePoint) {
    // 1024 × 1024 down to 256: samples about four texels apart, each the mean of 2 × 2 texels.
    const int n = 1024;
    Bytes pixels(std::size_t(n) * n * 4);
    // Different factors for row and column make a swap of the two show up, and the wrap at 256
    // puts jumps between neighbouring texels.
    auto value = [](int y, int x) { return std::uint8_t((x * 7 + y * 13) & 0xFF); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) pixels[(std::size_t(y) * n + x) * 4] = value(y, x);
    Image image = make(PixelFormat::Rgba8, n, n, pixels);
    image.resizeSquare(0, 256);
    ASSERT_EQ(image.width, 256);
    // Measured from first texel to last, hence 1023 / 255, about 4.012, and not 1024 / 256.
    const float step = 1023.0f / 255.0f;
    for (int i : {0, 1, 100, 254, 255})
        for (int j : {0, 1, 77, 255}) {
            // The position is cut down to a whole texel: for i = 254 it is 1018.99, so rows 1018
            // and 1019 are averaged.
            const int y0 = int(float(i) * step), x0 = int(float(j) * step);
            // At the far edge the neighbour is clamped to the last texel, which then counts twice.
            const int y1 = std::min(y0 + 1, n - 1), x1 = std::min(x0 + 1, n - 1);
            const int mean = (value(y0, x0) + value(y0, x1) + value(y1, x0) + value(y1, x1)) / 4;
            EXPECT_EQ(texel(image, i, j)[0], mean) << i << "," << j;
        }
}

TEST(ResizeSquare, ShrinkingOneWayAveragesTheClampedNeighbourhood) {
    // 4 × 2 to 2 × 2: sx = 3 (shrinking), so no interpolation; the last column has no right
    // neighbour and averages with itself.
    Bytes pixels;
    for (int v : {0, 10, 20, 30, 100, 110, 120, 130}) pixels.insert(pixels.end(), {std::uint8_t(v), 0, 0, 255});
    Image image = make(PixelFormat::Rgba8, 4, 2, pixels);
    // Columns 0 and 3 are sampled, as the step is (4 − 1) / (2 − 1) = 3.
    image.resizeSquare(2, 4096);
    EXPECT_EQ(texel(image, 0, 0)[0], 55);  // (0 + 10 + 100 + 110) / 4
    EXPECT_EQ(texel(image, 0, 1)[0], 80);  // (30 + 130) / 2
    // The last row and column both clamp, so this is the mean of 130 taken four times.
    EXPECT_EQ(texel(image, 1, 1)[0], 130);
}

// Mode 1 takes the parameter, 0.5 × 255 = 127.5 cut to 127. Modes 3 and 4 use the mask's mean,
// 33.33, and its inverse, 221.67; 5 and 6 use the picture's own mean, 60, and its inverse. Modes
// 10 to 12 copy red, green or blue, and 13 to 15 invert them. The other modes listed here leave 17
// in place.
TEST(AlphaModes, EachModeWritesItsAlpha) {
    // Picture (30, 60, 90, 17); mask (100, 0, 0).
    struct Case {
        int mode;
        int alpha;
    };
    const Case cases[] = {{0, 17},  {1, 127}, {2, 17},  {3, 33},  {4, 221}, {5, 60},  {6, 195}, {7, 17},
                          {10, 30}, {11, 60}, {12, 90}, {13, 225}, {14, 195}, {15, 165}, {16, 17}, {-1, 17}};
    const Image mask = make(PixelFormat::Rgba8, 1, 1, {100, 0, 0, 0});
    for (const Case& c : cases) {
        Image picture = make(PixelFormat::Rgba8, 1, 1, {30, 60, 90, 17});
        TextureDesc desc;
        desc.alphaMode = c.mode;
        desc.params[0] = 0.5f;
        applyAlphaMode(picture, desc, &mask);
        EXPECT_EQ(picture.pixels, (Bytes{30, 60, 90, std::uint8_t(c.alpha)})) << "mode " << c.mode;
    }
}

// A null mask is allowed: the modes that need one then leave the alpha alone.
TEST(AlphaModes, MaskModesWithoutAMaskKeepThePicturesAlpha) {
    for (int mode : {3, 4}) {
        Image picture = make(PixelFormat::Rgba8, 1, 1, {30, 60, 90, 17});
        TextureDesc desc;
        desc.alphaMode = mode;
        applyAlphaMode(picture, desc, nullptr);
        EXPECT_EQ(picture.pixels[3], 17) << mode;
    }
}

// Inverting the colours leaves alpha at 17. Mode 5 then sees the inverted picture, whose mean is
// (225 + 195 + 165) / 3 = 195; taken before the inversion it would be 60.
TEST(AlphaModes, InversionComesBeforeTheAlpha) {
    Image picture = make(PixelFormat::Rgba8, 1, 1, {30, 60, 90, 17});
    invertColors(picture);
    EXPECT_EQ(picture.pixels, (Bytes{225, 195, 165, 17}));
    TextureDesc desc;
    desc.alphaMode = 5;
    applyAlphaMode(picture, desc, nullptr);
    EXPECT_EQ(picture.pixels[3], 195);
}

TEST(AlphaModes, RadialRampsAroundTheCentre) {
    // 8 × 8, centre (4, 4), radius 2 texels.
    struct Case {
        int row, column, rising, falling;
    };
    // One texel from the centre is half the radius, so both modes give 127. At two texels the ramp
    // reaches its end, and beyond that, as at (4, 7), the alpha jumps back to the value at the
    // centre.
    const Case cases[] = {{4, 4, 0, 255}, {4, 5, 127, 127}, {4, 6, 255, 0}, {6, 6, 255, 0}, {4, 7, 0, 255},
                          {0, 0, 0, 255}, {3, 4, 127, 127}};
    for (int mode : {8, 9}) {
        Image picture = make(PixelFormat::Rgba8, 8, 8, Bytes(8 * 8 * 4, 77));
        TextureDesc desc;
        desc.alphaMode = mode;
        // Centre and radius are fractions of the picture's size: 0.5 × 8 = 4 and 0.25 × 8 = 2.
        desc.params = {0.5f, 0.5f, 0.25f, 1.0f, 1.0f};
        applyAlphaMode(picture, desc, nullptr);
        for (const Case& c : cases)
            EXPECT_EQ(texel(picture, c.row, c.column)[3], mode == 8 ? c.rising : c.falling)
                << "mode " << mode << " at " << c.row << "," << c.column;
        // A radius of zero texels changes nothing.
        desc.params[2] = 0.1f;
        // 0.1 × 8 = 0.8 is cut down to zero texels, so even the alpha must keep its 77.
        Image untouched = make(PixelFormat::Rgba8, 8, 8, Bytes(8 * 8 * 4, 77));
        applyAlphaMode(untouched, desc, nullptr);
        EXPECT_EQ(untouched.pixels, Bytes(8 * 8 * 4, 77));
    }
}

TEST(MipChain, EachLevelIsTheTruncatedMeanOfTwoByTwo) {
    // 4 × 4 texels, every byte of texel (y, x) equal to y * 4 + x + 1.
    Bytes pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pixels.insert(pixels.end(), 4, std::uint8_t(y * 4 + x + 1));
    // The smaller level is written over the front of the same buffer, packed tightly, so the next
    // call can start from the same pointer with half the edge.
    halveMipLevel(pixels.data(), 4);
    // (1 + 2 + 5 + 6) >> 2 = 3, (3 + 4 + 7 + 8) >> 2 = 5, (9 + 10 + 13 + 14) >> 2 = 11, 13.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 16),
              (Bytes{3, 3, 3, 3, 5, 5, 5, 5, 11, 11, 11, 11, 13, 13, 13, 13}));
    halveMipLevel(pixels.data(), 2);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{8, 8, 8, 8}));  // 32 >> 2
}

// Red holds the component that points out of the surface, and 128 stands for no slope in green and
// blue. Halving gives red 254, not 255: the small bias in the other two makes the normalised red
// 0.99994, and 128 + 127 × 0.99994 = 254.99 is cut down.
TEST(NormalMap, FlatHeightPointsUpAndCoarserLevelsKeepTheBias) {
    Image flat = make(PixelFormat::Rgb8, 8, 8, Bytes(8 * 8 * 3, 120));
    flat.toNormalMap();
    EXPECT_EQ(flat.format, PixelFormat::NormalMap);
    ASSERT_EQ(flat.width, 8);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(rgbaAt(flat, i / 8, i % 8), (Bytes{255, 128, 128, 255}));
    flat.halveNormalMap();
    ASSERT_EQ(flat.width, 4);
    // 128 decodes to 128 / 127 − 1, not 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rgbaAt(flat, i / 4, i % 4), (Bytes{254, 128, 128, 255}));
}

// Green holds the column slope and blue the row slope, with opposite signs. At (0, 0) each
// component has size 1/√3, so 128 ± 73.3 gives 201 and 54; with a single slope it is 1/√2, and 128
// ± 89.8 gives 217 and 38.
TEST(NormalMap, SlopesUseTheNextRowAndColumnAndTile) {
    // One bright texel at (0, 0) of a 4 × 4 grey picture.
    Bytes grey(16, 0);
    grey[0] = 255;
    Image map = make(PixelFormat::Gray8, 4, 4, grey);
    map.toNormalMap();
    EXPECT_EQ(rgbaAt(map, 0, 0), (Bytes{201, 54, 201, 255}));  // dRow = dCol = 1, e = 1/√3
    EXPECT_EQ(rgbaAt(map, 3, 0), (Bytes{217, 128, 38, 255}));  // its next row wraps to row 0
    EXPECT_EQ(rgbaAt(map, 0, 3), (Bytes{217, 217, 128, 255}));  // its next column wraps to column 0
    EXPECT_EQ(rgbaAt(map, 2, 2), (Bytes{255, 128, 128, 255}));
}

// The output alpha is the length of the weighted sum, divided by four and scaled to 255. For the
// opposed pairs that is 0.0136 × 255 = 3.48, cut to 3; for the single texel it is 1.008 / 4 × 255
// = 64.25, cut to 64.
TEST(NormalMap, HalvingWeighsByAlphaAndMeasuresAgreement) {
    struct Case {
        const char* what;
        Bytes block;  // four texels of a 2 × 2 map
        Bytes out;
    };
    const Case cases[] = {
        // No weight at all: pointing up, alpha 0.
        {"weightless", {255, 128, 128, 0, 255, 128, 128, 0, 0, 0, 0, 0, 9, 9, 9, 0}, {255, 128, 128, 0}},
        // Two opposite pairs cancel but for the bias of 128 decoding to 1/127: the short sum
        // points along the diagonal, and the alpha shows how little the four agree.
        {"opposed", {255, 128, 128, 255, 1, 128, 128, 255, 255, 128, 128, 255, 1, 128, 128, 255}, {201, 201, 201, 3}},
        // One full-weight texel: the sum has length about 1, so alpha about a quarter.
        {"one of four", {255, 128, 128, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {254, 128, 128, 64}},
    };
    for (const Case& c : cases) {
        Image map = make(PixelFormat::NormalMap, 2, 2, c.block);
        map.halveNormalMap();
        EXPECT_EQ(map.width, 1);
        EXPECT_EQ(map.pixels, c.out) << c.what;
    }
}

// Directions go through texel centres and are stored as 128 + 127 × component, cut down. With 64
// texels none lies on the axis: texel 32 is at 32.5 / 32 − 1 = 0.0156, which gives 129, and its
// mirror image, texel 31, gives 126.
TEST(NormalizerCubeMap, TexelsHoldTheUnitDirectionOfTheirFace) {
    std::vector<std::uint8_t> face(64 * 64 * 3);
    // Faces have three bytes per texel and no alpha, so texel() above does not fit them.
    auto at = [&](int row, int column) {
        const std::uint8_t* t = face.data() + (row * 64 + column) * 3;
        return Bytes(t, t + 3);
    };
    normalizerFace(4, 64, face.data());  // +Z
    EXPECT_EQ(at(32, 32), (Bytes{129, 126, 254}));
    EXPECT_EQ(at(31, 31), (Bytes{126, 129, 254}));
    // In the order +X, −X, +Y, −Y, +Z, −Z: the main axis reads 254 or 1, and whether the others
    // read 129 or 126 fixes how each face is turned.
    const Bytes centres[6] = {{254, 126, 126}, {1, 126, 129}, {129, 254, 129},
                              {129, 1, 126},   {129, 126, 254}, {126, 126, 1}};
    for (int f = 0; f < 6; ++f) {
        normalizerFace(f, 64, face.data());
        EXPECT_EQ(at(32, 32), centres[f]) << "face " << f;
    }
    // The corner texel of +X points at (1, 0.984, 0.984), normalised.
    normalizerFace(0, 64, face.data());
    // The length is 1.714, so red is 128 + 127 × 0.583 = 202.1 and the others are 128 + 127 ×
    // 0.574 = 200.9, both cut down.
    EXPECT_EQ(at(0, 0), (Bytes{202, 200, 200}));
}
