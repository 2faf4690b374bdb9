#include "platform/fill_counter.h"

#include "platform/gl/gl_caps.h"
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws a rectangle from x0 to x1 (-1 to 1, the viewport's width) over the whole height.
void drawColumn(float x0, float x1) {
    glBegin(GL_QUADS);
    glVertex2f(x0, -1);
    glVertex2f(x1, -1);
    glVertex2f(x1, 1);
    glVertex2f(x0, 1);
    glEnd();
}

TEST(FillCounter, CountsTheFragmentsEachFrameShades) {
    TestGlContext gl(256, 192);
    ASSERT_TRUE(gl.ok());
    loadGlExtensions();  // the query calls come from glDispatch
    FillCounter counter;
    ASSERT_TRUE(counter.active()) << "Mesa offers GL_ARB_pipeline_statistics_query";
    glDisable(GL_DEPTH_TEST);
    const double pixels = 256.0 * 192.0;
    struct Frame {
        int layers;        // full-screen layers drawn
        float halfLayers;  // then a layer over the left half, if 1
        double fill;       // expected fragments per pixel
    } frames[] = {{1, 0, 1.0}, {0, 0, 0.0}, {3, 0, 3.0}, {0, 1, 0.5}, {2, 1, 2.5}, {1, 0, 1.0}, {0, 0, 0.0}};
    std::vector<std::pair<int, double>> results;
    auto collect = [&](int tag, std::uint64_t fragments) { results.emplace_back(tag, fragments / pixels); };
    for (int i = 0; i < static_cast<int>(std::size(frames)); ++i) {
        counter.beginFrame(collect);
        glClear(GL_COLOR_BUFFER_BIT);  // a clear shades nothing
        for (int l = 0; l < frames[i].layers; ++l) drawColumn(-1, 1);
        if (frames[i].halfLayers > 0) drawColumn(-1, 0);
        counter.endFrame(i);
    }
    counter.finish(collect);
    ASSERT_EQ(results.size(), std::size(frames));
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].first, static_cast<int>(i));
        // llvmpipe shades the 4x4 blocks a triangle's edge crosses whole, so a layer of two
        // triangles reads a little over its area (3 % here, along the shared diagonal); never under.
        const double draws = frames[i].layers + frames[i].halfLayers;
        EXPECT_GE(results[i].second, frames[i].fill) << "frame " << i;
        EXPECT_LE(results[i].second, frames[i].fill + 0.04 * draws) << "frame " << i;
    }
}

TEST(FillCounter, WithoutAContextCountsNothing) {
    FillCounter counter;
    EXPECT_FALSE(counter.active());
    int calls = 0;
    counter.beginFrame([&](int, std::uint64_t) { ++calls; });
    counter.endFrame(1);
    counter.finish([&](int, std::uint64_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
