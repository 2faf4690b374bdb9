// Round trips through the player's own readers: what the builder meant is what the program
// reads from data.vfs. (Objects are checked the same way in tests/lwo.)

#include "anim/curve_reader.h"
#include "platform/archive.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "texture/picture_loader.h"
#include "tools/content/font_renderer.h"
#include "tools/content/production.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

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


// The relief raises a word picture's red channel on a 50 x 50 grid: picture column q runs
// along +x and row r along -z (LightWave), from the relief's corner (-2, 2) to (2, -2).
struct ReliefWord {
    const char* path;
    const char* text;
};
const ReliefWord kReliefWords[] = {{"textures/we.jpg", "WE"}, {"textures/love.jpg", "LOVE"}, {"textures/you.jpg", "YOU"}};

// The ink (coverage above a half) of a picture given by `at`, cut to its box and sampled on
// a 64 x 32 grid, as +1 / -1.
std::vector<double> inkGrid(const std::function<float(int, int)>& at, int w, int h) {
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y) > 0.5f) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    std::vector<double> grid;
    if (x1 < 0) return grid;
    for (int gy = 0; gy < 32; ++gy)
        for (int gx = 0; gx < 64; ++gx) {
            const int x = x0 + (x1 - x0) * (2 * gx + 1) / 128, y = y0 + (y1 - y0) * (2 * gy + 1) / 64;
            grid.push_back(at(x, y) > 0.5f ? 1.0 : -1.0);
        }
    return grid;
}

double agreement(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += a[i] * b[i];
    return sum / static_cast<double>(std::max<std::size_t>(1, a.size()));
}

// Seen from the relief's camera, each word stands upright and reads left to right: the
// picture as the camera sees it matches the word set in the same face upright better than
// upside down, mirrored or turned half round.
TEST_F(MountedArchive, ReliefWordsStandUprightForTheReliefCamera) {
    const LwScene* relief = nullptr;
    static const std::vector<NamedScene> scenes = productionScenes();
    for (const NamedScene& s : scenes)
        if (s.path == "scenes/final_height.lws") relief = &s.scene;
    ASSERT_NE(relief, nullptr);
    ASSERT_NE(relief->camera.target, 0);
    FontRenderer fonts;
    for (const LwMotionKey& key : relief->camera.motion.keys) {
        const MotionValues& eye = key.values;
        const MotionValues& aim = relief->objects[static_cast<std::size_t>(relief->camera.target - 1)].motion.keys.front().values;
        const double fx = aim[0] - eye[0], fy = aim[1] - eye[1], fz = aim[2] - eye[2];
        // Screen right is up x forward = (fz, 0, -fx); screen up is forward x right =
        // (-fx fy, fx^2 + fz^2, -fy fz). The columns run along +x, the rows along -z.
        const double columnRight = fz, rowRight = fx, rowUp = fy * fz;
        ASSERT_GT(std::fabs(columnRight), std::fabs(rowRight)) << "the camera looks along the words' lines";
        const bool mirrored = columnRight < 0, upsideDown = rowUp > 0;
        for (const ReliefWord& word : kReliefWords) {
            SCOPED_TRACE(word.path);
            std::unique_ptr<Image> image = loadPicture(word.path, 0);
            ASSERT_NE(image, nullptr);
            image->toRgba();
            const int w = image->width;
            ASSERT_EQ(image->height, w);
            auto seen = [&](int x, int y) {
                const int q = mirrored ? w - 1 - x : x, r = upsideDown ? w - 1 - y : y;
                return image->pixels[(static_cast<std::size_t>(r) * w + q) * 4] / 255.0f;
            };
            const Mask m = fonts.renderLine(word.text, FontFace::SansBold, 120);
            auto set = [&](bool flipX, bool flipY) {
                return inkGrid([&](int x, int y) { return m.at(flipX ? m.width - 1 - x : x, flipY ? m.height - 1 - y : y); },
                               m.width, m.height);
            };
            const std::vector<double> picture = inkGrid(seen, w, w);
            ASSERT_FALSE(picture.empty());
            const double upright = agreement(picture, set(false, false));
            EXPECT_GT(upright, agreement(picture, set(false, true))) << "upside down";
            EXPECT_GT(upright, agreement(picture, set(true, false))) << "mirrored";
            EXPECT_GT(upright, agreement(picture, set(true, true))) << "turned half round";
        }
    }
}

// Sampled as the relief samples them (every W / 50 pixels), the words rise over several
// samples: no step between neighbouring samples is more than 40 % of the full height, so
// the letters' tops have smooth outlines and their sides stay gentle enough for the floor's
// texture to follow.
TEST_F(MountedArchive, ReliefWordsRiseOverSeveralSamples) {
    for (const ReliefWord& word : kReliefWords) {
        SCOPED_TRACE(word.path);
        std::unique_ptr<Image> image = loadPicture(word.path, 0);
        ASSERT_NE(image, nullptr);
        image->toRgba();
        const int w = image->width, n = 50;
        auto height = [&](int i, int j) {
            const int r = std::min(w - 1, w * i / n), q = std::min(w - 1, w * j / n);
            return static_cast<int>(image->pixels[(static_cast<std::size_t>(r) * w + q) * 4]);
        };
        int steepest = 0, top = 0;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                top = std::max(top, height(i, j));
                if (j < n) steepest = std::max(steepest, std::abs(height(i, j + 1) - height(i, j)));
                if (i < n) steepest = std::max(steepest, std::abs(height(i + 1, j) - height(i, j)));
            }
        EXPECT_GT(top, 230);
        EXPECT_LE(steepest, 255 * 4 / 10);
    }
}

}  // namespace
