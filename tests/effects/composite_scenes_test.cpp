// The two composite sections built on grids: the opening's spiral ribbons and blob
// placement, the bump kind each section picks for the driver, the relief's three phases,
// and both sections played on an archive that lacks their files.

#include "effects/morph_shape_scene.h"
#include "effects/relief_floor_scene.h"
#include "grid/spiral_ribbon.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "tests/lwo/draw_recorder.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_override.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/texture_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using enum GridRenderKind;

namespace {

constexpr float kPi = 3.14159265f;

// The angle about the y axis that takes +z to (x, z), in 0..360 degrees.
float turnDegrees(float x, float z) {
    float a = std::atan2(x, z) * 180.0f / kPi;
    return a < 0 ? a + 360.0f : a;
}

// The angular distance between two angles in degrees.
float angleBetween(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

}  // namespace

TEST(SpiralRibbon, PairsClimbFiveTurnsWithARadiusBreathingAlongTheAxis) {
    SpiralRibbon ribbon(1.0f, 5.0f, 8.0f);
    ASSERT_EQ(ribbon.indices.size(), 600u);
    for (int k = 0; k < 600; ++k) ASSERT_EQ(ribbon.indices[k], k);

    for (int time : {0, 777, 20000}) {
        SCOPED_TRACE("t = " + std::to_string(time));
        ribbon.updatePositions(time);
        for (int p = 0; p < SpiralRibbon::pairCount; ++p) {
            const float* a = &ribbon.positions[6 * p];
            const float* b = a + 3;
            const float y = 8.0f * p / 300.0f;
            EXPECT_NEAR(a[1], y, 1e-4f) << "pair " << p;
            EXPECT_NEAR(b[1], y + 0.1f, 1e-4f) << "pair " << p;
            EXPECT_EQ(a[0], b[0]) << "pair " << p;
            EXPECT_EQ(a[2], b[2]) << "pair " << p;
            // One wave over the ribbon's height, moving up it with time.
            const float r = std::hypot(a[0], a[2]);
            EXPECT_NEAR(r, 1.0f + 0.4f * std::sin(0.00314f * time + 6.28f * y / 8.0f), 1e-4f) << "pair " << p;
            // Five turns (of 6.28 radians) over the 300 pairs; the normals point straight out
            // from the axis.
            const float turn = turnDegrees(a[0], a[2]);
            EXPECT_LT(angleBetween(turn, 5.0f * 6.28f * p / 300.0f * 180.0f / kPi), 0.05f) << "pair " << p;
            for (int v = 2 * p; v <= 2 * p + 1; ++v) {
                const float* n = &ribbon.normals[3 * v];
                EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
                EXPECT_EQ(n[1], 0.0f);
                EXPECT_GT(n[0] * a[0] + n[2] * a[2], 0.0f) << "pair " << p << " faces inwards";
            }
        }
    }
}

// The modelview matrix at every draw of the ribbon, read back from the driver: the copies'
// rotations and translations are the driver's own matrix calls.
class RibbonDrawing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    static inline std::vector<std::vector<float>> modelviews;
    static inline void (*recordedDraw)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    static void drawAndReadMatrix(GLenum mode, GLsizei count, GLenum type, const void* indices) {
        std::vector<float> m(16);
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        modelviews.push_back(m);
        recordedDraw(mode, count, type, indices);
    }

    TestGlContext gl{16, 16};
};

TEST_F(RibbonDrawing, SixAdditiveCopiesTurnedAThirdApartWithoutDepthWrites) {
    DrawRecorder r;
    GlDispatch table = glDispatch;
    recordedDraw = table.drawElements;
    table.drawElements = drawAndReadMatrix;
    // The copies' placement must reach the driver, whose matrix each draw reads back.
    const GlDispatch driver = defaultGlDispatch();
    table.matrixMode = driver.matrixMode;
    table.loadIdentity = driver.loadIdentity;
    table.translatef = driver.translatef;
    ScopedGlDispatch reading(table);
    modelviews.clear();

    SpiralRibbon ribbon(1.0f, 5.0f, 8.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    renderState->enable(GL_LIGHTING);
    renderState->enable(GL_CULL_FACE);
    r.clear();
    ribbon.draw(1000);

    ASSERT_EQ(r.passes.size(), 6u);
    ASSERT_EQ(modelviews.size(), 6u);
    const float angles[3] = {100.0f, 220.0f, 340.0f};  // t / 10, then 120° apart
    for (int copy = 0; copy < 2; ++copy)
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("copy " + std::to_string(copy) + ", turn " + std::to_string(k));
            const PassSnapshot& p = r.passes[3 * copy + k];
            EXPECT_EQ(p.count, 600);
            EXPECT_EQ(p.vertices, ribbon.positions.data());
            EXPECT_TRUE(p.blend);
            EXPECT_EQ(p.blendSource, GLenum(GL_SRC_ALPHA));
            EXPECT_EQ(p.blendDestination, GLenum(GL_ONE));
            EXPECT_TRUE(p.lighting) << "the scene's lights shade the ribbon";
            EXPECT_FALSE(p.cullFace) << "both faces of the ribbon show";
            EXPECT_FALSE(p.units[0].enabled);
            const std::vector<float>& m = modelviews[3 * copy + k];
            EXPECT_NEAR(m[12], 8.0f * copy - 4.0f, 1e-5f);
            EXPECT_NEAR(m[13], 0.0f, 1e-5f);
            EXPECT_NEAR(m[14], 0.0f, 1e-5f);
            // Where the rotation takes +z: (sin a, 0, cos a) for a turn by a about +y.
            EXPECT_LT(angleBetween(turnDegrees(m[8], m[10]), angles[k]), 0.01f);
        }
    std::vector<float> after(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after[12], 0.0f) << "the matrix stack is left as it was found";

    // Depth writes go off before the first copy and come back after the last.
    std::vector<std::size_t> masks, draws;
    for (std::size_t k = 0; k < r.calls.size(); ++k) {
        if (r.calls[k].name == "glDepthMask") masks.push_back(k);
        if (r.calls[k].name == "glDrawElements") draws.push_back(k);
    }
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(r.calls[masks[0]].a, 0);
    EXPECT_LT(masks[0], draws.front());
    EXPECT_EQ(r.calls[masks[1]].a, 1);
    EXPECT_GT(masks[1], draws.back());
    EXPECT_EQ(r.state.enabled[RenderState::cachedCapIndex(GL_CULL_FACE)], 1);
}

TEST(BumpKind, EachSectionTakesTheBestKindTheDriverDraws) {
    struct Case {
        const char* driver;
        bool combiners, cubeMap, combine, dot3;
        GridRenderKind opening, relief;
        bool bumps;
    };
    const Case cases[] = {
        {"register combiners and cube maps", true, true, false, false, BumpSpecularCombiners, BumpCombiners, true},
        {"everything", true, true, true, true, BumpSpecularCombiners, BumpCombiners, true},
        {"combine, dot3 and cube maps", false, true, true, true, BumpDot3, BumpDot3, true},
        {"dot3 without the combine modes", false, true, false, true, LitTextured, LitTextured, true},
        {"combiners without cube maps", true, false, true, true, LitTextured, LitTextured, false},
        {"nothing", false, false, false, false, LitTextured, LitTextured, false},
    };
    const ScopedOverride caps(glCaps);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        glCaps.NV_register_combiners = c.combiners;
        glCaps.ARB_texture_cube_map = c.cubeMap;
        glCaps.EXT_texture_env_combine = c.combine;
        glCaps.ARB_texture_env_dot3 = c.dot3;
        EXPECT_EQ(chooseBumpKind(BumpSpecularCombiners), c.opening);
        EXPECT_EQ(chooseBumpKind(BumpCombiners), c.relief);
        EXPECT_EQ(canBumpMap(), c.bumps);
    }
}

TEST(ReliefFloor, EachPictureRisesToItsPeakAndSinksOverItsPhase) {
    struct Case {
        int time;
        int picture;
        float height;
    };
    const Case cases[] = {
        {0, 0, 0.0f},       {2000, 0, 0.4f},    {3999, 0, 0.0003f},  // "we" to 0.4 over 4 s
        {4000, 1, 0.0f},    {7000, 1, 0.8f},    {9999, 1, 0.0003f},  // "love" to 0.8 over 6 s
        {10000, 2, 0.0f},   {13000, 2, 0.6194f}, {14000, 2, 0.67f},  // "you" to 0.67 over 8 s
        {18000, 2, 0.0f},   {20000, 2, -0.4738f},                    // then below the floor
    };
    for (const Case& c : cases) {
        const ReliefFloorScene::Phase phase = ReliefFloorScene::phaseAt(c.time);
        EXPECT_EQ(phase.picture, c.picture) << c.time << " ms";
        EXPECT_NEAR(phase.heightScale, c.height, 2e-3f) << c.time << " ms";
    }
}

TEST(MorphShape, TheBlobSwellsWithTheMusic) {
    EXPECT_NEAR(MorphShapeScene::swell(0.0f), 1.1f, 1e-6f);
    EXPECT_NEAR(MorphShapeScene::swell(0.0f) * 1.3f, 1.43f, 1e-6f) << "the shell in silence";
    EXPECT_NEAR(MorphShapeScene::swell(1.0f), 1.54f, 1e-6f);
    EXPECT_LT(MorphShapeScene::swell(0.3f), MorphShapeScene::swell(0.6f));
}

// The blob's light and eye are carried into its space by the same placement the drawing
// multiplies onto the modelview.
TEST_F(RibbonDrawing, TheBlobPlacementIsTheOneTheDrawingUses) {
    for (int time : {0, 1234, 45000}) {
        const float t = static_cast<float>(time);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(2.2f, 0.0f, 43.0f);
        glRotatef(0.03f * t, 0, 1, 0);
        glRotatef(0.04f * t, 1, 0, 0);
        glRotatef(0.035f * t, 0, 0, 1);
        float drawn[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, drawn);
        Mat4 placement;
        MorphShapeScene::blobPlacement(time, placement);
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(placement[k], drawn[k], 2e-4f) << time << " ms, element " << k;
    }
}

// Both sections on an archive without their scenes, pictures or envelope: they draw what
// they have (the grids, the ribbons) and the relief stays flat.
class CompositeScenesWithoutFiles : public OffscreenGlTest<> {
protected:
    CompositeScenesWithoutFiles() : OffscreenGlTest(32, 32) {}
    void TearDown() override { textureCache.release(); }

    fixtures::TestArchive files;
};

TEST_F(CompositeScenesWithoutFiles, BothSectionsPlayAndTheReliefStaysFlat) {
    {
        MorphShapeScene opening;
        EXPECT_EQ(opening.blob.kind(), chooseBumpKind(BumpSpecularCombiners));
        for (int t : {0, 1000, 30000, 61700}) opening.render(t);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    {
        ReliefFloorScene relief;
        EXPECT_EQ(relief.pictureWe, nullptr);
        for (int t : {0, 2000, 7000, 13000}) {
            relief.render(t);
            for (std::size_t k = 1; k < relief.relief.positions.size(); k += 3)
                ASSERT_EQ(relief.relief.positions[k], 0.0f) << t << " ms";
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
