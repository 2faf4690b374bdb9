// Picture encoders: the TGA header of every variant, run-length packets within and across
// rows, and ImageMagick (a reader we did not write) decoding each variant to the exact
// pixels that went in.

#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "tools/content/image_codecs.h"

#include <gtest/gtest.h>

namespace {

// Grey takes just the first sample of each pixel, giving 200, 200, 200 above and 0, 0, 90 below,
// so the top row is a run for every channel count.
Image8 sixPixels(int channels) {
    // 3 x 2: a run of three equal pixels on the top row, three different ones below.
    Image8 image{3, 2, channels, {}};
    const std::uint8_t rgba[6][4] = {{200, 10, 10, 255}, {200, 10, 10, 255}, {200, 10, 10, 255},
                                     {0, 120, 0, 128},   {0, 0, 240, 64},    {90, 90, 90, 0}};
    for (const auto& p : rgba)
        for (int c = 0; c < channels; ++c) image.pixels.push_back(channels == 1 ? p[0] : p[c]);
    return image;
}

// The palette is padded with black up to firstIndex and the indices move up with it. For 2 the
// palette has five entries and the indices are 2, 2, 2, 3, 4, 3.
IndexedImage indexedPixels(int firstIndex) {
    IndexedImage image{3, 2, {}, {}};
    image.palette.assign(static_cast<std::size_t>(firstIndex), {0, 0, 0});
    image.palette.push_back({255, 0, 0});
    image.palette.push_back({0, 255, 0});
    image.palette.push_back({0, 0, 255});
    for (int v : {0, 0, 0, 1, 2, 1}) image.indices.push_back(static_cast<std::uint8_t>(firstIndex + v));
    return image;
}

// One variant of the format: what goes into the encoder and the header values that must come out.
struct TgaCase {
    const char* name;
    int channels;          // 0: colour-mapped
    TgaOptions options;
    int imageType, colorMapType, bitsPerPixel, descriptor;
};

// The options stand in the order run-length, top-down, ID text, runs across rows, first map index.
// A run-length type is the plain type plus 8, so 2 becomes 10. In the descriptor 0x20 means
// top-down and the low bits count the alpha bits, so 32-bit top-down gives 0x28.
const TgaCase kTgaCases[] = {
    {"true colour 24, bottom-up", 3, {false, false, "", false, 0}, 2, 0, 24, 0x00},
    {"true colour 32, run-length, top-down, with ID", 4, {true, true, "Quorvel", true, 0}, 10, 0, 32, 0x28},
    {"grey, top-down", 1, {false, true, "", false, 0}, 3, 0, 8, 0x20},
    {"grey, run-length", 1, {true, false, "", false, 0}, 11, 0, 8, 0x00},
    {"colour-mapped, first index 2", 0, {false, false, "", false, 2}, 1, 1, 8, 0x00},
    {"colour-mapped, run-length across rows", 0, {true, true, "", true, 0}, 9, 1, 8, 0x20},
};

Bytes encodeCase(const TgaCase& c) {
    return c.channels == 0 ? encodeTga(indexedPixels(c.options.colorMapFirstIndex), c.options)
                           : encodeTga(sixPixels(c.channels), c.options);
}

TEST(TgaWriter, HeaderNamesTypeMapDepthAndOrientationOfEachVariant) {
    for (const TgaCase& c : kTgaCases) {
        SCOPED_TRACE(c.name);
        Bytes b = encodeCase(c);
        // The 18-byte header and 26-byte footer are the least a file can have; this is asserted
        // first because the checks below index straight into the bytes.
        ASSERT_GE(b.size(), 18u + 26u);
        EXPECT_EQ(b[0], c.options.id.size());
        EXPECT_EQ(b[1], c.colorMapType);
        EXPECT_EQ(b[2], c.imageType);
        EXPECT_EQ(b[12] | (b[13] << 8), 3);
        EXPECT_EQ(b[14] | (b[15] << 8), 2);
        EXPECT_EQ(b[16], c.bitsPerPixel);
        EXPECT_EQ(b[17], c.descriptor);
        if (c.colorMapType) {
            // The map length is 3 even when the first index is 2: the padding entries of the
            // palette are not stored, only skipped by the first index.
            EXPECT_EQ(b[3] | (b[4] << 8), c.options.colorMapFirstIndex);
            EXPECT_EQ(b[5] | (b[6] << 8), 3);
            EXPECT_EQ(b[7], 24);
        }
        // The footer ends with this 17-character signature and a zero byte, which the range leaves
        // out.
        EXPECT_EQ(std::string(b.end() - 18, b.end() - 1), "TRUEVISION-XFILE.");
    }
}

TEST(TgaWriter, RunLengthPacketsStopAtRowEndsUnlessAllowedToCross) {
    Image8 flat{5, 3, 1, std::vector<std::uint8_t>(15, 77)};
    // A run's header byte is 0x80 plus the length less one, so 5 gives 0x84 and 15 gives 0x8E.
    // With header and footer the files come to 50 and 46 bytes.
    Bytes rows = encodeTga(flat, {true, true, "", false, 0});
    Bytes across = encodeTga(flat, {true, true, "", true, 0});
    // Per row one run of five: header 0x84, value. Across rows one run of fifteen: 0x8E.
    EXPECT_EQ(rows.size(), 18u + 3 * 2 + 26);
    EXPECT_EQ(rows[18], 0x84);
    EXPECT_EQ(rows[19], 77);
    EXPECT_EQ(across.size(), 18u + 2 + 26);
    EXPECT_EQ(across[18], 0x8E);
}

TEST(TgaWriter, ImageMagickDecodesEveryVariantToTheOriginalPixels) {
    if (!haveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh --test)";
    TempDir dir;
    for (const TgaCase& c : kTgaCases) {
        SCOPED_TRACE(c.name);
        auto file = dir.path() / "picture.tga";
        writeFile(file, encodeCase(c));
        // The rgb format is bare samples, three bytes per pixel with no header, so the output can
        // be compared byte for byte. Error output is not merged in, since it would mix with the
        // pixels.
        CommandResult r = runCommand("convert " + shellQuote(file.string()) + " -auto-orient -depth 8 rgb:-");
        ASSERT_EQ(r.exitCode, 0);
        // ImageMagick keeps a bottom-up picture's rows as stored and notes the orientation;
        // -auto-orient turns it upright.
        std::string expected;
        if (c.channels == 0) {
            IndexedImage image = indexedPixels(c.options.colorMapFirstIndex);
            // The indices already include the offset, so they look up the padded palette directly.
            for (std::uint8_t i : image.indices)
                for (int k = 0; k < 3; ++k) expected += static_cast<char>(image.palette[i][k]);
        } else {
            Image8 image = sixPixels(c.channels);
            // The expected pixels always have three samples: grey repeats its single one, and the
            // alpha of the four-channel image is passed over.
            for (std::size_t p = 0; p < 6; ++p)
                for (int k = 0; k < 3; ++k)
                    expected += static_cast<char>(image.pixels[p * c.channels + (c.channels == 1 ? 0 : k)]);
        }
        EXPECT_EQ(r.output, expected);
    }
}

TEST(PictureWriters, ImageMagickIdentifiesJpegAndPngWithTheirSizes) {
    if (!haveProgram("identify")) GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh --test)";
    TempDir dir;
    struct Case {
        const char* file;
        Bytes bytes;
        const char* expected;
    };
    // Width and height differ, so an encoder that swapped them would be caught.
    Image8 rgb{7, 5, 3, std::vector<std::uint8_t>(7 * 5 * 3, 100)};
    Image8 rgba{7, 5, 4, std::vector<std::uint8_t>(7 * 5 * 4, 100)};
    Image8 grey{7, 5, 1, std::vector<std::uint8_t>(7 * 5, 100)};
    const Case cases[] = {
        {"a.jpg", encodeJpeg(rgb), "JPEG 7x5"},
        {"b.jpg", encodeJpeg(grey), "JPEG 7x5"},
        {"c.png", encodePng(rgb), "PNG 7x5"},
        {"d.png", encodePng(rgba), "PNG 7x5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = dir.path() / c.file;
        writeFile(file, c.bytes);
        CommandResult r = runCommand("identify -format '%m %wx%h' " + shellQuote(file.string()));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, c.expected);
    }
}

}  // namespace
