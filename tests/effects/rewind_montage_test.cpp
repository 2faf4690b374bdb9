// The rewind montage: which window a local time falls in and the wrapped effect's time
// there, as a table; reads past its arrays; and on an offscreen context the trail that keeps
// a fading copy of the previous frame.

#include "effects/rewind_montage.h"
#include "effects/zoom_glow_fade.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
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
        drawScreenQuad({.x0 = x0, .y0 = 0.25f, .x1 = x0 + 0.3f, .y1 = 0.75f});
    }
    std::vector<int> times;
};

class MontageRendering : public OffscreenGlTest<MontageReads> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        coverScreen();
    }

    // The pixel at fractions of the screen, (0, 0) top left.
    Rgb at(float fx, float fy) const { return OffscreenGlTest::at(int(fx * gl.width()), int(fy * gl.height())); }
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

// As in the show, with the shared texture made first; with the glow that made it gone after
// the first frame, as an earlier child of a track may go first, when the montage keeps
// trailing through the texture and the texture's GL object goes with the montage; and without
// one, when the montage trails through its own texture alone.
TEST_F(MontageRendering, TheTrailKeepsAFadingCopyOfThePreviousFrame) {
    enum class Shared { Kept, OwnerGone, None };
    for (Shared shared : {Shared::Kept, Shared::OwnerGone, Shared::None}) {
        SCOPED_TRACE(shared == Shared::Kept        ? "with the shared texture"
                     : shared == Shared::OwnerGone ? "with the shared texture, its maker gone"
                                                   : "without it");
        MovingPatch patch;
        std::unique_ptr<ZoomGlowFade> owner;
        if (shared != Shared::None) owner = std::make_unique<ZoomGlowFade>(&patch, 0, 1000);
        ASSERT_EQ(screenCopyTexture != nullptr, shared != Shared::None);
        const GLuint sharedName = owner ? screenCopyTexture->glName : 0;
        {
            RewindMontage montage(owner ? owner->screenCopy() : nullptr);
            montage.add(&patch, 0, 10000, 10000);
            const Rgb colour = {200, 120, 40};
            // The first frame: the texture laid over it is still empty and adds nothing.
            montage.render(0);
            expectNear(at(0.25f, 0.5f), colour, 2, "first frame, left");
            expectNear(at(0.75f, 0.5f), {0, 0, 0}, 1, "first frame, right");
            if (shared == Shared::OwnerGone) {
                owner.reset();
                EXPECT_EQ(screenCopyTexture, nullptr);
                EXPECT_TRUE(glIsTexture(sharedName));
            }

            // A second later the previous frame (in the shared texture, if any) keeps
            // 0.5 ^ 3 = 1/8 of its weight.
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
        if (shared == Shared::OwnerGone) EXPECT_FALSE(glIsTexture(sharedName));
    }
    EXPECT_TRUE(messages.empty());
}

// A picture filling the capture viewport: one colour, or a smooth colour gradient that
// passes through every level of each channel at its own rate.
class StillPicture : public Effect {
public:
    explicit StillPicture(const Rgb& colour) : colour_(colour) {}
    // The gradient: red across, green down, blue along the diagonal, on a 64 × 64 texture
    // magnified over the viewport.
    StillPicture() : colour_{255, 255, 255} {
        std::vector<std::uint8_t> pixels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = &pixels[(y * 64 + x) * 4];
                p[0] = static_cast<std::uint8_t>(x * 4);
                p[1] = static_cast<std::uint8_t>(255 - y * 4);
                p[2] = static_cast<std::uint8_t>((x + y) * 2);
                p[3] = 255;
            }
        texture_ = std::make_unique<Texture>(64, 64, pixels.data(), Texture::Rgba);
    }
    ~StillPicture() override {
        if (texture_) texture_->release();
    }
    void render(int) override {
        glColor4f(colour_[0] / 255.0f, colour_[1] / 255.0f, colour_[2] / 255.0f, 1.0f);
        drawScreenQuad({.texture = texture_.get()});
    }

private:
    Rgb colour_;
    std::unique_ptr<Texture> texture_;
};

// The frame's colour channels, row by row.
std::vector<std::uint8_t> frameRgb(const TestGlContext& gl) {
    const std::vector<std::uint8_t> rgba = gl.readRgba();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return rgb;
}

// The largest difference of any channel of any pixel.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The frame a picture gives through the montage with nothing left of any trail. Made before
// the shared texture exists, so that the montage trails through a texture of its own.
std::vector<std::uint8_t> plainFrame(const TestGlContext& gl, Effect& picture) {
    EXPECT_EQ(screenCopyTexture, nullptr);
    RewindMontage montage;
    montage.add(&picture, 0, 0, 1000);
    montage.render(100000);  // the previous picture's weight is 0.5 ^ 300
    return frameRgb(gl);
}

TEST_F(MontageRendering, TheTrailStepsEveryChannelAtLeastOneLevelTowardsTheNewPicture) {
    // One frame of a flat picture, then 20 ms later another: the previous one keeps 0.959 of
    // the difference, rounded, but always at least one level less than it was.
    Section unused;
    ZoomGlowFade owner(&unused, 0, 1000);
    StillPicture before({112, 100, 200}), after({100, 112, 100});
    RewindMontage montage(owner.screenCopy());
    montage.add(&before, 0, 0, 1000);
    montage.add(&after, 0, 0, 1000);
    montage.render(1000);
    expectNear(at(0.5f, 0.5f), {112, 100, 200}, 0, "the first picture");
    montage.render(1020);
    expectNear(at(0.5f, 0.5f), {111, 101, 196}, 0, "20 ms later");
    montage.render(1040);
    expectNear(at(0.5f, 0.5f), {110, 102, 192}, 0, "40 ms later");
}

TEST_F(MontageRendering, AWindowsPictureLeavesTheFrameWithinABoundedNumberOfFrames) {
    // Every frame that moves on brings each channel a level closer at least, so a trail is
    // gone within 255 frames whatever the frame rate: within about 82 at 50 frames a second,
    // where the weight's own decay alone would take 150. Meanwhile it shows as a fading
    // trail, not as a cut.
    StillPicture gradient, black({0, 0, 0}), grey({128, 128, 128});
    // (From flat colour to the gradient at 60 frames a second: the still-picture test below.)
    struct Case {
        const char* what;
        Effect* first;
        Effect* second;
        int step;        // ms between frames
        int bound;       // frames after the change by which the frame is the second picture's
        int stillShown;  // least difference from it three frames after the change
    };
    const Case cases[] = {
        {"gradient to black, 50 frames a second", &gradient, &black, 20, 90, 150},
        {"gradient to grey, 500 frames a second", &gradient, &grey, 2, 255, 100},
    };
    std::vector<std::vector<std::uint8_t>> plain;
    for (const Case& c : cases) plain.push_back(plainFrame(gl, *c.second));
    Section unused;
    ZoomGlowFade owner(&unused, 0, 1000);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t>& expected = plain[k];
        // A few frames of the first picture, then the second's.
        const int change = 5 * c.step;
        RewindMontage montage(owner.screenCopy());
        montage.add(c.first, 0, 0, change);
        montage.add(c.second, 0, 0, 100000);
        int time = 0;
        for (; time <= change; time += c.step) montage.render(time);
        for (int frame = 1; frame <= c.bound; ++frame, time += c.step) {
            montage.render(time);
            if (frame == 3) EXPECT_GE(largestDifference(frameRgb(gl), expected), c.stillShown) << "three frames on";
        }
        EXPECT_EQ(largestDifference(frameRgb(gl), expected), 0);
    }
}

TEST_F(MontageRendering, AStillPictureFedToTheTrailBecomesExactlyItselfWithoutFringes) {
    // From a trail holding the opposite colours, the gradient at 60 frames a second: every
    // pixel of every channel reaches the picture's own level, none sticks a few levels off.
    StillPicture gradient, opposite({255, 0, 255});
    const std::vector<std::uint8_t> expected = plainFrame(gl, gradient);
    Section unused;
    ZoomGlowFade owner(&unused, 0, 1000);
    RewindMontage montage(owner.screenCopy());
    montage.add(&opposite, 0, 0, 1000);
    montage.add(&gradient, 0, 0, 100000);
    montage.render(1000);
    for (int time = 1017; time < 1000 + 17 * 100; time += 17) montage.render(time);
    const std::vector<std::uint8_t> frame = frameRgb(gl);
    ASSERT_EQ(frame.size(), expected.size());
    int off = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) off += frame[i] != expected[i];
    EXPECT_EQ(off, 0) << "channels of pixels off their level";
    EXPECT_TRUE(messages.empty());
}

}  // namespace
