// The screen quad on a 640 × 480 offscreen context: placement, texture coordinates, colour
// and blending, and the state it leaves.

#include "texture/screen_quad.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "tests/support/gl_fixture.h"
#include "texture/texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Red, green, blue: the test window has no alpha channel to read back.
using Rgb = std::array<int, 3>;

// Draws quads through drawScreenQuad, drawScreenQuadMean and fillScreen, then checks single
// pixels, the driver's state and the render state's record of it. Before each test SetUp gives a
// black colour buffer with culling on, and cardTexture supplies a picture in which neighbouring
// texels differ, so a pixel's colour tells which texel was drawn there. Pixel positions count from
// the top-left corner of the 640 × 480 screen, while corners are given as fractions of it. Caps
// are mostly changed through renderState so that its record and the driver agree before a draw.
// The last test takes drawScreenQuad as the reference for fillScreen.
class ScreenQuad : public OffscreenGlTest<> {
protected:
    void SetUp() override {
        // A fatal assertion returns only from the function it is in, so without this wrapper a
        // failed base SetUp would go on to the GL calls below.
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        // The window's initial state.
        renderState->enable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A nearest-filtered texture of 4 × 2 texels: top row red, green, blue, white; bottom
    // row yellow, cyan, magenta, grey.
    std::unique_ptr<Texture> cardTexture() {
        // The first row in memory lies at t = 0, so t = 0 is the picture's top.
        const std::uint8_t texels[] = {255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 255, 255, 255, 255, 255,
                                       255, 255, 0,   255, 0,   255, 255, 255, 255, 0,   255, 255, 128, 128, 128, 255};
        auto texture = std::make_unique<Texture>(4, 2, texels, Texture::Rgba);
        // This goes to whatever is bound to GL_TEXTURE_2D, so it relies on the constructor leaving
        // the new texture bound. With a linear filter, pixels near a texel's edge would show mixed
        // colours and the exact comparisons would fail.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }
};

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
const Rgb kYellow{255, 255, 0}, kMagenta{255, 0, 255}, kGrey{128, 128, 128}, kBlack{0, 0, 0};

}  // namespace

TEST_F(ScreenQuad, UntexturedRectangleInTheCurrentColour) {
    glColor4f(0, 0, 1, 1);
    // y1 is left at its default, the bottom of the screen. The rectangle is then x 0.25 × 640 =
    // 160 to 0.75 × 640 = 480 and y 0.5 × 480 = 240 to 480.
    drawScreenQuad({.x0 = 0.25f, .y0 = 0.5f, .x1 = 0.75f});
    EXPECT_EQ(at(320, 360), kBlue);
    EXPECT_EQ(at(165, 245), kBlue);  // just inside the top-left corner (160, 240)
    EXPECT_EQ(at(474, 479), kBlue);
    // The three black probes lie five or so pixels outside the left, top and right edges; the
    // bottom edge is the screen's own.
    EXPECT_EQ(at(155, 360), kBlack);
    EXPECT_EQ(at(320, 235), kBlack);
    EXPECT_EQ(at(485, 360), kBlack);
    // The render state's record and the driver must both say that 2D texturing is off.
    EXPECT_EQ(renderState->units[0].applied2D, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(ScreenQuad, TextureCoordinatesFollowTheCorners) {
    auto card = cardTexture();
    glColor4f(0.2f, 0.2f, 0.2f, 1);  // forceWhite replaces it
    drawScreenQuad({.texture = card.get(), .forceWhite = true});
    EXPECT_EQ(at(10, 10), kRed);  // the picture's top row is at the top of the screen
    // Four columns over 640 pixels make 160 each, so x = 250 is in the second column; two rows
    // over 480 make 240 each.
    EXPECT_EQ(at(250, 10), kGreen);
    EXPECT_EQ(at(630, 10), kWhite);
    EXPECT_EQ(at(10, 470), kYellow);
    EXPECT_EQ(at(630, 470), kGrey);

    // (0, 1)–(1, 0): upside down, as the screen copies are drawn.
    drawScreenQuad({.texture = card.get(), .texCoords = {0, 1, 1, 0}, .forceWhite = true});
    // The card's bottom row is now at the top, so its top-right texel, white, is at the lower
    // right.
    EXPECT_EQ(at(10, 10), kYellow);
    EXPECT_EQ(at(630, 470), kWhite);
    card->release();
}

TEST_F(ScreenQuad, WithoutForceWhiteTheCurrentColourModulates) {
    auto card = cardTexture();
    glColor4f(0.5f, 1, 1, 1);
    drawScreenQuad({.texture = card.get()});
    const Rgb modulated = at(10, 10);
    // 0.5 × 255 = 127.5 may round either way, hence the tolerance of one. Green stays 0 because
    // the texel is pure red, whatever the current colour.
    EXPECT_NEAR(modulated[0], 128, 1);
    EXPECT_EQ(modulated[1], 0);
    card->release();
}

TEST_F(ScreenQuad, ALargerQuadIsCentredOnTheScreen) {
    glColor4f(1, 1, 1, 1);
    drawScreenQuad({.x0 = -0.25f, .y0 = -0.25f, .x1 = 1.25f, .y1 = 1.25f});
    // These are the four extreme pixels of the screen, so a quad falling short on one side leaves
    // at least one of them black.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) EXPECT_EQ(at(x, y), kWhite);

    // Texture coordinates 0..1 over −0.5..1.5: the screen shows the middle half of the card.
    auto card = cardTexture();
    // Pixel x = 5 is at 5.5 / 640 = 0.009 of the screen, so s = (0.009 + 0.5) / 2 = 0.254, just
    // inside the second column, green. Likewise x = 634 gives s = 0.746, still the third column,
    // and y = 474 gives t = 0.744, the bottom row.
    drawScreenQuad({.texture = card.get(), .x0 = -0.5f, .y0 = -0.5f, .x1 = 1.5f, .y1 = 1.5f, .forceWhite = true});
    EXPECT_EQ(at(5, 5), kGreen);
    EXPECT_EQ(at(634, 5), kBlue);
    EXPECT_EQ(at(634, 474), kMagenta);
    card->release();
}

TEST_F(ScreenQuad, BlendingUsesTheGivenFactors) {
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0, 0, 1, 0.25f);
    drawScreenQuad({.blend = true, .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE_MINUS_SRC_ALPHA});
    const Rgb mixed = at(320, 240);
    // Red keeps 0.75 × 255 = 191 of the background and blue adds 0.25 × 255 = 64.
    EXPECT_NEAR(mixed[0], 191, 1);
    EXPECT_NEAR(mixed[2], 64, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // With GL_ONE the background is kept whole: green adds 0.5 × 255 = 128 and red stays at the
    // 191 left by the first quad.
    glColor4f(0, 1, 0, 0.5f);
    drawScreenQuad({.blend = true, .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE});
    EXPECT_NEAR(at(320, 240)[1], 128, 1);
    EXPECT_NEAR(at(320, 240)[0], 191, 1);

    // The current colour still has alpha 0.5. Full green therefore shows that the factors have no
    // effect while blend is false.
    drawScreenQuad({.blend = false, .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE});
    EXPECT_EQ(at(320, 240)[1], 255);  // opaque: blending off
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The matrices must come back as they were, but the caps, the depth mask and the normal array end
// in a fixed state whatever they were before. Each starts here from the opposite of the value
// expected afterwards, so a quad that left them alone would fail; the alpha test is only checked.
TEST_F(ScreenQuad, RestoresMatricesDepthCullingAndTheNormalArray) {
    renderState->disable(GL_DEPTH_TEST);
    renderState->disable(GL_CULL_FACE);
    renderState->enable(GL_LIGHTING);
    renderState->enable(GL_FOG);
    glDepthMask(GL_FALSE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Both matrices differ from identity, so a quad that left its own or an identity matrix behind
    // would be noticed.
    glOrtho(-1, 2, -3, 4, 1, 9);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    float projectionBefore[16], modelviewBefore[16], projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);

    drawScreenQuad({});

    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // The comparison is bit for bit, so the matrices have to be saved and restored, not undone by
    // arithmetic.
    EXPECT_EQ(std::memcmp(projection, projectionBefore, sizeof projection), 0);
    EXPECT_EQ(std::memcmp(modelview, modelviewBefore, sizeof modelview), 0);
    GLint mode = 0, depthMask = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    const int depthIndex = RenderState::cachedCapIndex(GL_DEPTH_TEST);
    // The record must agree with the driver, or later changes made through the render state start
    // from a wrong assumption.
    EXPECT_EQ(renderState->enabled[depthIndex], 1);
    // Nothing was asked of the driver that it does not offer (no vertex array range here).
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ScreenQuad, OtherUnitsAreSwitchedOffAndUnitZeroKeepsTheQuadsTexture) {
    if (glCaps.maxTextureUnits < 2) GTEST_SKIP() << "one texture unit";
    auto card = cardTexture();
    auto other = cardTexture();
    renderState->units[1].want2D = 1;
    renderState->units[1].texture = other.get();
    // In fixed-function GL an enabled cube map takes precedence over the 2D target of the same
    // unit, so the quad's texture would not show if this stayed on.
    renderState->units[0].wantCube = 1;
    // Puts the requests into force first, so that the quad has something to switch off.
    renderState->applyTextureUnits();
    drawScreenQuad({.texture = card.get(), .forceWhite = true});
    EXPECT_EQ(renderState->units[1].applied2D, 0);
    EXPECT_EQ(renderState->units[0].appliedCube, 0);
    EXPECT_EQ(renderState->units[0].appliedTexture, card.get());
    EXPECT_EQ(renderState->units[0].envMode, static_cast<GLenum>(GL_MODULATE));
    EXPECT_EQ(at(10, 10), kRed);
    card->release();
    other->release();
}

TEST_F(ScreenQuad, TheMeansWeightsAreConstantsTheRenderStateKnows) {
    // Whoever sets a unit's constant colour next through the render state reaches the driver
    // only if the state knows what the mean left there.
    if (glCaps.maxTextureUnits < 2) GTEST_SKIP() << "one texture unit";
    auto card = cardTexture();
    const TexCoordRect whole{0, 0, 1, 1};
    const TexCoordRect layers[] = {whole, whole};
    const float weights[] = {1, 3};
    // The weights are scaled to a sum of one: 1 / (1 + 3) = 0.25 is the constant expected on unit
    // 1.
    ASSERT_TRUE(drawScreenQuadMean(card.get(), 0, 0, 1, 1, layers, weights, 2, GL_ONE, GL_ZERO));
    EXPECT_EQ(renderState->units[1].appliedEnvColor[0], 0.25f);
    glActiveTexture(GL_TEXTURE1);
    GLfloat constant[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    // The query above went round the render state, so the unit it believes active is selected
    // again.
    glActiveTexture(GL_TEXTURE0 + renderState->activeUnit);
    EXPECT_EQ(constant[0], 0.25f);
    card->release();
}

TEST_F(ScreenQuad, ItsArraysOutliveTheCall) {
    // Whoever draws next with unit 0's coordinate request still reads the quad's arrays.
    auto card = cardTexture();
    drawScreenQuad({.texture = card.get(), .x1 = 0.5f, .y1 = 0.5f, .forceWhite = true});
    // Wipes the quad, so that every coloured pixel checked below comes from glDrawArrays.
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_NE(renderState->units[0].pointer, nullptr);
    renderState->applyTextureUnits();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.133, 0.133, -0.1, 0.1, 0.1, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The quad leaves culling and depth testing on, and the clear touched only colour. With both
    // off, neither the winding nor old depth values can hide the redrawn quad.
    renderState->disable(GL_CULL_FACE);
    renderState->disable(GL_DEPTH_TEST);
    glDrawArrays(GL_QUADS, 0, 4);
    EXPECT_EQ(at(10, 10), kRed);
    // The quad covers the left 320 pixels, 80 to a texel: x = 310 is in the fourth column, and x =
    // 330 is already outside.
    EXPECT_EQ(at(310, 10), kWhite);
    EXPECT_EQ(at(330, 10), kBlack);
    card->release();
}

TEST_F(ScreenQuad, FillScreenPaintsWhatTheFlatQuadPaintsAndLeavesItsState) {
    struct Case {
        const char* what;
        GLint viewport[4];
        bool scissored;
        GLint box[4];
    };
    // glClear obeys the scissor box but ignores the viewport, while a quad is held by both. In the
    // fourth case only x 200 to 256 and y 100 to 256, counted from the bottom, may be painted; in
    // the last, nothing.
    const Case cases[] = {
        {"the whole screen", {0, 0, 640, 480}, false, {0, 0, 640, 480}},
        {"a smaller viewport", {0, 0, 512, 480}, false, {0, 0, 640, 480}},
        {"a viewport reaching past the screen", {-40, 20, 700, 300}, false, {0, 0, 640, 480}},
        {"a scissor box across the viewport's edge", {0, 0, 256, 256}, true, {200, 100, 120, 300}},
        {"a scissor box outside the viewport", {0, 0, 256, 256}, true, {300, 300, 16, 16}},
    };
    const float colour[4] = {0.2f, 0.55f, 0.8f, 1.0f};
    // The state either leaves behind: caps, the depth mask, the normal array, the scissor.
    const auto state = [] {
        std::vector<GLint> s;
        for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D,
                           GL_SCISSOR_TEST, GL_NORMAL_ARRAY})
            s.push_back(glIsEnabled(cap));
        GLint v[4];
        glGetIntegerv(GL_DEPTH_WRITEMASK, v);
        s.push_back(v[0]);
        glGetIntegerv(GL_SCISSOR_BOX, v);
        s.insert(s.end(), v, v + 4);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        // Thousandths let the clear colour share one vector of integers with the rest.
        for (GLfloat c : clear) s.push_back(static_cast<GLint>(c * 1000));
        return s;
    };
    for (const Case& c : cases) {
        const auto frame = [&](bool byClear) {
            glViewport(0, 0, 640, 480);
            glClearColor(0.5f, 0.1f, 0.1f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The clear colour is set back after the background is painted, so one changed by
            // fillScreen and not restored shows up in the state.
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
            glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
            if (c.scissored) glEnable(GL_SCISSOR_TEST);
            // Lighting, blending and the closed depth mask give both ways of painting something to
            // change, so their final states can differ if one forgets a step.
            renderState->enable(GL_LIGHTING);
            renderState->enable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glColor4fv(colour);
            if (byClear)
                fillScreen(colour);
            else
                drawScreenQuad({});
            // Taken before the scissor and viewport are reset below, because the scissor is part
            // of what is compared.
            const auto left = state();
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, 640, 480);
            return std::make_pair(gl.readRgba(), left);
        };
        const auto [quadPixels, quadState] = frame(false);
        const auto [clearPixels, clearState] = frame(true);
        EXPECT_EQ(clearPixels, quadPixels) << c.what;
        EXPECT_EQ(clearState, quadState) << c.what;
    }
}
