// The rewind montage: which window a local time falls in and the wrapped effect's time
// there, as a table; reads past its arrays; and on an offscreen context the trail that keeps
// a fading copy of the previous frame.

#include "effects/rewind_montage.h"
#include "effects/zoom_glow_fade.h"

#include "platform/diagnostics.h"
#include "platform/gl_caps.h"
#include "platform/render_state.h"
#include "platform/screen_size.h"
#include "texture/screen_quad.h"
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands for a section; only its identity matters to the window search.
class Section : public Effect {
public:
    void render(int) override {}
};

TEST(MontageWindows, TheShowsFourWindowsRunBackwardsOneAfterAnother) {
    Section s9, sb, s10, s4;
    MontageWindows windows;
    windows.add(&s9, 20000, -2000, 10000);
    windows.add(&sb, 16000, 13000, 5000);
    windows.add(&s10, 12000, 6000, 6000);
    windows.add(&s4, 12100, 11000, 6000);
    struct Case {
        int time;
        Effect* effect;
        int wrappedTime;
    };
    const Case cases[] = {
        {0, &s9, 20000},      {5000, &s9, 9000},     {9091, &s9, 0},  // -0.2 truncates toward zero
        {10000, &s9, -2000},  // a window includes its end
        {10001, &sb, 15999},  {15000, &sb, 13000},   {15001, &s10, 11999}, {21000, &s10, 6000},
        {21001, &s4, 12099},  {27000, &s4, 11000},
        {30000, &s4, 10450},  // past the last window its line goes on
        {33000, &s4, 9900},
    };
    for (const Case& c : cases) {
        const MontageWindows::Placement p = windows.at(c.time);
        EXPECT_EQ(p.effect, c.effect) << c.time;
        EXPECT_EQ(p.wrappedTime, c.wrappedTime) << c.time;
    }
}

TEST(RewindMontage, TheTrailWeightHalvesEvery333MsAndExceedsOneBackInTime) {
    const struct {
        int elapsed;
        float weight;
    } cases[] = {{0, 1.0f}, {333, 0.5f}, {1000, 0.125f}, {20, 0.95926f}, {-1000, 8.0f}, {-2000, 64.0f}};
    for (const auto& c : cases) EXPECT_NEAR(RewindMontage::trailWeight(c.elapsed), c.weight, c.weight * 2e-3f) << c.elapsed;
}

TEST(MontageWindows, AWindowWithoutLengthStaysAtItsStart) {
    EXPECT_EQ(MontageWindows::lineTime(500, 0, 1234, 99, 500), 1234);
}

class MontageReads : public ::testing::Test {
protected:
    void SetUp() override { setMessageSink([this](const std::string& m) { messages.push_back(m); }); }
    void TearDown() override { setMessageSink({}); }
    std::vector<std::string> messages;
};

TEST_F(MontageReads, AnArrayGrowsByOneAndAReadOutsideItYieldsZeroWithOneMessage) {
    DynArray<int> array;
    for (int i = 1; i <= 3; ++i) {
        array.append(i * 10);
        EXPECT_EQ(array.capacity(), i);
    }
    EXPECT_EQ(array.at(2), 30);
    EXPECT_EQ(array.at(3), 0);
    EXPECT_EQ(array.at(-1), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Array index out of bouds!!\n"});
}

using Rgb = std::array<int, 3>;

// A patch in the capture viewport's fractions: left of the middle before 500 ms, right of it
// from then on.
class MovingPatch : public Effect {
public:
    void render(int time) override {
        times.push_back(time);
        const float x0 = time < 500 ? 0.1f : 0.6f;
        glColor4f(200 / 255.0f, 120 / 255.0f, 40 / 255.0f, 1.0f);
        drawScreenQuad(nullptr, x0, 0.25f, x0 + 0.3f, 0.75f, 0, 0, 1, 1, 0, GL_ONE, GL_ZERO, 0);
    }
    std::vector<int> times;
};

class MontageRendering : public MontageReads {
protected:
    void SetUp() override {
        MontageReads::SetUp();
        ASSERT_TRUE(gl.ok());
        loadGlExtensions();
        *renderState = RenderState();
        glEnableClientState(GL_VERTEX_ARRAY);
        screenWidth = gl.width();
        screenHeight = gl.height();
        glViewport(0, 0, screenWidth, screenHeight);
    }

    // The pixel at fractions of the screen, (0, 0) top left.
    Rgb at(float fx, float fy) const {
        const std::uint32_t p = gl.pixel(int(fx * gl.width()), int(fy * gl.height()));
        return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
    }

    TestGlContext gl{640, 480};
};

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const std::string& where) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << where << " channel " << i;
}

TEST_F(MontageRendering, AMontageWithoutWindowsReportsOnceAndDrawsNothing) {
    RewindMontage montage;
    glClearColor(90 / 255.0f, 90 / 255.0f, 90 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    for (int time : {0, 20, 40}) montage.render(time);
    EXPECT_EQ(messages, std::vector<std::string>{"Array index out of bouds!!\n"});
    expectNear(at(0.5f, 0.5f), {90, 90, 90}, 0, "the frame as it was");
}

// As in the show, with the shared texture made first, and without one, when the montage
// trails through its own texture alone.
TEST_F(MontageRendering, TheTrailKeepsAFadingCopyOfThePreviousFrame) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "with the shared texture" : "without it");
        MovingPatch patch;
        std::unique_ptr<ZoomGlowFade> owner;
        if (shared) owner = std::make_unique<ZoomGlowFade>(&patch, 0, 1000);
        ASSERT_EQ(screenCopyTexture != nullptr, shared);
        RewindMontage montage;
        montage.add(&patch, 0, 10000, 10000);
        const Rgb colour = {200, 120, 40};
        // The first frame: the texture laid over it is still empty and adds nothing.
        montage.render(0);
        expectNear(at(0.25f, 0.5f), colour, 2, "first frame, left");
        expectNear(at(0.75f, 0.5f), {0, 0, 0}, 1, "first frame, right");

        // A second later the previous frame keeps 0.5 ^ 3 = 1/8 of its weight.
        montage.render(1000);
        expectNear(at(0.25f, 0.5f), {25, 15, 5}, 2, "the old patch, an eighth");
        expectNear(at(0.75f, 0.5f), {175, 105, 35}, 2, "the new patch, seven eighths");

        // And an eighth of that a second later, through the other texture.
        montage.render(2000);
        expectNear(at(0.25f, 0.5f), {3, 2, 1}, 2, "the old patch, a sixty-fourth");
        expectNear(at(0.75f, 0.5f), {197, 118, 39}, 2, "the new patch");

        // Back in time, as when the viewer seeks: the weight is above 1, clamped, so the
        // frame is the previous one over again and the new picture does not show.
        montage.render(0);
        expectNear(at(0.25f, 0.5f), {3, 2, 1}, 2, "after a seek back, left");
        expectNear(at(0.75f, 0.5f), {197, 118, 39}, 2, "after a seek back, right");
        // From there the trail runs on: 20 ms later the old picture keeps about 96 %.
        montage.render(20);
        expectNear(at(0.25f, 0.5f), {11, 6, 2}, 2, "20 ms on, left");
        expectNear(at(0.75f, 0.5f), {189, 113, 37}, 2, "20 ms on, right");
        EXPECT_EQ(patch.times, (std::vector<int>{0, 1000, 2000, 0, 20}));
    }
    EXPECT_TRUE(messages.empty());
}


}  // namespace
