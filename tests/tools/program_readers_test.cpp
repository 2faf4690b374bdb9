// Round trips through the player's own readers: what the builder meant is what the program
// reads from data.vfs. (Objects are checked the same way in tests/lwo.)

#include "anim/curve_reader.h"
#include "platform/archive.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "texture/picture_loader.h"
#include "tools/content/production.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MountedArchive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mounted_.mount(builtArchivePath().c_str()), 0) << builtArchivePath();
        previous_ = archive;
        archive = &mounted_;
    }
    void TearDown() override { archive = previous_; }

private:
    Archive mounted_;
    Archive* previous_ = nullptr;
};

TEST_F(MountedArchive, MotionFilesReadBackKeyForKey) {
    for (const NamedMotion& named : productionMotions()) {
        SCOPED_TRACE(named.path);
        std::unique_ptr<Motion> m = readMotionFile(named.path.c_str());
        ASSERT_EQ(m->numkeys, static_cast<int>(named.curve.keys.size()));
        EXPECT_EQ(m->end_behavior, 2);
        for (std::size_t k = 0; k < named.curve.keys.size(); ++k) {
            const LwMotionKey& meant = named.curve.keys[k];
            EXPECT_EQ(m->keys[k].frame, meant.frame);
            EXPECT_EQ(m->keys[k].linear != 0, meant.shape.linear);
            EXPECT_NEAR(m->keys[k].tens, meant.shape.tension, 1e-6);
            EXPECT_NEAR(m->keys[k].values[0], meant.values[0], 1e-5);
            EXPECT_NEAR(m->keys[k].values[2], -meant.values[2], 1e-5);  // LightWave's z points the other way
        }
    }
}

TEST_F(MountedArchive, EnvelopeFilesReadBackKeyForKey) {
    for (const NamedEnvelope& named : productionEnvelopes()) {
        SCOPED_TRACE(named.path);
        std::unique_ptr<Envelope> e = readEnvelopeFile(named.path.c_str());
        ASSERT_EQ(e->numkeys, static_cast<int>(named.curve.keys.size()));
        for (std::size_t k = 0; k < named.curve.keys.size(); ++k) {
            EXPECT_EQ(e->keys[k].frame, named.curve.keys[k].frame);
            EXPECT_NEAR(e->keys[k].value, named.curve.keys[k].value, 1e-6);
            EXPECT_EQ(e->keys[k].linear != 0, named.curve.keys[k].shape.linear);
            EXPECT_NEAR(e->keys[k].cont, named.curve.keys[k].shape.continuity, 1e-6);
        }
    }
}

// The opening's blob is a sphere below weight 0 and a torus from 1 on; any weight between
// tears it open. Read as the player reads it and evaluated at every millisecond of the
// section and its fade (ms x 0.03 frames), the weight only passes through the blend in
// brief jumps, never holds there.
TEST_F(MountedArchive, OpeningMorphNeverRestsBetweenSphereAndTorus) {
    std::unique_ptr<Envelope> e = readEnvelopeFile("motions/morph1.env");
    ASSERT_TRUE(e);
    int run = 0, longestRun = 0, runs = 0, spheres = 0, tori = 0;
    for (int ms = 0; ms <= 63700; ++ms) {
        e->evaluate(ms * 0.03);
        const bool blended = e->value > 0.0f && e->value < 1.0f;
        if (blended && run == 0) ++runs;
        run = blended ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        spheres += e->value <= 0.0f;
        tori += e->value >= 1.0f;
    }
    EXPECT_LE(longestRun, 12);  // under one frame of the show at 60 frames a second
    EXPECT_LE(runs, 10);
    EXPECT_GT(spheres, 20000);  // both shapes get their time on screen
    EXPECT_GT(tori, 15000);
}

// A loud kick draws a beat picture about 3.2 screens wide (level 0.94: w = 2 (0.94 - 0.2)^2),
// centred. The word must stay inside the middle 1 / 3.2 of the picture: away from the light
// bars (rows 0.2, 0.35 ... 0.8 of the height, 3 pixels each) the outer columns are dark.
TEST_F(MountedArchive, BeatWordsStayInFrameAtTheLoudestKick) {
    for (int index = 0; index < 4; ++index) {
        const std::string path = "beat" + std::to_string(index) + ".jpg";
        SCOPED_TRACE(path);
        std::unique_ptr<Image> image = loadPicture(path.c_str(), 0);
        ASSERT_NE(image, nullptr);
        image->toRgba();
        const int w = image->width, h = image->height;
        const int inner = static_cast<int>(w * 0.5f / 3.2f);
        int brightOutside = 0, brightInside = 0;
        for (int y = 0; y < h; ++y) {
            bool bar = false;
            for (int i = 0; i < 5; ++i) {
                const float top = h * (0.2f + i * 0.15f);
                bar = bar || (y >= top - 3 && y <= top + 6);
            }
            if (bar) continue;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * w + x) * 4];
                const bool bright = std::max({p[0], p[1], p[2]}) > 40;
                (std::abs(x - w / 2) > inner ? brightOutside : brightInside) += bright;
            }
        }
        EXPECT_EQ(brightOutside, 0);
        EXPECT_GT(brightInside, w * h / 50);  // the word is there
    }
}

// Every picture decodes with the player's decoder chosen by its extension, at its intended
// size and in the layout its format gives; lossless ones match ImageMagick's pixels.
TEST_F(MountedArchive, EveryPictureDecodesAtItsIntendedSize) {
    const bool magick = haveProgram("convert");
    TempDir dir;
    for (const ShowPicture& picture : productionPictures()) {
        SCOPED_TRACE(picture.path);
        std::unique_ptr<Image> image = loadPicture(picture.path.c_str(), 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, picture.width);
        EXPECT_EQ(image->height, picture.height);
        PixelFormat expected = PixelFormat::Rgb8;
        switch (picture.format) {
        case PictureFormat::PngRgba: expected = PixelFormat::Rgba8; break;
        case PictureFormat::TgaTrueColor: expected = PixelFormat::Bgr8; break;
        case PictureFormat::TgaTrueColorRle: expected = PixelFormat::Bgra8; break;
        case PictureFormat::TgaMapped:
        case PictureFormat::TgaMappedRle: expected = PixelFormat::Indexed8; break;
        case PictureFormat::TgaGrey:
        case PictureFormat::TgaGreyRle: expected = PixelFormat::Gray8; break;
        default: break;
        }
        EXPECT_EQ(image->format, expected);
        if (!magick || picture.format == PictureFormat::Jpeg || picture.format == PictureFormat::JpegGrey) continue;
        auto file = dir.path() / "picture";
        file.replace_extension(std::filesystem::path(picture.path).extension());
        writeFile(file, builtFiles().at(picture.path));
        CommandResult r = runCommand("convert " + shellQuote(file.string()) + " -auto-orient -depth 8 rgb:-");
        ASSERT_EQ(r.exitCode, 0);
        image->toRgba();
        std::string rgb;
        for (std::size_t i = 0; i < image->pixels.size(); i += 4) rgb.append(reinterpret_cast<const char*>(&image->pixels[i]), 3);
        EXPECT_TRUE(rgb == r.output) << "pixels differ from ImageMagick's";
    }
}

}  // namespace
