// The production's flash and picture tracks: each overlay of the script appears at its time,
// in its place, over an otherwise empty frame.

#include "app/production.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "tests/support/gl_fixture.h"
#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <array>

using fixtures::Bytes;

namespace {

using Rgb = std::array<int, 3>;

// Every picture of the two tracks as a solid colour of its own.
struct Picture {
    const char* name;
    Rgb colour;
};
// Each name is both the path the picture is written under and the key colourOf looks up. The
// colours lie further apart than expectNear's tolerance of 4, so a wrong picture in the right
// place still fails.
const Picture kPictures[] = {
    {"clip1.jpg", {200, 40, 40}},  {"clip2.jpg", {40, 200, 40}},   {"clip3.jpg", {40, 40, 200}},
    {"clip4.jpg", {200, 200, 40}}, {"clip5.jpg", {40, 200, 200}},  {"clip6.jpg", {200, 40, 200}},
    {"clip7.jpg", {120, 120, 120}}, {"beat0.jpg", {250, 120, 0}},  {"beat1.jpg", {0, 120, 250}},
    {"beat2.jpg", {120, 250, 0}},  {"beat3.jpg", {250, 0, 120}},   {"babe.jpg", {180, 90, 60}},
    {"ZDQ_for_bloby_512.jpg", {60, 90, 180}}, {"ZDQ_velmar_logo1.jpg", {240, 220, 160}},
    {"textures/Loading.jpg", {10, 250, 10}}, {"ZDQ_Quorvel_credits.jpg", {90, 60, 160}},
};

// An unknown name yields black, which is also what the cases expect of an empty quarter, so a name
// used there must match the table exactly.
Rgb colourOf(const char* name) {
    for (const Picture& p : kPictures)
        if (std::string(p.name) == name) return p.colour;
    return {0, 0, 0};
}

// The int conversion drops the fraction: 160 at 103 / 255 is 64.6 and becomes 64. The tolerance in
// expectNear absorbs the lost part.
Rgb scaled(Rgb c, float f) { return {int(c[0] * f), int(c[1] * f), int(c[2] * f)}; }

class ProductionOverlays : public OffscreenGlTest<> {
protected:
    // The base class makes the GL context first, and a fatal failure there ends the set-up. All
    // pictures are in the archive before the test body constructs its Production.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        for (const Picture& p : kPictures) {
            Bytes rgb;
            // A flat colour survives JPEG's lossy coding and stretching over the screen almost
            // unchanged, so one pixel can stand for the whole picture.
            for (int i = 0; i < 16 * 16; ++i)
                rgb.insert(rgb.end(), {std::uint8_t(p.colour[0]), std::uint8_t(p.colour[1]), std::uint8_t(p.colour[2])});
            files.write(p.name, fixtures::jpeg(rgb, 16, 16, 3));
        }
    }

    // A member of the fixture, so the archive outlives the Production local to the test body.
    fixtures::TestArchive files;
};

void expectNear(const Rgb& actual, const Rgb& expected, const std::string& where) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 4) << where << " channel " << k;
}

}  // namespace

TEST_F(ProductionOverlays, EachOverlayAppearsAtItsTimeAndPlace) {
    Production production;
    const Rgb black{0, 0, 0};
    // The expected colours at the centres of the four screen quarters; a full-screen overlay has
    // the same colour in all four.
    struct Case {
        int time;
        Rgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const Rgb white{255, 255, 255};
    // The credits' brightness is their alpha: over the empty frame they show at
    // (90 + 60 + 160) / 3 = 103 of 255.
    const Rgb credits = scaled(colourOf("ZDQ_Quorvel_credits.jpg"), 103 / 255.0f);
    const Case cases[] = {
        {30000, black, black, black, black},
        {9700, colourOf("clip1.jpg"), black, black, black},
        {13700, black, colourOf("clip2.jpg"), black, black},
        {17700, black, black, black, colourOf("clip3.jpg")},
        {20700, black, black, colourOf("clip4.jpg"), black},
        {43700, colourOf("clip5.jpg"), black, black, black},
        {48700, black, colourOf("clip6.jpg"), black, black},
        {53700, black, black, black, colourOf("clip7.jpg")},
        {68950, colourOf("babe.jpg"), colourOf("babe.jpg"), colourOf("babe.jpg"), colourOf("babe.jpg")},
        {126250, white, white, white, white},
        {183200, credits, credits, credits, credits},
        {190000, black, black, black, black},
        {195250, colourOf("beat0.jpg"), colourOf("beat0.jpg"), colourOf("beat0.jpg"), colourOf("beat0.jpg")},
        {205750, colourOf("beat3.jpg"), colourOf("beat3.jpg"), colourOf("beat3.jpg"), colourOf("beat3.jpg")},
        {248500, colourOf("ZDQ_velmar_logo1.jpg"), colourOf("ZDQ_velmar_logo1.jpg"),
         colourOf("ZDQ_velmar_logo1.jpg"), colourOf("ZDQ_velmar_logo1.jpg")},
    };
    // One Production serves all cases, and the second goes back from 30000 to 9700. Nothing is
    // cleared here between renders, so black at 190000 also shows that the credits of 183200 have
    // left the frame.
    for (const Case& c : cases) {
        production.render(c.time);
        const std::string when = "at " + std::to_string(c.time);
        expectNear(at(160, 120), c.topLeft, when + " top left");
        expectNear(at(480, 120), c.topRight, when + " top right");
        expectNear(at(160, 360), c.bottomLeft, when + " bottom left");
        expectNear(at(480, 360), c.bottomRight, when + " bottom right");
    }
    // Partial strengths: the second pulse at 0.8, the logo fading in and out.
    production.render(97200);
    // 0.8 of {60, 90, 180} is {48, 72, 144}.
    expectNear(at(320, 240), scaled(colourOf("ZDQ_for_bloby_512.jpg"), 0.8f), "second pulse");
    production.render(247500);
    // Both logo strengths fit LogoFade's curve for a length of 3000 begun at 247000: 500 ms in
    // gives 0.5, here {120, 110, 80}, and 5000 ms in gives (6000 - 5000) / 3000 = 1/3, below {80,
    // 73, 53}.
    expectNear(at(320, 240), scaled(colourOf("ZDQ_velmar_logo1.jpg"), 0.5f), "logo fading in");
    production.render(252000);
    expectNear(at(320, 240), scaled(colourOf("ZDQ_velmar_logo1.jpg"), 1.0f / 3.0f), "logo fading out");
}
