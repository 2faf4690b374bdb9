// The one maker of a window with a GL context: what it asks of the driver, and what it
// leaves behind when it goes or when it cannot be made.
#include "platform/gl_window.h"

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <string>

namespace {

GlWindowRequest hidden(int channelBits, int depthBits, int stencilBits) {
    GlWindowRequest request;
    request.x = request.y = 0;
    request.width = 32;
    request.height = 24;
    request.flags = SDL_WINDOW_HIDDEN;
    request.channelBits = channelBits;
    request.depthBits = depthBits;
    request.stencilBits = stencilBits;
    return request;
}

int glInteger(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// A video driver that does not exist, while the scope lasts.
class NoVideoDriver {
public:
    NoVideoDriver() { SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "no-such-driver", SDL_HINT_OVERRIDE); }
    ~NoVideoDriver() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }
};

}  // namespace

TEST(GlWindow, GivesACurrentContextWithTheBitsAskedFor) {
    struct Case {
        int channelBits, depthBits, stencilBits;
    };
    // The show's framebuffer, the hidden contexts' and the flat launcher's.
    for (const Case c : {Case{8, 24, 8}, Case{0, 24, 8}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.channelBits << "/" << c.depthBits << "/" << c.stencilBits);
        const Uint32 videoBefore = SDL_WasInit(SDL_INIT_VIDEO);
        {
            const GlWindow gl(hidden(c.channelBits, c.depthBits, c.stencilBits));
            ASSERT_TRUE(gl.ok()) << SDL_GetError();
            EXPECT_NE(gl.window(), nullptr);
            EXPECT_EQ(SDL_GL_GetCurrentContext(), gl.context());
            EXPECT_NE(SDL_GetWindowFlags(gl.window()) & SDL_WINDOW_OPENGL, 0u);
            EXPECT_GE(glInteger(GL_DEPTH_BITS), c.depthBits);
            EXPECT_GE(glInteger(GL_STENCIL_BITS), c.stencilBits);
            EXPECT_GE(glInteger(GL_RED_BITS), c.channelBits);
        }
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), videoBefore) << "the window left video started";
    }
}

TEST(GlWindow, ABitCountAskedOfAnEarlierWindowDoesNotCarryOver) {
    // Video kept started across both windows, as a program holding it would: stopping it
    // would forget the attributes anyway.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct StopVideo {
        ~StopVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    } stopVideo;
    {
        const GlWindow deep(hidden(8, 24, 8));
        ASSERT_TRUE(deep.ok()) << SDL_GetError();
    }
    const GlWindow flat(hidden(0, 0, 0));
    ASSERT_TRUE(flat.ok()) << SDL_GetError();
    int stencil = -1;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    int depth = -1;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    // What SDL asks for by default: 16 depth bits, no stencil.
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(depth, 16);
}

TEST(GlWindow, FailingLeavesNothingOpenAndSaysWhy) {
    const Uint32 videoBefore = SDL_WasInit(SDL_INIT_VIDEO);
    const NoVideoDriver noDriver;
    SDL_ClearError();
    const GlWindow gl(hidden(8, 24, 8));
    EXPECT_FALSE(gl.ok());
    EXPECT_EQ(gl.window(), nullptr);
    EXPECT_EQ(gl.context(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), videoBefore);
    EXPECT_NE(std::string(SDL_GetError()), "");
}
