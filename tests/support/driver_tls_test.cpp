// In sanitized builds the GL driver's thread-local data must not come from the heap: the
// leak check misjudges the bounds of such blocks and can crash at exit (see
// cmake/SanitizerDriverTls.cmake). Drawing makes llvmpipe compile, which touches libLLVM's
// thread_local variables on this thread.
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>
#include <link.h>
#include <SDL2/SDL_opengl.h>

#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#endif

#ifdef QUORVEL_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

struct TlsBlock {
    std::string module;
    const void* data;
};

std::vector<TlsBlock> threadLocalBlocks() {
    std::vector<TlsBlock> blocks;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_tls_modid != 0 && info->dlpi_tls_data)
                static_cast<std::vector<TlsBlock>*>(out)->push_back({info->dlpi_name, info->dlpi_tls_data});
            return 0;
        },
        &blocks);
    return blocks;
}

TEST(DriverThreadLocals, NoneLivesOnTheHeapAfterDrawing) {
#ifndef QUORVEL_ASAN
    GTEST_SKIP() << "only sanitized builds load the driver's TLS libraries at start-up";
#else
    TestGlContext context(16, 16);
    ASSERT_TRUE(context.ok());
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
    glFinish();

    const std::vector<TlsBlock> blocks = threadLocalBlocks();
    bool sawDriverModule = false;
    for (const TlsBlock& block : blocks) {
        if (block.module.find("LLVM") != std::string::npos) sawDriverModule = true;
        EXPECT_FALSE(__sanitizer_get_ownership(block.data)) << block.module << "'s thread-local block is heap memory";
    }
    EXPECT_TRUE(sawDriverModule) << "drawing did not touch libLLVM's thread-local data; the check proves nothing";
#endif
}

}  // namespace
