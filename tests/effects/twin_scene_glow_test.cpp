// The twin scene on an offscreen context: the halo's copies spread round the object and the
// stencil keeps them off the object itself.

#include "effects/twin_scene_glow.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "tests/scene/scene_render_support.h"
#include "tests/support/gl_fixture.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {


TEST(TwinSceneGlowArithmetic, EachCopyReachesHalfAPercentFurther) {
    const float reach[] = {0, 0.005f, 0.01f, 0.015f, 0.02f, 0.025f};
    for (int i = 0; i < TwinSceneGlow::copies; ++i) {
        const ScreenRect r = TwinSceneGlow::copyCorners(i);
        EXPECT_FLOAT_EQ(r.x0, -reach[i]) << i;
        EXPECT_FLOAT_EQ(r.y0, -reach[i]) << i;
        EXPECT_FLOAT_EQ(r.x1, 1 + reach[i]) << i;
        EXPECT_FLOAT_EQ(r.y1, 1 + reach[i]) << i;
    }
}

class TwinSceneRendering : public OffscreenGlTest<SceneFiles> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        GLint stencilBits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        ASSERT_GE(stencilBits, 8) << "the halo needs the stencil buffer the window asks for";
        glDepthFunc(GL_LEQUAL);
        coverScreen();
    }

    static std::string objectScene(const std::string& extra) {
        return "LoadObject knot.lwo\nObjectMotion " + motionBlock({0, 0, 500, 0, 0, 0, 1, 1, 1}) + extra +
               "CameraMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1});
    }

    // An object scene and a room scene, each one flat triangle lit by a white ambient light
    // only and seen by a camera at the origin, at unit scale 100: near plane 8, far 6000.
    void writeScenes() {
        // Seen from 500 units its horizontal bottom edge lies 0.48 of the half height below
        // the middle, on row 355 of 480.
        write("objects/knot.lwo", tinyObject({{"Knot", {{-300, -300, 0}, {0, 300, 0}, {300, -300, 0}}, litSurface(200, 200, 200)}}));
        write("objects/wall.lwo", tinyObject({{"Wall", {{-40000, -40000, 0}, {0, 40000, 0}, {40000, -40000, 0}}, litSurface(40, 40, 40)}}));
        const std::string lit = "AmbientColor 255 255 255\nAmbIntensity 1\nEnableLensFlare\n";
        const std::string camera = "CameraMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1});
        write("scenes/object.lws", objectScene(lit));
        write("scenes/room.lws", "LoadObject wall.lwo\nObjectMotion " +
                                     motionBlock({0, 0, 3000, 0, 0, 0, 1, 1, 1}) + lit + camera);
    }

};

// Drawn both ways the driver may take: the copies averaged three to a pass, and one pass
// per copy without the combine modes. The two frames agree to the rounding.
TEST_F(TwinSceneRendering, TheHaloAddsNothingOnTheObjectAndBrightensARingRoundIt) {
    writeScenes();
    TwinSceneGlow twin("scenes/object.lws", "scenes/room.lws");
    struct Probe {
        const char* where;
        int x, y;
        int least, most;  // every channel
    };
    const Probe probes[] = {
        {"on the object, near its edge", 320, 350, 198, 202},
        {"on the object, in the middle", 320, 300, 198, 202},
        // Copies 3 to 5 reach past row 358; the magnified halo softens their edges.
        {"just below its edge", 320, 358, 110, 255},
        {"just left of its slanted edge", 229, 300, 110, 255},
        {"on the room, far from it", 320, 430, 39, 41},
        {"in the room's corner", 20, 20, 39, 41},
    };
    const int combine = glCaps.EXT_texture_env_combine;
    std::vector<std::uint8_t> frames[2];
    for (int averaged : {1, 0}) {
        SCOPED_TRACE(averaged ? "averaged" : "one pass per copy");
        glCaps.EXT_texture_env_combine = averaged ? combine : 0;
        twin.render(0);
        glCaps.EXT_texture_env_combine = combine;
        for (const Probe& p : probes) {
            const Rgb c = at(p.x, p.y);
            for (int i = 0; i < 3; ++i) {
                EXPECT_GE(c[i], p.least) << p.where << " channel " << i;
                EXPECT_LE(c[i], p.most) << p.where << " channel " << i;
            }
        }
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        frames[averaged] = gl.readRgba();
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    int worst = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i) worst = std::max(worst, std::abs(frames[0][i] - frames[1][i]));
    EXPECT_LE(worst, 3);  // three roundings of one pass per copy against two of the mean
}

// Pixels the halo cannot reach are not shaded at all: held to its reach, the frame is the
// one drawn over the whole screen.
TEST_F(TwinSceneRendering, TheHaloIsDrawnOnlyWhereItCanShow) {
    writeScenes();
    // The same object with a dark light behind the camera whose flare is never seen: the
    // picture is the same, but the scene can no longer bound what it draws.
    write("scenes/unbounded.lws",
          objectScene("AmbientColor 255 255 255\nAmbIntensity 1\nAddLight\nLightMotion " +
                      motionBlock({0, 0, -100, 0, 0, 0, 1, 1, 1}) + "LgtIntensity 0\nLensFlare 1\n"));
    TwinSceneGlow bounded("scenes/object.lws", "scenes/room.lws");
    TwinSceneGlow unbounded("scenes/unbounded.lws", "scenes/room.lws");

    unbounded.render(0);
    EXPECT_FALSE(unbounded.haloReach(screenWidth, screenHeight));
    const std::vector<std::uint8_t> whole = gl.readRgba();

    bounded.render(0);
    const std::optional<PixelBox> reach = bounded.haloReach(screenWidth, screenHeight);
    ASSERT_TRUE(reach);
    // The object spans about 0.36 of the width and 0.48 of the height: its halo's reach is
    // a small part of the screen.
    EXPECT_LT((reach->x1 - reach->x0) * (reach->y1 - reach->y0), screenWidth * screenHeight / 3);
    const std::vector<std::uint8_t> held = gl.readRgba();
    ASSERT_EQ(held.size(), whole.size());
    int worst = 0;
    for (std::size_t i = 0; i < held.size(); ++i) worst = std::max(worst, std::abs(held[i] - whole[i]));
    EXPECT_EQ(worst, 0);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor test is left as it was";
}

}  // namespace
