// The wave planes, the credits plane and the swirl grid: the strip, the ripple's depth and
// alpha, the credits' fade and growth, the fast arctangent, the band stitching, and the
// credits drawn on a 160 × 120 offscreen context.

#include "effects/swirl_effect.h"
#include "grid/swirl_grid.h"
#include "effects/wave_plane.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "tests/support/gl_fixture.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/texture.h"
#include "texture/texture_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using fixtures::Bytes;

namespace {

using Rgb = std::array<int, 3>;

class WaveAndSwirl : public OffscreenGlTest<> {
protected:
    WaveAndSwirl() : OffscreenGlTest(160, 120) {}
    // The cache outlives the context: its textures go while the context is current.
    void TearDown() override { textureCache.release(); }

    // An 8 × 8 picture, its top half `top` and its bottom half `bottom`.
    std::string picture(const Rgb& top, const Rgb& bottom) {
        static int counter = 0;
        const std::string name = "pictures/w" + std::to_string(counter++) + ".tga";
        Bytes bgr;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb& c = y < 4 ? top : bottom;
                bgr.insert(bgr.end(), {std::uint8_t(c[2]), std::uint8_t(c[1]), std::uint8_t(c[0])});
            }
        files.write(name, fixtures::tga({.width = 8, .height = 8, .descriptor = 0x20}, bgr));
        return name;
    }

    void background(const Rgb& c) {
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    fixtures::TestArchive files;
};

void expectNear(const Rgb& actual, const Rgb& expected, const std::string& where) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 3) << where << " channel " << k;
}

float alphaOf(const WavePlane& plane, int i, int j) { return plane.colors[4 * (i * (plane.n + 1) + j) + 3]; }
float depthOf(const WavePlane& plane, int i, int j) { return plane.positions[3 * (i * (plane.n + 1) + j) + 2]; }

}  // namespace

TEST_F(WaveAndSwirl, OneStripCoversTheWholePlane) {
    const WaveLayer one("none.jpg", 1);
    EXPECT_EQ(one.indices, (std::vector<std::uint16_t>{0, 2, 1, 3, 3, 2}));

    const WaveLayer thirty("none.jpg", 30);
    ASSERT_EQ(thirty.indices.size(), 2u * 30 * 32);
    const std::size_t band = 2 * 32;
    // Band 0 starts down its first column and ends linking (1, 30) to (1, 0); band 29 starts
    // at (29, 0) and ends on the last column's far corner.
    EXPECT_EQ(std::vector<std::uint16_t>(thirty.indices.begin(), thirty.indices.begin() + 4),
              (std::vector<std::uint16_t>{0, 31, 1, 32}));
    EXPECT_EQ(std::vector<std::uint16_t>(thirty.indices.begin() + band - 4, thirty.indices.begin() + band),
              (std::vector<std::uint16_t>{30, 61, 61, 31}));
    EXPECT_EQ(thirty.indices[29 * band], 29 * 31);
    EXPECT_EQ(thirty.indices[29 * band + 1], 30 * 31);
    EXPECT_EQ(thirty.indices.back(), 30 * 31);
    for (std::uint16_t v : thirty.indices) EXPECT_LT(v, 31 * 31);
}

TEST_F(WaveAndSwirl, CreditsHoldThenGrowAndFade) {
    CreditsPlane credits(picture({200, 40, 40}, {40, 40, 200}).c_str(), 30);
    struct Case {
        int time;
        bool draws;
        float alpha, sx, sy;
    };
    const Case cases[] = {{0, true, 1.0f, 0.6f, 0.45f},       {8000, true, 1.0f, 0.6f, 0.45f},
                          {9500, true, 0.5f, 1.0f, 0.75f},    {11000, true, 0.0f, 1.4f, 1.05f},
                          {11001, false, 0.0f, 1.4f, 1.05f}, {20000, false, 0.0f, 1.4f, 1.05f}};
    for (const Case& c : cases) {
        EXPECT_EQ(CreditsPlane::drawsAt(c.time), c.draws) << c.time;
        if (!c.draws) continue;
        float sx, sy;
        CreditsPlane::scaleAt(c.time, sx, sy);
        EXPECT_NEAR(sx, c.sx, 1e-5) << c.time;
        EXPECT_NEAR(sy, c.sy, 1e-5) << c.time;
        credits.render(c.time);
        EXPECT_NEAR(alphaOf(credits, 0, 0), c.alpha, 1e-5) << c.time;
        EXPECT_NEAR(alphaOf(credits, 30, 17), c.alpha, 1e-5) << c.time;
    }
}

TEST_F(WaveAndSwirl, WaterLayerTurnsClearInItsTroughs) {
    // At t = 0 vertex (0, 0) sits where all three cosines are 1; on a 200-cell grid column
    // 131 lies at x = 0.655, where cos(4.78 x) is within 1e-4 of −1.
    WaveLayer layer("none.jpg", 200);
    layer.render(0);
    struct Case {
        int i;
        float product, z, alpha;
    };
    for (const Case& c : {Case{0, 1.0f, -0.11f, 0.93f}, Case{131, -1.0f, -0.31f, -0.47f}}) {
        EXPECT_NEAR(WaveLayer::alphaAtDepth(c.z), c.alpha, 1e-5) << c.product;
        EXPECT_NEAR(depthOf(layer, c.i, 0), c.z, 1e-5f) << c.product;
        EXPECT_NEAR(alphaOf(layer, c.i, 0), c.alpha, 1e-3f) << c.product;
    }
}

namespace {

// A water layer that can also draw its whole strip, the way it drew before it left out the
// triangles that cannot show.
class WholeStripLayer : public WaveLayer {
public:
    using WaveLayer::WaveLayer;
    void drawWholeStrip() { draw(0.8f, 0.6f); }
};

}  // namespace

TEST_F(WaveAndSwirl, WaterLayerLeavesOutOnlyTrianglesThatCannotShow) {
    WholeStripLayer layer(picture({200, 40, 40}, {40, 200, 90}).c_str(), 30);
    const std::size_t stripTriangles = 30 * 2 * 30;
    for (int time : {0, 2500, 7000}) {
        background({90, 60, 120});
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        layer.render(time);
        const auto drawn = gl.readRgba();
        const std::size_t kept = layer.visibleTriangles().size() / 3;

        background({90, 60, 120});
        const auto empty = gl.readRgba();
        layer.drawWholeStrip();
        EXPECT_EQ(drawn, gl.readRgba()) << time;
        EXPECT_NE(drawn, empty) << time;
        // The troughs are left out: a part of the layer, but never the greater part.
        EXPECT_LT(kept, stripTriangles) << time;
        EXPECT_GT(kept, stripTriangles / 2) << time;
    }
    glDisable(GL_BLEND);
}

TEST(FastAtan2, FollowsAtan2WithinItsBound) {
    for (int degrees = -175; degrees <= 180; degrees += 5) {
        const double angle = degrees * M_PI / 180.0;
        for (float radius : {0.01f, 1.0f, 3.0f}) {
            const float x = radius * static_cast<float>(std::cos(angle));
            const float y = radius * static_cast<float>(std::sin(angle));
            EXPECT_NEAR(fastAtan2(y, x), std::atan2(y, x), 0.0712) << degrees << "° at " << radius;
        }
    }
    EXPECT_NEAR(fastAtan2(0.0f, -1.0f), 3.1415901f, 1e-6);
    EXPECT_FLOAT_EQ(fastAtan2(1.0f, 0.0f), 1.570795f);
    EXPECT_NEAR(fastAtan2(0.0f, 1.0f), 0.0f, 1e-6);
}

namespace {

constexpr int kN = 50;

// Row `row` of a grid array with `per` floats per vertex.
std::vector<float> rowOf(const std::vector<float>& a, int row, int per) {
    const std::size_t from = static_cast<std::size_t>(row) * (kN + 3) * per;
    return std::vector<float>(a.begin() + from, a.begin() + from + (kN + 3) * per);
}
std::vector<float> tOf(const std::vector<float>& coords, int row) {
    std::vector<float> t;
    const std::vector<float> r = rowOf(coords, row, 2);
    for (std::size_t k = 1; k < r.size(); k += 2) t.push_back(r[k]);
    return t;
}
bool blank(const SwirlGrid& grid, int k) {
    for (int e = 0; e < grid.stripLength(); ++e)
        if (grid.strip(k)[e] != 0) return false;
    return true;
}

}  // namespace

TEST_F(WaveAndSwirl, EachPointsBandIsDrawnFromItsSpareRows) {
    SwirlGrid grid(nullptr, kN);
    const std::vector<std::uint16_t> intact = grid.indices;
    EXPECT_EQ(grid.bandAt(0.2f), 0);
    EXPECT_EQ(grid.bandAt(-0.2f), kN + 1);

    const SwirlGrid::Point points[3] = {{0.0f, 0.2f}, {0.1f, -0.2f}, {-0.2f, 0.0f}};
    const int bands[3] = {0, kN + 1, 25};
    grid.updateAround(points);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE("point " + std::to_string(m + 1));
        const int band = bands[m], spare = kN + 3 + 2 * m;
        EXPECT_EQ(grid.bandAt(points[m].y), band);
        EXPECT_TRUE(blank(grid, band));
        for (int r = 0; r < 2; ++r) EXPECT_EQ(rowOf(grid.positions, spare + r, 3), rowOf(grid.positions, band + r, 3));
        EXPECT_EQ(rowOf(grid.texCoords, spare + 1, 2), rowOf(grid.texCoords, band + 1, 2));
        // The upper row is one turn lower left of the point's cell, the same from it on.
        const std::vector<float> base = tOf(grid.texCoords, band), copy = tOf(grid.texCoords, spare);
        const int bound = grid.columnBound(points[m].x);
        for (int j = 0; j < kN + 3; ++j) EXPECT_FLOAT_EQ(copy[j], base[j] - (j < bound ? 2.0f : 0.0f)) << j;
    }
    EXPECT_EQ(grid.columnBound(0.1f), 35);  // the point lies between columns 35 and 36

    // Moved into other bands, the points give the old ones back to the base strips.
    const SwirlGrid::Point moved[3] = {{0.0f, 0.1f}, {0.1f, -0.1f}, {-0.2f, 0.05f}};
    grid.updateAround(moved);
    for (int k = 0; k < kN + 2; ++k) {
        const bool taken = k == grid.bandAt(0.1f) || k == grid.bandAt(-0.1f) || k == grid.bandAt(0.05f);
        EXPECT_EQ(blank(grid, k), taken) << k;
        if (!taken)
            EXPECT_TRUE(std::equal(grid.strip(k), grid.strip(k) + grid.stripLength(), &intact[k * grid.stripLength()]))
                << k;
    }
}

TEST_F(WaveAndSwirl, TwoPointsInOneBandShareOneCopy) {
    SwirlGrid grid(nullptr, kN);
    const SwirlGrid::Point points[3] = {{0.1f, 0.05f}, {-0.1f, 0.05f}, {0.0f, -0.15f}};
    grid.updateAround(points);
    const int band = grid.bandAt(0.05f);
    EXPECT_TRUE(blank(grid, band));
    EXPECT_TRUE(blank(grid, grid.bandAt(-0.15f)));

    const std::vector<float> base = tOf(grid.texCoords, band), copy = tOf(grid.texCoords, kN + 3);
    const int left = grid.columnBound(-0.1f), right = grid.columnBound(0.1f);
    ASSERT_LT(left, right);
    for (int j = 0; j < kN + 3; ++j) {
        const float lowered = j < left ? 4.0f : j < right ? 2.0f : 0.0f;
        EXPECT_FLOAT_EQ(copy[j], base[j] - lowered) << j;
    }
    for (int r = kN + 5; r <= kN + 6; ++r) {
        for (float p : rowOf(grid.positions, r, 3)) EXPECT_EQ(p, 0.0f) << r;
        for (float c : rowOf(grid.texCoords, r, 2)) EXPECT_EQ(c, 0.0f) << r;
    }
    // The third point keeps its own copy.
    EXPECT_EQ(rowOf(grid.positions, kN + 7, 3), rowOf(grid.positions, grid.bandAt(-0.15f), 3));
}

TEST_F(WaveAndSwirl, CreditsDrawTheirLetteringOverTheSceneAndNothingAfterElevenSeconds) {
    // The picture's brightness is its alpha: white lettering covers the scene, black lets it
    // through, a dark grey backing dims it a little.
    const Rgb white{255, 255, 255}, black{0, 0, 0}, backing{60, 60, 60}, grey{100, 100, 100};
    CreditsPlane credits(picture(white, black).c_str(), 30);
    CreditsPlane band(picture(backing, white).c_str(), 30);
    // 60 over 100 at alpha 60/255.
    const Rgb dimmed{91, 91, 91};
    struct Case {
        int time;
        Rgb top, bottom, bandTop;
    };
    const Rgb halfWhite{177, 177, 177}, halfDimmed{95, 95, 95};
    const Case cases[] = {{1000, white, grey, dimmed},
                          {7999, white, grey, dimmed},
                          {9500, halfWhite, grey, halfDimmed},
                          {11001, grey, grey, grey},
                          {15000, grey, grey, grey}};
    for (const Case& c : cases) {
        background(grey);
        credits.render(c.time);
        const std::string when = "at " + std::to_string(c.time);
        expectNear(at(80, 20), c.top, when + " top");
        expectNear(at(10, 20), c.top, when + " top left");
        expectNear(at(80, 100), c.bottom, when + " bottom");
        expectNear(at(150, 100), c.bottom, when + " bottom right");
        background(grey);
        band.render(c.time);
        expectNear(at(80, 20), c.bandTop, when + " backing");
    }
}

namespace {

int drawElementsCalls = 0;
void (*realDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
void countDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++drawElementsCalls;
    realDrawElements(mode, count, type, indices);
}

}  // namespace

TEST_F(WaveAndSwirl, GridAtNoAlphaLeavesOutItsStripsAndTheFrameIsTheSame) {
    const Rgb grey{100, 100, 100};
    SwirlGrid grid(textureCache.get(picture({200, 40, 40}, {40, 40, 200}).c_str()), 50);
    grid.update(0.0f);
    const auto frame = [&](float alpha, bool withStrips) {
        background(grey);
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        grid.draw(withStrips);
        return gl.readRgba();
    };
    // GL clamps the alpha to 0: the strips blend to nothing, as if left out.
    EXPECT_EQ(frame(-0.5f, true), frame(-0.5f, false));
    EXPECT_EQ(frame(0.0f, true), frame(0.0f, false));
    EXPECT_NE(frame(0.5f, true), frame(0.5f, false));

    // The effect leaves them out while its grid is invisible: half of each 12 s period.
    SwirlEffect swirl;
    realDrawElements = glDispatch.drawElements;
    glDispatch.drawElements = &countDrawElements;
    struct Case {
        int time;
        int draws;  // one per water layer, then the grid's strips
    } cases[] = {{3000, 4 + swirl.grid().stripCount()}, {9000, 4}, {15000, 4 + swirl.grid().stripCount()}};
    for (const Case& c : cases) {
        drawElementsCalls = 0;
        swirl.render(c.time);
        EXPECT_EQ(drawElementsCalls, c.draws) << c.time;
    }
    glDispatch.drawElements = realDrawElements;
}

TEST_F(WaveAndSwirl, MissingPicturesGiveEmptyTexturesAndNoCrash) {
    CreditsPlane credits("ZDQ_Quorvel_credits.jpg", 30);
    ASSERT_NE(credits.texture, nullptr);
    EXPECT_EQ(credits.texture->glName, 0u);
    credits.render(1000);

    SwirlEffect swirl;
    ASSERT_NE(swirl.grid().texture, nullptr);
    EXPECT_EQ(swirl.grid().texture->glName, 0u);
    for (int time = 0; time <= 24000; time += 4000) swirl.render(time);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
