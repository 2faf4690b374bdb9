// The screen-copy glows: their quad arithmetic as tables, and on an offscreen context which
// times the wrapped effect is rendered at, where the capture comes from and how the copies
// add up over the screen.

#include "effects/level_glow.h"
#include "effects/periodic_glow.h"
#include "effects/screen_copy.h"
#include "effects/zoom_glow_fade.h"

#include "platform/audio.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "tests/support/fixed_level_audio.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_override.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

TEST(ScreenCopyArithmetic, CaptureHeightAndTopFollowTheScreensLines) {
    struct Case {
        int screenHeight;
        int captureHeight;
        float top;
    };
    const Case cases[] = {{480, 480, 0.9375f}, {600, 512, 1.0f}, {512, 512, 1.0f}, {1200, 512, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(screenCopyHeight(c.screenHeight), c.captureHeight) << c.screenHeight;
        EXPECT_EQ(screenCopyTop(c.screenHeight), c.top) << c.screenHeight;
    }
}

TEST(ZoomGlowFadeArithmetic, CopiesSpreadOutwardsWhileTheyFade) {
    struct Case {
        int time, length, copy;
        ScreenRect corners;
        float alpha;
    };
    const Case cases[] = {
        {0, 1000, 0, {0, 0, 1, 1}, 0.25f},
        {0, 1000, 3, {0, 0, 1, 1}, 0.25f},  // all four coincide: the plain picture
        {500, 1000, 0, {0, 0, 1, 1}, 0.125f},
        {500, 1000, 1, {-0.125f, -0.125f, 1.125f, 1.125f}, 0.125f},
        {500, 1000, 3, {-0.375f, -0.375f, 1.375f, 1.375f}, 0.125f},
        {1000, 1000, 2, {-0.5f, -0.5f, 1.5f, 1.5f}, 0.0f},
        {1500, 1000, 1, {-0.375f, -0.375f, 1.375f, 1.375f}, -0.125f},  // GL clamps it: still invisible
        {0, 0, 1, {-0.25f, -0.25f, 1.25f, 1.25f}, 0.0f},  // a zero length has ended at once, not NaN
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomGlowFade::copyCorners(c.time, c.length, c.copy), c.corners) << c.time << " copy " << c.copy;
        EXPECT_FLOAT_EQ(ZoomGlowFade::alphaAt(c.time, c.length), c.alpha) << c.time;
    }
}

TEST(LevelGlowArithmetic, OnlyTheLevelAbovePointTwoStretchesTheCopies) {
    struct Case {
        float level, stretch;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.45f, 0.0625f}, {1.0f, 0.64f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LevelGlow::stretchFor(c.level), c.stretch) << c.level;

    const ScreenRect corners[] = {{0, 0, 1, 1}, {-0.0625f, 0, 1.0625f, 1}, {-0.125f, 0, 1.125f, 1}, {-0.1875f, 0, 1.1875f, 1}};
    for (int i = 0; i < LevelGlow::copies; ++i) EXPECT_EQ(LevelGlow::copyCorners(0.0625f, i), corners[i]) << i;
}

TEST(PeriodicGlowArithmetic, PlainThenATriangleOfStretchEachPeriod) {
    using Phase = PeriodicGlow::Phase;
    struct Case {
        int time;
        Phase phase;
    };
    // Plain 2000 ms, glow 1500 ms, amplitude 0.3.
    const Case cases[] = {
        {0, {true, 0}},        {1999, {true, 0}},       {2000, {false, 0}},     {2375, {false, 0.15f}},
        {2750, {false, 0.3f}}, {3125, {false, 0.15f}},  {3499, {false, 0.0004f}}, {3500, {true, 0}},
        {5499, {true, 0}},     {5500, {false, 0}},      {6250, {false, 0.3f}},  {-1, {true, 0}},
    };
    for (const Case& c : cases) {
        const Phase p = PeriodicGlow::phaseAt(c.time, 2000, 1500, 0.3f);
        EXPECT_EQ(p.plain, c.phase.plain) << c.time;
        EXPECT_NEAR(p.stretch, c.phase.stretch, 1e-6) << c.time;
    }
    EXPECT_EQ(PeriodicGlow::phaseAt(2750, 2000, 1500, 0.3f).stretch, 0.3f);  // exactly the amplitude
    // An odd glow time: the fall starts at the integer half.
    EXPECT_EQ(PeriodicGlow::phaseAt(11, 10, 3, 1.0f), (Phase{false, 1.0f}));
    // A period of zero plays plainly instead of dividing by zero.
    EXPECT_EQ(PeriodicGlow::phaseAt(5, 0, 0, 1.0f), (Phase{true, 0}));

    EXPECT_EQ(PeriodicGlow::copyCorners(0.3f, 0), (ScreenRect{0, 0, 1.3f, 1}));
    EXPECT_EQ(PeriodicGlow::copyCorners(0.3f, 1), (ScreenRect{-0.3f, 0, 1, 1}));
}

using Rgb = std::array<int, 3>;

// The wrapped effect: opaque coloured rectangles in viewport fractions. It remembers each
// call's time and the viewport it was drawn into.
class Picture : public Effect {
public:
    struct Patch {
        ScreenRect rect;
        Rgb colour;
    };
    struct Call {
        int time, viewportWidth, viewportHeight;
        bool operator==(const Call&) const = default;
    };
    explicit Picture(std::vector<Patch> patches) : patches_(std::move(patches)) {}

    void render(int time) override {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        calls.push_back({time, viewport[2], viewport[3]});
        for (const Patch& p : patches_) {
            glColor4f(p.colour[0] / 255.0f, p.colour[1] / 255.0f, p.colour[2] / 255.0f, 1.0f);
            drawScreenQuad({.x0 = p.rect.x0, .y0 = p.rect.y0, .x1 = p.rect.x1, .y1 = p.rect.y1});
        }
    }
    std::vector<Call> calls;

private:
    std::vector<Patch> patches_;
};

class GlowRendering : public OffscreenGlTest<::testing::TestWithParam<std::array<int, 2>>> {
protected:
    GlowRendering() : OffscreenGlTest(GetParam()[0], GetParam()[1]) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        coverScreen();
    }

    void background(int grey) {
        glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);  // the show's clear colour, which the capture clears with
    }
    // The pixel at fractions (fx, fy) of the screen, (0, 0) top left.
    Rgb at(float fx, float fy) const { return OffscreenGlTest::at(int(fx * gl.width()), int(fy * gl.height())); }
    std::array<GLint, 4> viewport() const {
        std::array<GLint, 4> v;
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }

    FixedLevelAudio fakeAudio;
    ScopedOverride<Audio*> music_{audio, &fakeAudio};
    ScopedOverride<AudioStream> stream_{musicStream, 7};
};

class GlowOn640x480 : public GlowRendering {};

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const char* where) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << where << " channel " << i;
}

// A rectangle in the middle of the lower half; 200, 120 and 40 divide into exact quarters.
const Rgb rectColour = {200, 120, 40};
std::vector<Picture::Patch> middleRectangle() { return {{{0.25f, 0.5f, 0.75f, 1.0f}, rectColour}}; }

}  // namespace

// Four quadrants drawn into the capture's viewport come back as four quadrants of the whole
// screen: only the captured corner is copied, and its top line meets the screen's top.
TEST_P(GlowRendering, CaptureMapsTheCapturedCornerOverTheWholeScreen) {
    Picture quadrants({{{0, 0, 0.5f, 0.5f}, {252, 0, 0}},
                       {{0.5f, 0, 1, 0.5f}, {0, 252, 0}},
                       {{0, 0.5f, 0.5f, 1}, {0, 0, 252}},
                       {{0.5f, 0.5f, 1, 1}, {252, 252, 252}}});
    ZoomGlowFade glow(&quadrants, 0, 1000);
    background(90);
    glow.render(0);
    const int captureHeight = gl.height() == 480 ? 480 : 512;
    EXPECT_EQ(quadrants.calls, (std::vector<Picture::Call>{{0, 512, captureHeight}}));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, gl.width(), gl.height()}));
    // Probes 2% inside each corner and 2% either side of the centre lines.
    struct Probe {
        float fx, fy;
        Rgb colour;
    };
    const Probe probes[] = {
        {0.02f, 0.02f, {252, 0, 0}},     {0.48f, 0.48f, {252, 0, 0}},     {0.52f, 0.02f, {0, 252, 0}},
        {0.98f, 0.48f, {0, 252, 0}},     {0.02f, 0.98f, {0, 0, 252}},     {0.48f, 0.52f, {0, 0, 252}},
        {0.52f, 0.52f, {252, 252, 252}}, {0.98f, 0.98f, {252, 252, 252}},
    };
    for (const Probe& p : probes) {
        const std::string where = std::to_string(p.fx) + ", " + std::to_string(p.fy);
        expectNear(at(p.fx, p.fy), p.colour, 1, where.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GlowRendering, ::testing::Values(std::array<int, 2>{640, 480}, std::array<int, 2>{560, 520}),
                         [](const auto& screen) { return std::to_string(screen.param[0]) + "x" + std::to_string(screen.param[1]); });
INSTANTIATE_TEST_SUITE_P(Screen, GlowOn640x480, ::testing::Values(std::array<int, 2>{640, 480}));

TEST_P(GlowOn640x480, ZoomGlowFadeShowsThePlainPictureThenSpreadsAndFadesIt) {
    Picture picture(middleRectangle());
    ZoomGlowFade glow(&picture, 7000, 1000);
    background(90);
    glow.render(0);
    expectNear(at(0.5f, 0.75f), rectColour, 1, "inside");
    expectNear(at(0.2f, 0.75f), {0, 0, 0}, 0, "left of it");
    expectNear(at(0.5f, 0.4f), {0, 0, 0}, 0, "above it");

    // Halfway: each copy adds an eighth; at 0.1 only the widest copy reaches, at 0.2 three do.
    glow.render(500);
    expectNear(at(0.5f, 0.75f), {100, 60, 20}, 2, "all four");
    expectNear(at(0.2f, 0.75f), {75, 45, 15}, 2, "three");
    expectNear(at(0.1f, 0.75f), {25, 15, 5}, 1, "one");

    glow.render(1000);
    for (float fx : {0.1f, 0.5f, 0.9f}) expectNear(at(fx, 0.75f), {0, 0, 0}, 0, "faded out");
    EXPECT_EQ(picture.calls, (std::vector<Picture::Call>{{7000, 512, 480}, {7500, 512, 480}, {8000, 512, 480}}));
}

TEST_P(GlowOn640x480, ZoomGlowFadeOwnsTheSharedTextureAndDeletesItWithItself) {
    Picture picture(middleRectangle());
    GLuint name = 0;
    {
        ZoomGlowFade glow(&picture, 0, 1000);
        ASSERT_NE(screenCopyTexture, nullptr);
        name = screenCopyTexture->glName;
        EXPECT_TRUE(glIsTexture(name));
        GLint width = 0, height = 0;
        screenCopyTexture->bind();
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, 512);
        EXPECT_EQ(height, 512);
    }
    EXPECT_EQ(screenCopyTexture, nullptr);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_P(GlowOn640x480, LevelGlowSmearsSidewaysOnlyAboveTheThreshold) {
    Picture picture(middleRectangle());
    ZoomGlowFade owner(&picture, 0, 1000);  // the production builds it first: it owns the texture
    LevelGlow glow(&picture, 3000);
    struct Case {
        std::uint32_t level;  // left in the low 16 bits, right in the high
        Rgb atPointTwo;       // a little left of the rectangle
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {(26u << 16) | 25u, {0, 0, 0}},         // 0.1992: four coinciding copies, the plain picture
        {(58u << 16) | 57u, {100, 60, 20}},     // 0.4492: stretch 0.062, copies 2 and 3 reach 0.2
    };
    for (const Case& c : cases) {
        fakeAudio.level = c.level;
        background(90);
        glow.render(250);
        expectNear(at(0.2f, 0.75f), c.atPointTwo, 1, "left");
        expectNear(at(0.5f, 0.75f), rectColour, 1, "middle");
        expectNear(at(0.5f, 0.45f), {0, 0, 0}, 0, "above: the top edge stays");
    }
    EXPECT_EQ(picture.calls, (std::vector<Picture::Call>(3, {3250, 512, 480})));
}

TEST_P(GlowOn640x480, LevelGlowWithoutTheSharedTextureDrawsPlainly) {
    ASSERT_EQ(screenCopyTexture, nullptr);
    Picture picture(middleRectangle());
    LevelGlow glow(&picture, 100);
    background(90);
    glow.render(5);
    EXPECT_EQ(picture.calls, (std::vector<Picture::Call>{{105, 640, 480}}));
    expectNear(at(0.1f, 0.1f), {90, 90, 90}, 0, "background kept");
}

TEST_P(GlowOn640x480, PeriodicGlowRendersPlainlyOrThroughTheCapture) {
    Picture picture(middleRectangle());
    ZoomGlowFade owner(&picture, 0, 1000);
    PeriodicGlow glow(&picture, 2000, 1500, 0.5f);
    struct Case {
        int time;
        bool plain;
    };
    const Case cases[] = {{0, true},     {1999, true},  {2000, false}, {2750, false},
                          {3499, false}, {3500, true},  {5499, true},  {5500, false}};
    for (const Case& c : cases) {
        picture.calls.clear();
        background(90);
        glow.render(c.time);
        const Picture::Call call = c.plain ? Picture::Call{c.time, 640, 480} : Picture::Call{c.time, 512, 480};
        EXPECT_EQ(picture.calls, std::vector<Picture::Call>{call}) << c.time;
        // Drawn directly over the frame, or over the screen the capture cleared.
        const int grey = c.plain ? 90 : 0;
        expectNear(at(0.1f, 0.1f), {grey, grey, grey}, 0, std::to_string(c.time).c_str());
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 640, 480})) << c.time;
    }

    // At the glow's start the two half-strength copies coincide: the plain picture.
    background(90);
    glow.render(2000);
    expectNear(at(0.5f, 0.75f), rectColour, 1, "2000 middle");
    expectNear(at(0.2f, 0.75f), {0, 0, 0}, 0, "2000 left");
    // At its middle one copy reaches 0.5 beyond each side: the rectangle spans 0.375..1.125
    // in the right copy and -0.125..0.625 in the left one.
    glow.render(2750);
    expectNear(at(0.3f, 0.75f), {100, 60, 20}, 1, "2750 left copy only");
    expectNear(at(0.5f, 0.75f), rectColour, 1, "2750 both");
    expectNear(at(0.7f, 0.75f), {100, 60, 20}, 1, "2750 right copy only");
}

// The copies averaged in one multitextured pass give the frame one blended pass per copy
// gives, for each glow's own copies, on the whole screen; coinciding copies share a unit.
TEST_P(GlowOn640x480, CopiesAveragedInOnePassMatchOnePassPerCopy) {
    Picture picture({{{0.0f, 0.0f, 0.3f, 0.6f}, {250, 40, 10}},
                     {{0.3f, 0.1f, 0.7f, 0.5f}, {20, 230, 120}},
                     {{0.6f, 0.4f, 1.0f, 1.0f}, {90, 60, 250}},
                     {{0.1f, 0.7f, 0.5f, 0.95f}, {255, 255, 255}}});
    ZoomGlowFade owner(&picture, 0, 1000);
    struct Case {
        const char* glow;
        std::vector<ScreenRect> corners;
        float alpha;
        std::size_t units;
    };
    std::vector<ScreenRect> level, quiet, zoom;
    for (int i = 0; i < LevelGlow::copies; ++i) level.push_back(LevelGlow::copyCorners(0.09f, i));
    for (int i = 0; i < LevelGlow::copies; ++i) quiet.push_back(LevelGlow::copyCorners(0.0f, i));
    for (int i = 0; i < ZoomGlowFade::copies; ++i) zoom.push_back(ZoomGlowFade::copyCorners(400, 1000, i));
    const ScreenRect wide = LevelGlow::copyCorners(0.2f, 1);
    const Case cases[] = {
        {"level", level, 0.25f, 4},
        {"level, quiet", quiet, 0.25f, 1},
        {"zoom", zoom, ZoomGlowFade::alphaAt(400, 1000), 4},
        {"periodic", {PeriodicGlow::copyCorners(0.05f, 0), PeriodicGlow::copyCorners(0.05f, 1)}, 0.5f, 2},
        {"three and one", {wide, level[0], wide, wide}, 0.25f, 2},
    };
    for (const Case& c : cases) {
        captureScreenCopy(picture, 0);
        drawScreenCopies(c.corners.data(), static_cast<int>(c.corners.size()), c.alpha);
        EXPECT_TRUE(renderState->units[c.units - 1].applied2D) << c.glow;
        EXPECT_EQ(renderState->units[c.units - 1].appliedTexture, screenCopyTexture) << c.glow;
        EXPECT_FALSE(renderState->units[c.units].applied2D) << c.glow;
        const std::vector<std::uint8_t> averaged = gl.readRgba();

        glClear(GL_COLOR_BUFFER_BIT);
        const int combine = glCaps.EXT_texture_env_combine;
        glCaps.EXT_texture_env_combine = 0;
        drawScreenCopies(c.corners.data(), static_cast<int>(c.corners.size()), c.alpha);
        glCaps.EXT_texture_env_combine = combine;
        EXPECT_FALSE(renderState->units[1].applied2D) << c.glow << ": one pass per copy uses unit 0 only";
        const std::vector<std::uint8_t> perCopy = gl.readRgba();

        ASSERT_EQ(averaged.size(), perCopy.size());
        int worst = 0, lit = 0;
        for (std::size_t i = 0; i < averaged.size(); ++i) {
            if (i % 4 == 3) continue;
            worst = std::max(worst, std::abs(int(averaged[i]) - int(perCopy[i])));
            lit += perCopy[i] > 20;
        }
        EXPECT_LE(worst, 2) << c.glow;
        EXPECT_GT(lit, static_cast<int>(averaged.size() / 8)) << c.glow << ": the frame shows the picture";
    }
}

// A copy that leaves part of the screen uncovered, or copies whose sum could saturate, are
// drawn one pass each, as the plain additive blend has them.
TEST_P(GlowOn640x480, CopiesThatCannotBeAveragedAreDrawnOneByOne) {
    Picture picture(middleRectangle());
    ZoomGlowFade owner(&picture, 0, 1000);
    struct Case {
        const char* what;
        std::vector<ScreenRect> corners;
        float alpha;
        Rgb middle, left;
    };
    const Case cases[] = {
        {"left half only", {{0, 0, 0.5f, 1}, {0, 0, 1, 1}}, 0.5f, {100, 60, 20}, {0, 0, 0}},
        {"saturating", {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, 0.5f, {255, 180, 60}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        captureScreenCopy(picture, 0);
        drawScreenCopies(c.corners.data(), static_cast<int>(c.corners.size()), c.alpha);
        EXPECT_FALSE(renderState->units[1].applied2D) << c.what;
        expectNear(at(0.5f, 0.75f), c.middle, 2, c.what);
        expectNear(at(0.1f, 0.75f), c.left, 0, c.what);
    }
}
