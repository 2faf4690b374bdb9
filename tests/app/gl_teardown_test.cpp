// The show's teardown releases its GL objects while their context is current, and nothing
// calls GL after the context is gone: not the end of the show, and not the destructors of
// globals at exit. The program's calls that delete GL objects are wrapped at link time
// (see CMakeLists.txt) so each one is checked against the current context.
#include "app/demo_app.h"
#include "tests/support/temp_dir.h"
#include "texture/texture_cache.h"

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int deletesWithContext = 0;

// A delete without a context can come from a static destructor after every test has
// passed, so it ends the process with a failure status there and then.
void checkContext(const char* call) {
    if (SDL_GL_GetCurrentContext()) {
        ++deletesWithContext;
        return;
    }
    std::fprintf(stderr, "%s called with no current GL context\n", call);
    std::_Exit(3);
}

}  // namespace

extern "C" {
void __real_glDeleteTextures(GLsizei n, const GLuint* names);
void __real_glDeleteLists(GLuint list, GLsizei range);

void __wrap_glDeleteTextures(GLsizei n, const GLuint* names) {
    checkContext("glDeleteTextures");
    __real_glDeleteTextures(n, names);
}

void __wrap_glDeleteLists(GLuint list, GLsizei range) {
    checkContext("glDeleteLists");
    __real_glDeleteLists(list, range);
}
}

TEST(ShowTeardown, ReleasesEveryTextureWhileItsContextLives) {
    const std::filesystem::path data = std::filesystem::path(QUORVEL_BUILD_DIR) / "data.vfs";
    ASSERT_TRUE(std::filesystem::exists(data)) << data;
    TempDir out;
    const std::string dataArg = data.string(), outArg = out.path().string();
    const char* argv[] = {"quorvel", "--snapshot", "0", "--out", outArg.c_str(), "--data", dataArg.c_str()};
    ASSERT_EQ(runQuorvel(7, argv), 0);

    EXPECT_GT(deletesWithContext, 0) << "the show released no texture at all";
    EXPECT_EQ(textureCache.cachedCount(), 0);
    EXPECT_EQ(textureCache.uncachedCount(), 0);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}
