// Lens flares: the sprites' layout and sizes, the fade step and the light's place on the
// screen as tables; on an offscreen context, how a flare fades over scene time as the depth
// test finds its light visible or hidden, and how the scene's fog reaches the sprites.

#include "scene/lens_flares.h"

#include "platform/gl/gl_dispatch.h"
#include "tests/scene/scene_render_support.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/texture_cache.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float tolerance = 1e-4f;

void expectNear(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(FlareArithmetic, SpriteHalfSizesGrowWithTheUnitScale) {
    const float sizes[flareSpriteCount] = {0.15f, 0.12f, 0.09f, 0.06f, 0.03f};
    for (float scale : {1.0f, 100.0f})
        for (int k = 0; k < flareSpriteCount; ++k)
            EXPECT_NEAR(flareSpriteHalfSize(k, scale), sizes[k] * scale, 1e-5f * scale) << "sprite " << k;
}

TEST(FlareArithmetic, FadeSteps) {
    const struct {
        float fade;
        bool visible;
        float frames, fadeFrames, expected;
    } cases[] = {
        {0, true, 3, 9, 1.0f / 3},  {0.9f, true, 3, 9, 1},  {1, true, 0, 9, 1},
        {0.5f, false, 3, 9, 1.0f / 6}, {0.2f, false, 3, 9, 0}, {0, false, 9, 9, 0},
        {0.5f, true, 0, 0, 1},  // a fade of no length switches at once
        {0.5f, false, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(stepFlareFade(c.fade, c.visible, c.frames, c.fadeFrames), c.expected, 1e-6f)
            << c.fade << (c.visible ? " visible " : " hidden ") << c.frames << "/" << c.fadeFrames;
}

TEST(FlareArithmetic, SpritesRunFromTheLightThroughTheCentre) {
    const Vec3 eye{0, 0, 0}, view{0, 0, -1};
    const float n = 0.08f;
    FlareLayout ahead;
    flareLayout(eye, view, n, {0, 0, -20}, ahead);
    EXPECT_NEAR(ahead.cosine, 1.0f, tolerance);
    for (int k = 0; k < flareSpriteCount; ++k)
        expectNear(flareSpriteCentre(ahead, k), {0, 0, -0.16f}, "straight ahead, sprite " + std::to_string(k));

    // 45° to the left: the light's point stands at 2n · cos 45° along the direction to it.
    FlareLayout left;
    flareLayout(eye, view, n, {-20, 0, -20}, left);
    EXPECT_NEAR(left.cosine, 0.70710678f, tolerance);
    expectNear(flareSpriteCentre(left, 0), {-0.08f, 0, -0.08f}, "sprite 0 on the light's point");
    expectNear(flareSpriteCentre(left, 2), {0, 0, -0.08f}, "sprite 2 on the view axis");
    expectNear(flareSpriteCentre(left, 4), {0.08f, 0, -0.08f}, "sprite 4 mirrored");
    expectNear(left.j, {-1, 0, 0}, "J towards the light");
    expectNear(left.k, {0, -1, 0}, "K = J × V");
}

TEST(FlareArithmetic, OnlyPointsAheadAndOnTheWindowHaveAScreenPosition) {
    // The camera's frustum at zoom 1 and unit scale 1, looking down −z from the origin, on a
    // window of 64 × 48 pixels.
    Mat4 clip;
    mat4Frustum(-0.133, 0.133, -0.1, 0.1, 0.08, 60.0, clip);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::string name;
        Vec3 point;
        bool lands;
        int xs, ys;
    } cases[] = {
        {"straight ahead", {0, 0, -20}, true, 32, 24},
        {"up and to the right", {9.14375f, 6.875f, -10}, true, 49, 37},  // 1.55 half widths and heights
        {"at the left edge", {-16.2925f, 0, -10}, true, 0, 24},           // 0.02 half widths
        {"off to the left", {-20, 0, -10}, false, 0, 0},
        {"at the eye (w = 0)", {0, 0, 0}, false, 0, 0},
        {"beside the eye (w = 0)", {1, 0, 0}, false, 0, 0},
        {"behind the eye, mirrored onto the window", {0.5f, 0, 20}, false, 0, 0},
        {"just ahead of the eye's plane, far off to the side", {1e3f, 0, -1e-30f}, false, 0, 0},
        {"not a number", {nan, 0, -10}, false, 0, 0},
        {"at infinity", {0, 0, -inf}, false, 0, 0},
    };
    for (const auto& c : cases) {
        int xs = -1, ys = -1;
        EXPECT_EQ(flareScreenPosition(clip, c.point, 64, 48, xs, ys), c.lands) << c.name;
        if (!c.lands) continue;
        EXPECT_EQ(xs, c.xs) << c.name;
        EXPECT_EQ(ys, c.ys) << c.name;
    }
    Mat4 broken = clip;
    broken.m[15] = nan;  // a camera whose values ran to NaN
    int xs = 0, ys = 0;
    EXPECT_FALSE(flareScreenPosition(broken, {0, 0, -20}, 64, 48, xs, ys));
}

// Boxes of a 16-texel texture's five levels: lit in its middle down to level 2, then to the
// border.
const std::vector<TexCoordRect> middleLit = {
    {0.40f, 0.40f, 0.60f, 0.60f}, {0.35f, 0.35f, 0.65f, 0.65f}, {0.25f, 0.30f, 0.75f, 0.70f}, {}, {}};

TEST(FlareArithmetic, TheSpriteBoxCoversTheLevelsItsSizeCanSample) {
    const struct {
        const char* name;
        float narrowest, widest, bias;
        TexCoordRect want;
    } cases[] = {
        // 16 texels over 64 pixels: magnified, level 0 only.
        {"magnified", 64, 64, 0, {0.40f, 0.40f, 0.60f, 0.60f}},
        // Over 17 pixels, just magnified: level 1 too, in case the driver finds it minified.
        {"just magnified", 17, 17, 0, {0.35f, 0.35f, 0.65f, 0.65f}},
        // Over 12 pixels: levels 0 and 1 blended; one more either side.
        {"slightly minified", 12, 12, 0, {0.25f, 0.30f, 0.75f, 0.70f}},
        // A bias of −1 reads a level finer.
        {"slightly minified, sharpened", 6, 6, -1, {0.25f, 0.30f, 0.75f, 0.70f}},
        // The narrow side decides the coarsest level: 3 pixels reads level 2 and 3.
        {"squeezed", 3, 64, 0, {}},
        {"far off", 1, 1, 0, {}},
        {"no size", 0, 0, 0, {}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 64, 0, {}},
        {"infinitely wide", 64, std::numeric_limits<float>::infinity(), 0, {}},
    };
    for (const auto& c : cases) {
        const TexCoordRect got = flareSpriteBox(middleLit, c.narrowest, c.widest, c.bias);
        EXPECT_FLOAT_EQ(got.s0, c.want.s0) << c.name;
        EXPECT_FLOAT_EQ(got.t0, c.want.t0) << c.name;
        EXPECT_FLOAT_EQ(got.s1, c.want.s1) << c.name;
        EXPECT_FLOAT_EQ(got.t1, c.want.t1) << c.name;
    }
    const TexCoordRect unknown = flareSpriteBox({}, 64, 64, 0);
    EXPECT_EQ(unknown.s1 - unknown.s0, 1.0f);
    EXPECT_EQ(unknown.t1 - unknown.t0, 1.0f);
}

using LensFlares = RenderedScene;

std::string flareScene(float lightX, float lightFileZ, const std::string& more = "") {
    return "FramesPerSecond 30\n" + more + "AddLight\nLightMotion " +
           motionBlock({lightX, 0, lightFileZ, 0, 0, 0, 1, 1, 1}) + "LightType 1\nLensFlare\n" + cameraLines();
}

TEST_F(LensFlares, FadeFollowsTheDepthTestOverScenetime) {
    write("objects/tri.lwo", bigTriangle(litSurface(255, 255, 255)));
    const struct {
        std::string name;
        std::string scene;
        float startFade;
        std::vector<float> fades;  // after 0, 100, 200, 300 and 400 ms: frames 0, 3, 6, 9, 12
        bool inCornerScissor = false;  // drawn as the driver's warm-up draws: into a 4x4 corner
    } cases[] = {
        {"unobstructed", flareScene(0, 20), 0, {0, 1.0f / 3, 2.0f / 3, 1, 1}},
        {"unobstructed, scissored to a corner", flareScene(0, 20), 0, {0, 1.0f / 3, 2.0f / 3, 1, 1}, true},
        {"covered", flareScene(0, 20, objectAt("tri.lwo", 0, 0, 5)), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"off screen", flareScene(-100, 20), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"behind the camera", flareScene(0, -20), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"past the far plane", flareScene(0, 70), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        // In the eye's plane the light has no place on the screen (clip w = 0).
        {"where the camera stands", flareScene(0, 0), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"beside the camera", flareScene(3, 0), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
    };
    for (const auto& c : cases) {
        auto scene = load(c.scene);
        SceneLight& light = *scene->lights[0];
        light.flareFade = c.startFade;
        for (std::size_t i = 0; i < c.fades.size(); ++i) {
            clear();
            if (c.inCornerScissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, 4, 4);
            }
            scene->render(int(i) * 100);
            glDisable(GL_SCISSOR_TEST);
            EXPECT_NEAR(light.flareFade, c.fades[i], 1e-5f) << c.name << " at " << i * 100 << " ms";
            EXPECT_FLOAT_EQ(light.flareLastFrame, float(i) * 3) << c.name;
        }
    }
}

// Sprites whose pictures are black round a lit spot are drawn over the spot only, as far as
// the levels they sample spread it, and the frame is the one whole sprites draw.
TEST_F(LensFlares, OnlyThePartOfASpriteThatCanAddLightIsDrawn) {
    // 32 × 32, black but for a 4 × 4 spot: the coarser a level, the wider the spot spreads.
    fixtures::Bytes middle(32 * 32 * 3, 0);
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 14; ++x)
            for (int c = 0; c < 3; ++c) middle[std::size_t(3 * (32 * y + x) + c)] = 255;
    for (int i = 1; i <= 5; ++i) write("flares/flare0" + std::to_string(i) + ".jpg", fixtures::jpeg(middle, 32, 32, 3));
    textureCache.release();

    // The sprites drawn inside their squares, and all drawn (the depth test's quad before
    // them writes no colour).
    static int inside, sprites;
    static float lowest, highest;
    static GLboolean writes[4];
    GlDispatch watching = glDispatch;
    static GlDispatch forward;
    forward = glDispatch;
    watching.begin = [](GLenum mode) {
        forward.getBooleanv(GL_COLOR_WRITEMASK, writes);
        lowest = 1, highest = 0;
        forward.begin(mode);
    };
    watching.texCoord2fv = [](const GLfloat* st) {
        lowest = std::min({lowest, st[0], st[1]});
        highest = std::max({highest, st[0], st[1]});
        forward.texCoord2fv(st);
    };
    watching.end = [] {
        forward.end();
        if (!writes[0]) return;
        ++sprites;
        inside += lowest > 0 && highest < 1;
    };
    const auto frame = [&](bool trimmed) {
        auto scene = load(flareScene(1, 20));
        scene->lights[0]->flareFade = 1;
        scene->fetchFlareTextures();
        if (!trimmed)
            for (Texture* t : scene->flareTextures) t->unblackBoxes.clear();
        inside = sprites = 0;
        clear();
        ScopedGlDispatch watch(watching);
        scene->render(0);
        std::vector<Rgb> picture;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) picture.push_back(at(x, y));
        return picture;
    };
    // The cache shares the pictures: the whole sprites, which forget where they are black,
    // come second.
    const std::vector<Rgb> trimmed = frame(true);
    EXPECT_EQ(sprites, flareSpriteCount);
    EXPECT_GT(inside, 0) << "no sprite was drawn over less than its square";
    const std::vector<Rgb> whole = frame(false);
    EXPECT_EQ(sprites, flareSpriteCount);
    EXPECT_EQ(inside, 0);
    ASSERT_EQ(whole.size(), trimmed.size());
    int largest = 0, lit = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(whole[i][c] - trimmed[i][c]));
            lit += whole[i][c] > 0;
        }
    EXPECT_LE(largest, 1);
    EXPECT_GT(lit, 0) << "the sprites drew nothing";
    textureCache.release();
}

// A camera whose values ran to NaN puts the light nowhere on the screen: the flare fades out
// as a hidden one does.
TEST_F(LensFlares, ACameraOfNaNHidesTheFlare) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::string name;
        std::function<void(SceneCamera&)> spoil;
    } cases[] = {
        {"zoom", [nan](SceneCamera& c) { c.zoom.makeConstant(nan); }},
        {"position", [nan](SceneCamera& c) { c.motion.keys[0].values[0] = nan; }},
        {"heading", [nan](SceneCamera& c) { c.motion.keys[0].values[3] = nan; }},
    };
    for (const auto& c : cases) {
        auto scene = load(flareScene(0, 20));
        c.spoil(*scene->camera);
        SceneLight& light = *scene->lights[0];
        light.flareFade = 1;
        for (int ms : {0, 100, 200, 300}) {
            clear();
            scene->render(ms);
        }
        EXPECT_EQ(light.flareFade, 0.0f) << c.name;
    }
}

// The sprites take the scene's fog as it stands: fog that starts past them leaves them white,
// fog that swallows everything past a thousandth of a unit turns them into the fog's own
// blue; either way the fog stays on for what the caller draws next.
TEST_F(LensFlares, SpritesTakeTheScenesFog) {
    const fixtures::Bytes white(8 * 8 * 3, 255);
    for (int i = 1; i <= 5; ++i) write("flares/flare0" + std::to_string(i) + ".jpg", fixtures::jpeg(white, 8, 8, 3));
    textureCache.release();  // earlier tests cached the sprites' pictures as missing
    const struct {
        std::string name;
        std::string fog;
        bool whiteSprites;
    } cases[] = {
        {"fog beyond the sprites", "FogMinDist 1\nFogMaxDist 2\n", true},
        {"fog before the sprites", "FogMinDist 0\nFogMaxDist 0.001\n", false},
    };
    for (const auto& c : cases) {
        // Slightly off the centre of view: a light dead ahead leaves the sprites no direction.
        auto scene = load(flareScene(1, 20, "FogType 1\nFogColor 0 0 255\n" + c.fog));
        scene->lights[0]->flareFade = 1;
        clear();
        scene->render(0);
        const Rgb centreColour = centre();
        if (c.whiteSprites) {
            EXPECT_GT(centreColour[0], 60) << c.name << ": the fog's own colour has no red";
            EXPECT_NEAR(centreColour[0], centreColour[1], 2) << c.name;
        } else {
            EXPECT_LE(centreColour[0], 2) << c.name;
            EXPECT_LE(centreColour[1], 2) << c.name;
        }
        EXPECT_TRUE(glIsEnabled(GL_FOG)) << c.name;
    }
    textureCache.release();
}

}  // namespace
