#pragma once
// The fixture base of the rendering tests: an offscreen context of the given size, made
// current and put in the state the player's window leaves before anything draws (see
// enterDrawingState), on top of any other fixture the test needs.
//
//     class Overlays : public OffscreenGlTest<> {
//     protected:
//         void SetUp() override {
//             ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
//             ...  // the test's own state
//         }
//     };

#include "platform/screen_size.h"
#include "tests/support/gl_context.h"
#include "tests/support/scoped_override.h"

#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

template <class Base = ::testing::Test>
class OffscreenGlTest : public Base {
protected:
    using Rgb = std::array<int, 3>;

    explicit OffscreenGlTest(int width = 640, int height = 480) : gl(width, height) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Base::SetUp());
        ASSERT_TRUE(gl.ok()) << "no offscreen GL context";
        enterDrawingState();
    }

    // Makes the whole context the show's screen: the size the effects read, and the viewport.
    void coverScreen() {
        screenWidth = gl.width();
        screenHeight = gl.height();
        glViewport(0, 0, screenWidth, screenHeight);
    }

    // The back buffer's colour at (x, y), y counted from the top.
    Rgb at(int x, int y) const {
        const std::uint32_t p = gl.pixel(x, y);
        return {int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
    }

    TestGlContext gl;

private:
    // Whatever a test makes of the screen size, the next test finds it as it was.
    ScopedOverride<int> keptWidth_{screenWidth};
    ScopedOverride<int> keptHeight_{screenHeight};
};
