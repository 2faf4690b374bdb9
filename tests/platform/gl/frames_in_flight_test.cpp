/*
 * Checks the cap on unfinished frames: on a real context the count climbs to the limit and stays
 * there, and without a context nothing is counted.
 */
#include "platform/gl/frames_in_flight.h"

#include "platform/gl/gl_caps.h"
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(FramesInFlight, HoldsAtMostTheLimitOfUnfinishedFrames) {
    TestGlContext gl;
    ASSERT_TRUE(gl.ok());
    loadGlExtensions();  // the fence calls come from glDispatch
    FramesInFlight frames;
    ASSERT_TRUE(frames.active()) << "Mesa offers GL_ARB_sync";
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    for (std::size_t i = 1; i <= 6; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        frames.frameEnded();
        EXPECT_EQ(frames.inFlight(), std::min(i, FramesInFlight::limit)) << i;
    }
    // Red sits in the low byte: 0.2, 0.4 and 0.6 of 255 are 0x33, 0x66 and 0x99, under an alpha of
    // 0xff.
    EXPECT_EQ(gl.pixel(0, 0), 0xff996633u);  // the frames still draw
    frames.release();
    EXPECT_EQ(frames.inFlight(), 0u);
    frames.frameEnded();  // usable again after a release
    EXPECT_EQ(frames.inFlight(), 1u);
    frames.release();
}

TEST(FramesInFlight, WithoutAContextWaitsForNothing) {
    FramesInFlight frames;
    EXPECT_FALSE(frames.active());
    frames.frameEnded();
    EXPECT_EQ(frames.inFlight(), 0u);
    frames.release();
}

}  // namespace
