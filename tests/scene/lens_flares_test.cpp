// Lens flares: the sprites' layout and sizes and the fade step as tables; on an offscreen
// context, how a flare fades over scene time as the depth test finds its light visible or
// hidden, where its sprites land, and the glare wash behind the glare switch.

#include "scene/lens_flares.h"

#include "tests/scene/scene_render_support.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/texture_cache.h"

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
    } cases[] = {
        {"unobstructed", flareScene(0, 20), 0, {0, 1.0f / 3, 2.0f / 3, 1, 1}},
        {"covered", flareScene(0, 20, objectAt("tri.lwo", 0, 0, 5)), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"off screen", flareScene(-100, 20), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"behind the camera", flareScene(0, -20), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
        {"past the far plane", flareScene(0, 70), 1, {1, 2.0f / 3, 1.0f / 3, 0, 0}},
    };
    for (const auto& c : cases) {
        auto scene = load(c.scene);
        SceneLight& light = *scene->lights[0];
        light.flareFade = c.startFade;
        for (std::size_t i = 0; i < c.fades.size(); ++i) {
            clear();
            scene->render(int(i) * 100);
            EXPECT_NEAR(light.flareFade, c.fades[i], 1e-5f) << c.name << " at " << i * 100 << " ms";
            EXPECT_FLOAT_EQ(light.flareLastFrame, float(i) * 3) << c.name;
        }
    }
}

// Fog that swallows everything past a thousandth of a unit: the sprites, on the lens, still
// add their light, and the fog is on again for what the caller draws next.
TEST_F(LensFlares, SpritesLieOnTheLensBeyondTheFogsReach) {
    const fixtures::Bytes white(8 * 8 * 3, 255);
    for (int i = 1; i <= 5; ++i) write("flares/flare0" + std::to_string(i) + ".jpg", fixtures::jpeg(white, 8, 8, 3));
    textureCache.release();  // earlier tests cached the sprites' pictures as missing
    // Slightly off the centre of view: a light dead ahead leaves the sprites no direction.
    auto scene = load(flareScene(1, 20, "FogType 1\nFogMinDist 0\nFogMaxDist 0.001\nFogColor 0 0 255\n"));
    scene->lights[0]->flareFade = 1;
    clear();
    scene->render(0);
    const Rgb c = centre();
    EXPECT_GT(c[0], 60) << "the fog's own colour has no red";
    EXPECT_NEAR(c[0], c[1], 2);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    scene.reset();
    textureCache.release();
}

}  // namespace
