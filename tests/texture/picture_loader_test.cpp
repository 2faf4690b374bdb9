// Decoding pictures from the archive: decoder choice by name, TGA, PNG and JPEG, and bad input.

#include "texture/picture_loader.h"

#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <png.h>

using fixtures::Bytes;
using fixtures::TgaHeader;

namespace {

// Calls the decoder directly, without archive or file name, so a null result can only come from
// the decoding itself.
std::unique_ptr<Image> decodeTgaBytes(const std::string& file) {
    MemorySource source(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    return decodeTga(source);
}

std::unique_ptr<Image> decodePngBytes(const std::string& file) {
    MemorySource source(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    return decodePng(source);
}

// Unlike the other two, the JPEG decoder takes a pointer and a length instead of a source object.
std::unique_ptr<Image> decodeJpegBytes(const std::string& file) {
    return decodeJpeg(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

// Six BGR pixels, 3 × 2, as the file stores them row by row.
const Bytes kRowA = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const Bytes kRowB = {10, 11, 12, 13, 14, 15, 16, 17, 18};

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

TEST(PictureChoice, DecoderFollowsTheNameExactlyAndCaseSensitively) {
    // Replaces the global archive until the test ends, so the names below are looked up in a
    // temporary folder.
    fixtures::TestArchive files;
    const std::string jpg = fixtures::jpeg(fixtures::gradientRgb(8, 8), 8, 8, 3);
    const std::string tga = fixtures::tga({.imageType = 2, .width = 3, .height = 2, .bitsPerPixel = 24},
                                          concat(kRowA, kRowB));
    const std::string png = fixtures::png({.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB,
                                           .rows = {1, 2, 3, 4, 5, 6}});
    struct Case {
        const char* name;
        const std::string* bytes;
        // The two flags are the expected results of loadPicture with kind 0 and of
        // loadPictureByExtension, which differ for the .jpeg spelling.
        bool byKind0;
        bool byExtension;
    };
    // Each entry holds bytes of a valid picture, so a null result must come from the name.
    // All-lower and all-upper extensions are accepted, mixed case is not. The .bmp entry holds a
    // good JPEG to show that the content is not consulted, and "jpg" and "p/mjpg" show that the
    // dot is part of the match.
    const Case cases[] = {
        {"p/a.jpg", &jpg, true, true},   {"p/b.JPG", &jpg, true, true},     {"p/c.jpeg", &jpg, true, false},
        {"p/d.JPEG", &jpg, true, false}, {"p/e.Jpg", &jpg, false, false},   {"p/f.jPeg", &jpg, false, false},
        {"p/g.tga", &tga, true, true},   {"p/h.TGA", &tga, true, true},     {"p/i.Tga", &tga, false, false},
        {"p/j.png", &png, true, true},   {"p/k.PNG", &png, true, true},     {"p/l.bmp", &jpg, false, false},
        {"jpg", &jpg, false, false},     {"p/mjpg", &jpg, false, false},
    };
    for (const Case& c : cases) {
        files.write(c.name, *c.bytes);
        EXPECT_EQ(loadPicture(c.name, 0) != nullptr, c.byKind0) << c.name;
        EXPECT_EQ(loadPictureByExtension(c.name) != nullptr, c.byExtension) << c.name;
    }
    // An explicit kind ignores the name; a kind outside 0 to 3 reads nothing.
    files.write("p/photo.dat", jpg);
    // The same JPEG bytes decode under kind 2 and fail under kind 1, so the kind alone selects the
    // decoder here.
    EXPECT_NE(loadPicture("p/photo.dat", 2), nullptr);
    EXPECT_EQ(loadPicture("p/photo.dat", 1), nullptr);
    // This file decoded with kind 0 in the loop above, so the null results for 4 and -1 are due to
    // the kind.
    EXPECT_EQ(loadPicture("p/a.jpg", 4), nullptr);
    EXPECT_EQ(loadPicture("p/a.jpg", -1), nullptr);
    EXPECT_EQ(loadPicture("p/missing.jpg", 0), nullptr);
    EXPECT_EQ(loadPicture(nullptr, 0), nullptr);
}

TEST(TgaDecoder, BottomUpAndTopDownGiveTheSameTopRowFirstBuffer) {
    // With descriptor 0 the first row in the file is the bottom one, so storing B then A must
    // yield A then B. Bit 0x20 marks the top row as first, and the file order is then kept.
    auto bottomUp = decodeTgaBytes(fixtures::tga({.width = 3, .height = 2}, concat(kRowB, kRowA)));
    auto topDown = decodeTgaBytes(fixtures::tga({.width = 3, .height = 2, .descriptor = 0x20}, concat(kRowA, kRowB)));
    ASSERT_TRUE(bottomUp && topDown);
    EXPECT_EQ(bottomUp->format, PixelFormat::Bgr8);
    EXPECT_EQ(bottomUp->width, 3);
    EXPECT_EQ(bottomUp->height, 2);
    EXPECT_EQ(bottomUp->pixels, concat(kRowA, kRowB));
    EXPECT_EQ(topDown->pixels, bottomUp->pixels);
}

TEST(TgaDecoder, RightToLeftRowsAreMirrored) {
    // 0x30 adds bit 0x10, right to left, to the top-down bit. Whole pixels change places while the
    // three bytes inside each keep their order: 1 2 3, 4 5 6, 7 8 9 becomes 7 8 9, 4 5 6, 1 2 3.
    auto image = decodeTgaBytes(fixtures::tga({.width = 3, .height = 2, .descriptor = 0x30}, concat(kRowA, kRowB)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3, 16, 17, 18, 13, 14, 15, 10, 11, 12}));
}

TEST(TgaDecoder, RunLengthPacketsCrossingRowsDecodeLikeTheRawTwin) {
    struct Case {
        int width, height, bpp;
        Bytes pixels;
    };
    Bytes uniform(2 * 4 * 4, 9);  // one run of 8 pixels handed out over four rows of 2
    Bytes crossing;               // runs and raw stretches straddling the row ends of a width of 5
    // With rows of five, the encoder makes raw 3, run 4, raw 2 and run 6. The run of four covers
    // pixels 3 to 6 and crosses the row end at 5; the run of six covers 9 to 14 and crosses the
    // one at 10.
    const int pattern[] = {1, 2, 3, 4, 4, 4, 4, 5, 6, 7, 7, 7, 7, 7, 7};
    for (int p : pattern) crossing.insert(crossing.end(), {std::uint8_t(p), std::uint8_t(p * 2), std::uint8_t(p * 3)});
    Bytes longRaw;  // a 128-pixel raw packet spread over many rows of 3
    // Neighbours always differ in their first byte, so no run forms. The 129 pixels become one
    // full packet with header 0x7F and a second packet for the last pixel, which together fill 3 ×
    // 43.
    for (int i = 0; i < 129; ++i) longRaw.insert(longRaw.end(), {std::uint8_t(i), std::uint8_t(i + 1), std::uint8_t(i * 7)});
    const Case cases[] = {{2, 4, 32, uniform}, {5, 3, 24, crossing}, {3, 43, 24, longRaw}};
    for (const Case& c : cases) {
        // The top-down bit makes file order equal buffer order, so both results can be compared
        // directly with the input pixels. The run-length header is a copy that differs in the
        // image type alone.
        TgaHeader raw{.imageType = 2, .width = c.width, .height = c.height, .bitsPerPixel = c.bpp, .descriptor = 0x20};
        TgaHeader rle = raw;
        rle.imageType = 10;
        auto plain = decodeTgaBytes(fixtures::tga(raw, c.pixels));
        // The header counts bits per pixel but tgaRunLength wants bytes, hence the division by 8.
        auto packed = decodeTgaBytes(fixtures::tga(rle, fixtures::tgaRunLength(c.pixels, c.bpp / 8)));
        ASSERT_TRUE(plain && packed) << c.width << "x" << c.height;
        EXPECT_EQ(packed->pixels, plain->pixels);
        EXPECT_EQ(packed->pixels, c.pixels);
        EXPECT_EQ(packed->format, c.bpp == 32 ? PixelFormat::Bgra8 : PixelFormat::Bgr8);
    }
}

TEST(TgaDecoder, ColourMapStartsAtItsFirstIndexAndIsStoredAsRgb) {
    // Map of two BGR entries placed at indices 2 and 3; pixels use indices 2, 3 and 0.
    const Bytes body = {30, 20, 10, 60, 50, 40, 2, 3, 0};
    auto image = decodeTgaBytes(fixtures::tga({.colorMapType = 1, .imageType = 1, .mapFirst = 2, .mapLength = 2,
                                               .mapEntryBits = 24, .width = 3, .height = 1, .bitsPerPixel = 8},
                                              body));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, PixelFormat::Indexed8);
    // The palette reaches from index 0 to the last entry, (2 + 2) × 3 = 12 bytes. Indices 0 and 1
    // lie before the map and are filled with zeros, and each entry is turned round, 30 20 10
    // becoming 10 20 30.
    EXPECT_EQ(image->palette, (Bytes{0, 0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 60}));
    // Expansion replaces each index by its palette colour with alpha 255. Index 0 hits the filler
    // and comes out as opaque black rather than as an error.
    image->toRgba();
    EXPECT_EQ(image->pixels, (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 255}));
}

TEST(TgaDecoder, GreyAndRunLengthColourMappedPictures) {
    auto grey = decodeTgaBytes(fixtures::tga({.imageType = 3, .width = 2, .height = 1, .bitsPerPixel = 8}, {7, 200}));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->format, PixelFormat::Gray8);
    EXPECT_EQ(grey->pixels, (Bytes{7, 200}));

    Bytes body = {1, 2, 3};                      // one map entry at index 0
    // In 0x83 the high bit marks a run and the low bits hold 3, the count minus one. The four
    // pixels cover both rows of the 2 × 2 picture, so the run also crosses a row end with one-byte
    // pixels.
    body.insert(body.end(), {0x83, 0});          // run of four index-0 pixels
    auto mapped = decodeTgaBytes(fixtures::tga({.colorMapType = 1, .imageType = 9, .mapLength = 1, .mapEntryBits = 24,
                                                .width = 2, .height = 2, .bitsPerPixel = 8},
                                               body));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->pixels, (Bytes{0, 0, 0, 0}));
}

TEST(TgaDecoder, RefusesWhatItDoesNotHandleAndBadInput) {
    const Bytes six = concat(kRowA, kRowB);
    struct Case {
        const char* what;
        std::string file;
    };
    // Together with the 18 bytes of `six` this describes a valid 24-bit picture, so a case built
    // on it is refused because of what it changes.
    TgaHeader ok{.width = 3, .height = 2};
    // Takes a copy of `ok`, so one case's change cannot leak into the next.
    auto with = [&](auto change) {
        TgaHeader h = ok;
        change(h);
        return h;
    };
    // By default 28 zero bytes follow the body, which keeps the cases about unsupported formats
    // from failing merely for being short. Cases that need missing data lower the padding: "rows
    // cut short" wants 30 × 2 × 3 = 180 bytes and has 38, and "colour map cut" wants 900 and has
    // 28. The two run packet cases use no padding, so the packet breaks off at the real end of the
    // file; at 31 and 33 bytes they are still longer than the 28-byte probe.
    const Case cases[] = {
        {"16-bit true colour", fixtures::tga(with([](TgaHeader& h) { h.bitsPerPixel = 16; }), six)},
        {"16-bit map entries",
         fixtures::tga({.colorMapType = 1, .imageType = 1, .mapLength = 2, .mapEntryBits = 16, .width = 3, .height = 2,
                        .bitsPerPixel = 8},
                       six)},
        {"32-bit map entries",
         fixtures::tga({.colorMapType = 1, .imageType = 1, .mapLength = 1, .mapEntryBits = 32, .width = 3, .height = 2,
                        .bitsPerPixel = 8},
                       six)},
        {"empty colour map", fixtures::tga({.colorMapType = 1, .imageType = 1, .mapLength = 0, .mapEntryBits = 24,
                                            .width = 3, .height = 2, .bitsPerPixel = 8},
                                           six)},
        {"type 4", fixtures::tga(with([](TgaHeader& h) { h.imageType = 4; }), six)},
        {"type 8", fixtures::tga(with([](TgaHeader& h) { h.imageType = 8; }), six)},
        {"type 0", fixtures::tga(with([](TgaHeader& h) { h.imageType = 0; }), six)},
        {"map with true colour", fixtures::tga(with([](TgaHeader& h) { h.colorMapType = 1; }), six)},
        {"grey of 16 bits", fixtures::tga(with([](TgaHeader& h) { h.imageType = 3; h.bitsPerPixel = 16; }), six)},
        {"zero width", fixtures::tga(with([](TgaHeader& h) { h.width = 0; }), six)},
        {"zero depth", fixtures::tga(with([](TgaHeader& h) { h.bitsPerPixel = 0; }), six)},
        {"shorter than the probe", fixtures::tga({.width = 1, .height = 1}, {1, 2, 3}, 0)},
        {"header cut", fixtures::tga(ok, {}, 0).substr(0, 12)},
        {"rows cut short", fixtures::tga(with([](TgaHeader& h) { h.width = 30; h.height = 2; }), six, 20)},
        {"65535 x 65535", fixtures::tga(with([](TgaHeader& h) { h.width = h.height = 65535; h.bitsPerPixel = 32; }), six)},
        {"65535 x 65535 run-length",
         fixtures::tga(with([](TgaHeader& h) { h.imageType = 10; h.width = h.height = 65535; }), Bytes(64, 0xFF))},
        {"ID beyond the end", fixtures::tga(with([](TgaHeader& h) { h.idLength = 250; }), six, 10)},
        {"colour map cut", fixtures::tga({.colorMapType = 1, .imageType = 1, .mapLength = 300, .mapEntryBits = 24,
                                          .width = 3, .height = 2, .bitsPerPixel = 8},
                                         six, 10)},
        {"raw packet longer than the data",
         fixtures::tga(with([](TgaHeader& h) { h.imageType = 10; h.width = 8; h.height = 8; }), {0x7F, 1, 2, 3}, 0)},
        {"run packet header last",
         fixtures::tga(with([](TgaHeader& h) { h.imageType = 10; h.width = 8; h.height = 1; }),
                       {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0x81}, 0)},
        {"run packet pixel cut",
         fixtures::tga(with([](TgaHeader& h) { h.imageType = 10; h.width = 8; h.height = 1; }),
                       {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0x81, 5, 6}, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeTgaBytes(c.file), nullptr) << c.what;
}

namespace {

// Rewrites the width and height of a PNG's IHDR chunk and its CRC.
std::string withPngSize(std::string file, std::uint32_t width, std::uint32_t height) {
    // PNG stores numbers high byte first: 20000 is 0x4E20 and is written as 00 00 4E 20.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = char(v >> (24 - 8 * i));
    };
    // The signature takes 8 bytes and the chunk's length and type 4 each, which puts the width at
    // 16 and the height at 20.
    put(16, width);
    put(20, height);
    // The checksum covers the chunk type and its 13 data bytes, offsets 12 to 28, but not the
    // length. If it were left stale, the file would be refused for the mismatch and the changed
    // size would never be tested.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= std::uint8_t(file[i]);
        // Processes one bit per step. 0u - (crc & 1u) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is applied only when that bit falls out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The stored value is the inverted remainder, placed directly after the chunk data.
    put(29, ~crc);
    return file;
}

}  // namespace

TEST(PngDecoder, EightBitRgbAndRgbaAreReadAsStored) {
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto a = decodePngBytes(fixtures::png({.width = 2, .height = 2, .colorType = PNG_COLOR_TYPE_RGB, .rows = rgb}));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->format, PixelFormat::Rgb8);
    EXPECT_EQ(a->pixels, rgb);

    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto b = decodePngBytes(fixtures::png({.width = 2, .height = 2, .colorType = PNG_COLOR_TYPE_RGBA, .rows = rgba}));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->format, PixelFormat::Rgba8);
    // Converting a picture that is already RGBA must leave its pixels as they are.
    b->toRgba();
    EXPECT_EQ(b->pixels, rgba);

    // Interlacing spreads even a 2 × 2 picture over three passes: the first pixel, the one beside
    // it, then the second row. The decoder must put them back into plain row order.
    auto interlaced = decodePngBytes(
        fixtures::png({.width = 2, .height = 2, .colorType = PNG_COLOR_TYPE_RGB, .rows = rgb, .interlaced = true}));
    ASSERT_TRUE(interlaced);
    EXPECT_EQ(interlaced->pixels, rgb);
}

TEST(PngDecoder, OtherKindsAreConvertedToEightBitRgbOrRgba) {
    struct Case {
        const char* what;
        fixtures::PngLayout layout;
        PixelFormat format;
        Bytes pixels;
    };
    // In the 1-bit case 0x80 holds two pixels, 1 then 0, which widen to 255 and 0; the other six
    // bits are row padding. The transparency bytes are alpha values by palette index, so index 1
    // gets 128 and index 0 gets 0, and their presence turns the result into RGBA. The 16-bit case
    // expects the high byte to be kept: 0x12FF gives 0x12, where rounding would give 0x13.
    const Case cases[] = {
        {"grey", {.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .rows = {10, 200}},
         PixelFormat::Rgb8, {10, 10, 10, 200, 200, 200}},
        {"grey 1-bit", {.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1, .rows = {0x80}},
         PixelFormat::Rgb8, {255, 255, 255, 0, 0, 0}},
        {"grey and alpha", {.width = 1, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = {90, 30}},
         PixelFormat::Rgba8, {90, 90, 90, 30}},
        {"palette", {.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = {1, 0},
                     .palette = {1, 2, 3, 4, 5, 6}},
         PixelFormat::Rgb8, {4, 5, 6, 1, 2, 3}},
        {"palette with transparency", {.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = {1, 0},
                                       .palette = {1, 2, 3, 4, 5, 6}, .transparency = {0, 128}},
         PixelFormat::Rgba8, {4, 5, 6, 128, 1, 2, 3, 0}},
        {"16-bit RGB", {.width = 1, .height = 1, .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 16,
                        .rows = {0x12, 0xFF, 0x34, 0x00, 0xAB, 0x80}},
         PixelFormat::Rgb8, {0x12, 0x34, 0xAB}},
    };
    for (const Case& c : cases) {
        auto image = decodePngBytes(fixtures::png(c.layout));
        // An assertion, not an expectation, because the following lines dereference the pointer; a
        // failure ends the test and skips the remaining cases.
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->format, c.format) << c.what;
        EXPECT_EQ(image->pixels, c.pixels) << c.what;
    }
}

TEST(PngDecoder, ErrorsReturnNothing) {
    const std::string good = fixtures::png({.width = 16, .height = 16, .colorType = PNG_COLOR_TYPE_RGB,
                                            .rows = fixtures::gradientRgb(16, 16)});
    // Shows that the undamaged file decodes, so the failures below are caused by the damage done
    // to it.
    ASSERT_TRUE(decodePngBytes(good));
    std::string corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;  // inside the image data: its CRC no longer matches
    std::string badSignature = good;
    badSignature[1] = 'X';
    // The entries made by withPngSize carry a correct header checksum, so a mismatch there cannot
    // be what refuses them. At 16384 × 16384 the RGB pixels alone would need 805,306,368 bytes,
    // while the file holds data for 16 × 16.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the data", good.substr(0, good.size() / 2)},
        {"corrupt data", corrupt},
        {"bad signature", badSignature},
        {"20000 x 20000", withPngSize(good, 20000, 20000)},
        {"16384 x 16384", withPngSize(good, 16384, 16384)},
        {"zero width", withPngSize(good, 0, 16)},
    };
    for (const auto& [what, file] : cases) EXPECT_EQ(decodePngBytes(file), nullptr) << what;
}

TEST(JpegDecoder, GreyAndColourBothComeBackRgb) {
    const Bytes rgb = fixtures::gradientRgb(16, 8);
    auto colour = decodeJpegBytes(fixtures::jpeg(rgb, 16, 8, 3));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->format, PixelFormat::Rgb8);
    EXPECT_EQ(colour->width, 16);
    EXPECT_EQ(colour->height, 8);
    // Must stop the test on a mismatch, since the loop below indexes both buffers with the same
    // counter.
    ASSERT_EQ(colour->pixels.size(), rgb.size());
    // JPEG loses a little to rounding in the colour conversion and transform even at quality 100,
    // so values are compared within 4 steps.
    for (std::size_t i = 0; i < rgb.size(); ++i) EXPECT_NEAR(colour->pixels[i], rgb[i], 4) << i;

    Bytes grey(8 * 8);
    // The largest value is 63 × 4 = 252, so the ramp fits a byte without wrapping.
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = std::uint8_t(i * 4);
    auto mono = decodeJpegBytes(fixtures::jpeg(grey, 8, 8, 1));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->format, PixelFormat::Rgb8);
    // One grey sample becomes three equal bytes, so sample i sits at i * 3 in the decoded buffer.
    // Equality among the three is exact; only the comparison with the source needs a tolerance.
    for (std::size_t i = 0; i < grey.size(); ++i) {
        EXPECT_EQ(mono->pixels[i * 3], mono->pixels[i * 3 + 1]);
        EXPECT_EQ(mono->pixels[i * 3], mono->pixels[i * 3 + 2]);
        EXPECT_NEAR(mono->pixels[i * 3], grey[i], 3);
    }
}

TEST(JpegDecoder, DamagedFilesReturnNothing) {
    const std::string good = fixtures::jpeg(fixtures::gradientRgb(64, 64), 64, 64, 3);
    ASSERT_TRUE(decodeJpegBytes(good));
    std::string hugeFrame = good;
    // The SOF0 frame header: claim 65000 × 65000 for the few bytes of data there are.
    const std::size_t sof = good.find("\xFF\xC0");
    // Without the marker the offsets below would be computed from npos, so the test has to stop
    // here.
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come a two-byte length and one byte of precision, which puts the
    // height at +5 and the width at +7, both high byte first. 65000 is 0xFDE8.
    hugeFrame[sof + 5] = char(0xFD), hugeFrame[sof + 6] = char(0xE8);
    hugeFrame[sof + 7] = char(0xFD), hugeFrame[sof + 8] = char(0xE8);
    // The file cut in the scan still has complete headers and part of its image data. It must give
    // null, not a picture that is only partly filled.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"markers only", good.substr(0, 2)},
        {"cut in the headers", good.substr(0, 100)},
        {"cut in the scan", good.substr(0, good.size() / 2)},
        {"not a JPEG", std::string(200, 'x')},
        {"65000 x 65000", hugeFrame},
    };
    for (const auto& [what, file] : cases) EXPECT_EQ(decodeJpegBytes(file), nullptr) << what;
}

// A file that opened but gave no picture is named once among the archive's unreadable files,
// like a missing one; the reason the archive gave first (missing, empty) stays.
TEST(PictureReport, FilesThatDoNotDecodeAreNamedOnce) {
    // The archive is new for this test, so its list of unreadable files holds only names from the
    // loads below.
    fixtures::TestArchive files;
    const std::string jpg = fixtures::jpeg(fixtures::gradientRgb(32, 32), 32, 32, 3);
    // Built without padding, so the file is 18 + 18 = 36 bytes. Cutting four for half.tga removes
    // pixel data and leaves 32 bytes, still above the 28-byte probe.
    const std::string tga = fixtures::tga({.imageType = 2, .width = 3, .height = 2, .bitsPerPixel = 24},
                                          concat(kRowA, kRowB), 0);
    const std::string png = fixtures::png({.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB,
                                           .rows = {1, 2, 3, 4, 5, 6}});
    struct Case {
        const char* name;
        std::string bytes;
        bool write;  // false: no file at all
        const char* reason;  // null: decodes, not named
    };
    // The order counts: the files are loaded in this order, and the report is compared with it
    // entry by entry.
    const Case cases[] = {
        {"textures/good.jpg", jpg, true, nullptr},
        {"textures/garbage.jpg", std::string(300, 'g'), true, "cannot be decoded"},
        {"textures/half.jpg", jpg.substr(0, jpg.size() / 2), true, "cannot be decoded"},
        {"textures/half.png", png.substr(0, png.size() / 2), true, "cannot be decoded"},
        {"textures/half.tga", tga.substr(0, tga.size() - 4), true, "cannot be decoded"},
        {"textures/empty.png", "", true, "empty"},
        {"textures/missing.tga", "", false, "missing"},
    };
    for (const Case& c : cases)
        if (c.write) files.write(c.name, c.bytes);
    // The second round loads the same files again; each must fail or succeed as before without
    // adding another entry to the report.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) EXPECT_EQ(loadPictureByExtension(c.name) != nullptr, c.reason == nullptr) << c.name;
    // A name that selects no decoder is never opened, so there is nothing to name.
    EXPECT_EQ(loadPicture("textures/good.jpg", 7), nullptr);

    // Comparing whole lists checks names, reasons, order and the absence of repeats at once. Six
    // of the seven cases are expected; good.jpg must not appear, even after the call with kind 7.
    std::vector<std::pair<std::string, std::string>> expected, got;
    for (const Case& c : cases)
        if (c.reason) expected.emplace_back(c.name, c.reason);
    for (const Archive::Unreadable& u : archive->unreadable()) got.emplace_back(u.name, u.reason);
    EXPECT_EQ(got, expected);
}
