// The scene player on an offscreen context: it plays its scene at the time it is given,
// keeps nothing of its own between calls, and an unreadable scene draws nothing.

#include "effects/scene_effect.h"

#include "tests/scene/scene_render_support.h"

namespace {

using SceneEffectRendering = RenderedScene;

// A white triangle in front of the camera that slides out of view to the right over a second.
std::string slidingTriangle() {
    return "LoadObject tri.lwo\nObjectMotion (unnamed)\n9\n2\n"
           "0 0 5 0 0 0 1 1 1\n0 0 0 0 0\n"
           "40 0 5 0 0 0 1 1 1\n30 0 0 0 0\nEndBehavior 1\n"
           "AddLight\nLightMotion " +
           motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}) + "LightColor 255 255 255\nLgtIntensity 1\n" + cameraLines();
}

TEST_F(SceneEffectRendering, PlaysTheSceneAtTheGivenTimeInAnyOrder) {
    write("objects/tri.lwo", bigTriangle(litSurface(255, 255, 255)));
    write("scenes/slide.lws", slidingTriangle());
    SceneEffect effect("scenes/slide.lws", nullptr, 1.0f);
    ASSERT_EQ(effect.scene().objects.size(), 1u);

    clear();
    effect.render(0);
    const Rgb atStart = centre();
    EXPECT_GT(atStart[0], 100) << "the triangle covers the centre at 0 ms";

    clear();
    effect.render(1000);
    EXPECT_EQ(centre(), (Rgb{0, 0, 0})) << "it has left the view at 1000 ms";

    // Back to the start after a later time: the same picture as the first time.
    clear();
    effect.render(0);
    EXPECT_EQ(centre(), atStart);
    EXPECT_EQ(currentScene, &effect.scene());
}

TEST_F(SceneEffectRendering, AnUnreadableSceneDrawsNothing) {
    SceneEffect effect("scenes/missing.lws", nullptr, 1.0f);
    EXPECT_EQ(effect.scene().camera, nullptr);
    clear(0.2f, 0.4f, 0.6f);
    effect.render(500);
    EXPECT_EQ(centre(), (Rgb{51, 102, 153}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneEffectRendering, TheSceneTakesTheGlareSwitch) {
    write("scenes/empty.lws", cameraLines());
    auto glare = std::make_unique<GlareSwitch>();
    glare->enabled = 1;
    const GlareSwitch* handed = glare.get();
    SceneEffect withSwitch("scenes/empty.lws", std::move(glare), 2.0f);
    EXPECT_EQ(withSwitch.scene().glareSwitch.get(), handed);
    EXPECT_EQ(withSwitch.scene().unitScale, 2.0f);
    SceneEffect without("scenes/empty.lws", nullptr, 1.0f);
    EXPECT_EQ(without.scene().glareSwitch, nullptr);
}

}  // namespace
