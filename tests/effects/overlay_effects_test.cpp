// The picture overlays drawn on a 640 × 480 offscreen context at chosen times: where they
// draw, their colour and alpha arithmetic, and when they draw nothing at all.

#include "effects/beat_picture.h"
#include "effects/fade_from_black.h"
#include "effects/logo_fade.h"
#include "platform/music_level.h"
#include "effects/picture_flash.h"
#include "effects/pulse_picture.h"
#include "effects/white_flash.h"

#include "platform/audio.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "tests/support/fixed_level_audio.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_override.h"
#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <array>

using fixtures::Bytes;

namespace {

using Rgb = std::array<int, 3>;

class Overlays : public OffscreenGlTest<> {
protected:

    // A picture in the archive under a name no earlier test used: the overlays take their
    // textures from the program-wide cache, which outlives each test's GL context.
    std::string picture(int width, int height, const Bytes& rgb) {
        static int counter = 0;
        const std::string name = "pictures/p" + std::to_string(counter++) + ".tga";
        Bytes bgr = rgb;
        for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
        files.write(name, fixtures::tga({.width = width, .height = height, .descriptor = 0x20}, bgr));
        return name;
    }
    std::string solid(int r, int g, int b) {
        Bytes rgb;
        for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
        return picture(8, 8, rgb);
    }

    void background(float grey) {
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Every overlay that draws switches culling back on: the probe for "drew at all".
        renderState->disable(GL_CULL_FACE);
    }
    bool drew() const { return renderState->enabled[RenderState::cachedCapIndex(GL_CULL_FACE)] != 0; }

    int grey(int x, int y) const { return at(x, y)[0]; }

    fixtures::TestArchive files;
    FixedLevelAudio fakeAudio;
    ScopedOverride<Audio*> music_{audio, &fakeAudio};
    ScopedOverride<AudioStream> stream_{musicStream, 7};
};

}  // namespace

TEST_F(Overlays, FadeFromBlackLiftsOverItsDuration) {
    FadeFromBlack fade(1000);
    struct Case {
        int time;
        bool draws;
        int grey;
    };
    const Case cases[] = {{0, true, 0}, {500, true, 128}, {900, true, 230}, {999, true, 255}, {1000, false, 255},
                          {1500, false, 255}};
    for (const Case& c : cases) {
        background(1.0f);
        fade.render(c.time);
        EXPECT_EQ(drew(), c.draws) << c.time;
        EXPECT_NEAR(grey(320, 240), c.grey, 1) << c.time;
        EXPECT_NEAR(grey(0, 479), c.grey, 1) << c.time;
    }
}

TEST_F(Overlays, WhiteFlashRisesAndFallsInItsRectangle) {
    WhiteFlash flash(2500, 0.5f, 0.0f, 1.0f, 0.5f);  // the top-right quarter
    struct Case {
        int time;
        bool draws;
        int grey;
    };
    const Case cases[] = {{-1, false, 0},  {0, true, 0},     {625, true, 128}, {1250, true, 255},
                          {1875, true, 128}, {2500, true, 0}, {2501, false, 0}};
    for (const Case& c : cases) {
        background(0.0f);
        flash.render(c.time);
        EXPECT_EQ(drew(), c.draws) << c.time;
        EXPECT_NEAR(grey(480, 120), c.grey, 1) << c.time;
        EXPECT_EQ(grey(160, 120), 0) << c.time;  // outside the rectangle
        EXPECT_EQ(grey(480, 360), 0) << c.time;
    }
}

TEST_F(Overlays, PictureFlashAddsThePictureInItsRectangle) {
    PictureFlash flash(solid(100, 60, 20).c_str(), 1000, 0.0f, 0.5f, 0.5f, 1.0f);  // bottom-left quarter
    background(50.0f / 255.0f);
    flash.render(500);
    EXPECT_EQ(at(160, 360), (Rgb{150, 110, 70}));
    EXPECT_EQ(at(480, 360), (Rgb{50, 50, 50}));
    EXPECT_EQ(at(160, 120), (Rgb{50, 50, 50}));
    background(50.0f / 255.0f);
    flash.render(250);  // half strength
    EXPECT_EQ(at(160, 360), (Rgb{100, 80, 60}));
    background(0.0f);
    flash.render(1001);
    EXPECT_FALSE(drew());
}

TEST_F(Overlays, LogoFadesInHoldsAndFadesOutButKeepsDrawing) {
    LogoFade logo(solid(255, 255, 255).c_str(), 3000, 0, 0, 1, 1);
    struct Case {
        int time;
        int grey;
    };
    const Case cases[] = {{0, 0}, {500, 128}, {1000, 255}, {2000, 255}, {3000, 255}, {4500, 128}, {6000, 0}, {9000, 0}};
    for (const Case& c : cases) {
        background(0.0f);
        logo.render(c.time);
        EXPECT_TRUE(drew()) << c.time;
        EXPECT_NEAR(grey(320, 240), c.grey, 1) << c.time;
    }
    EXPECT_FLOAT_EQ(LogoFade::alphaAt(500, 3000), 0.5f);
    EXPECT_NEAR(LogoFade::alphaAt(6000, 3000), 0.0f, 1e-4);
    EXPECT_LT(LogoFade::alphaAt(7000, 3000), 0.0f);
    background(0.0f);
    logo.render(-1);
    EXPECT_FALSE(drew());
}

TEST_F(Overlays, BeatPictureStretchesWithTheLoudMusicOnly) {
    EXPECT_FLOAT_EQ(BeatPicture::stretchFor(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(BeatPicture::stretchFor(0.2f), 0.0f);
    EXPECT_FLOAT_EQ(BeatPicture::stretchFor(0.45f), 0.125f);
    EXPECT_FLOAT_EQ(BeatPicture::stretchFor(1.0f), 1.28f);

    // Four bands of 16 columns: red, green, blue, white.
    Bytes rgb;
    const Bytes bands[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 64; ++column) rgb.insert(rgb.end(), bands[column / 16].begin(), bands[column / 16].end());
    BeatPicture beat(picture(64, 4, rgb).c_str(), 3500);
    struct Case {
        std::uint32_t level;  // left in the low 16 bits, right in the high
        Rgb left, right;
    };
    const Case cases[] = {
        {0, {255, 0, 0}, {255, 255, 255}},
        {(26u << 16) | 25u, {255, 0, 0}, {255, 255, 255}},    // 0.1992: below the threshold, exactly full screen
        {(90u << 16) | 89u, {0, 255, 0}, {0, 0, 255}},        // 0.699: w ≈ 0.5, the outer bands leave the screen
    };
    for (const Case& c : cases) {
        fakeAudio.level = c.level;
        background(0.0f);
        beat.render(1750);
        EXPECT_EQ(at(40, 240), c.left) << c.level;
        EXPECT_EQ(at(600, 240), c.right) << c.level;
    }
    fakeAudio.level = 0;
    background(0.0f);
    beat.render(875);  // a quarter of the way: half strength, added
    EXPECT_NEAR(at(40, 240)[0], 128, 1);
    background(0.0f);
    beat.render(3501);
    EXPECT_FALSE(drew());
}

TEST_F(Overlays, PulsePictureFollowsTheSineAndIsClampedByGl) {
    PulsePicture pulse(solid(255, 255, 255).c_str(), 7000, 0.0f, 1.1f);
    struct Case {
        int time;
        bool draws;  // not at an alpha of 0 or below, which would blend to nothing
        int grey;
    };
    // sin(6.28 / 7000 × t) × 1.1: above 1 near 1750, just above 0 at 3500, negative after.
    const Case cases[] = {{0, false, 0},     {1750, true, 255}, {700, true, 165},
                          {3500, true, 0},   {5250, false, 0},  {6999, false, 0}};
    for (const Case& c : cases) {
        background(0.0f);
        pulse.render(c.time);
        EXPECT_EQ(drew(), c.draws) << c.time;
        EXPECT_NEAR(grey(320, 240), c.grey, 1) << c.time;
    }
    EXPECT_NEAR(pulse.alphaAt(1750), 1.1f, 1e-3);
    EXPECT_NEAR(pulse.alphaAt(3500), 0.0f, 2e-3);
    EXPECT_LT(pulse.alphaAt(5250), -1.0f);

    PulsePicture shifted(solid(255, 255, 255).c_str(), 4000, -0.2f, 1.0f);
    background(0.0f);
    shifted.render(1000);  // sin ≈ 1: 0.8
    EXPECT_NEAR(grey(320, 240), 204, 1);
    background(0.0f);
    shifted.render(200);  // sin(0.314) × 1 − 0.2 = 0.109
    EXPECT_NEAR(grey(320, 240), 28, 1);
}

TEST(MusicLevel, SumsBothChannelsOnAScaleOfOne) {
    FixedLevelAudio fake;
    const ScopedOverride music(audio, &fake);
    const ScopedOverride stream(musicStream, 7);
    struct Case {
        std::uint32_t word;
        float level;
    };
    const Case cases[] = {{0, 0.0f}, {(128u << 16) | 128u, 1.0f}, {64u, 0.25f}, {(32u << 16) | 64u, 0.375f}};
    for (const Case& c : cases) {
        fake.level = c.word;
        EXPECT_FLOAT_EQ(musicLevel(), c.level) << c.word;
    }
    musicStream = 0;  // the music has not started: no stream, no level
    fake.level = 128;
    EXPECT_FLOAT_EQ(musicLevel(), 0.0f);
    audio = nullptr;
    EXPECT_FLOAT_EQ(musicLevel(), 0.0f);
}
