#pragma once
// Scenes rendered on a small offscreen context: the window state the show sets up at start,
// the screen size the flares read, and helpers to read pixels and GL light state back.

#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_override.h"

#include <SDL2/SDL_opengl.h>

#include <array>
#include <string>

using Rgb = std::array<int, 3>;

class RenderedScene : public OffscreenGlTest<SceneFiles> {
protected:
    static constexpr int width = 64;
    static constexpr int height = 48;

    RenderedScene() : OffscreenGlTest(width, height) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        glDepthFunc(GL_LEQUAL);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        coverScreen();
    }

    // What the show does before each frame.
    static void clear(float r = 0, float g = 0, float b = 0) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Rgb centre() const { return at(width / 2, height / 2); }

private:
    // A cache of the test's own, so the program's stays as it was.
    RenderState state_;
    ScopedOverride<RenderState*> ownCache_{renderState, &state_};
};

// A camera at the origin looking down −z (a file's +z), unless given a motion line.
inline std::string cameraLines(const std::string& motion = motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1})) {
    return "CameraMotion " + motion;
}

// An object placed by one key, values as a file writes them.
inline std::string objectAt(const std::string& path, float x, float y, float fileZ) {
    return "LoadObject " + path + "\nObjectMotion " + motionBlock({x, y, fileZ, 0, 0, 0, 1, 1, 1});
}

// A double-sided SURF body of the colour (0..255) with full diffuse, plus extra flags.
inline LwobBytes litSurface(int r, int g, int b, std::uint16_t flags = 0) {
    LwobBytes body;
    body.sub("COLR", LwobBytes().u8(std::uint8_t(r)).u8(std::uint8_t(g)).u8(std::uint8_t(b)).u8(0));
    body.sub("FLAG", u16Body(std::uint16_t(0x100 | flags)));
    body.sub("VDIF", f32Body(1.0f));
    return body;
}

// One triangle in the z = 0 plane large enough to cover the view's centre from 5 units,
// clockwise as the camera sees it, so its normal faces the camera.
inline std::string bigTriangle(const LwobBytes& surf) {
    return tinyObject({{"S", {{-3, -3, 0}, {0, 3, 0}, {3, -3, 0}}, surf}});
}
