// The grid surfaces' geometry without a GL context: strips, the variants' shapes, tangents
// and normals, the blend of children, and the light and eye positions in object space.

#include "grid/blend_grid.h"
#include "grid/flat_grid.h"
#include "grid/height_map_grid.h"
#include "grid/sphere_grid.h"
#include "grid/torus_grid.h"
#include "math/matrix.h"
#include "texture/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using enum GridRenderKind;

namespace {

// Vertex (i, j) of a packed array with three floats per vertex; i is the row and j the column. It
// fits positions, normals and tangents, but not texture coordinates, which have two floats.
Vec3 at(const std::vector<float>& a, const GridSurface& g, int i, int j) {
    const int v = 3 * g.index(i, j);
    return {a[v], a[v + 1], a[v + 2]};
}

void expectVec(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A plain grid: the base with no variant hooks, open for the tests.
class PlainGrid : public GridSurface {
public:
    using GridSurface::GridSurface;
    ~PlainGrid() = default;
};

}  // namespace

TEST(GridStrips, RowsPairEachColumnWithTheRowBelow) {
    struct Case {
        int n;
        std::vector<std::uint16_t> indices;
    };
    // Vertices are numbered row by row. With n = 2 row 0 is 0 to 2 and row 1 is 3 to 5, so the
    // first strip pairs 0 with 3, 1 with 4 and 2 with 5, and the next starts at 3 with 6.
    const Case cases[] = {
        {1, {0, 2, 1, 3}},
        {2, {0, 3, 1, 4, 2, 5, 3, 6, 4, 7, 5, 8}},
    };
    for (const Case& c : cases) {
        PlainGrid grid(LitTextured, c.n);
        EXPECT_EQ(grid.vertexCount(), (c.n + 1) * (c.n + 1));
        EXPECT_EQ(grid.stripIndices(), c.indices) << "n = " << c.n;
    }
    // The largest grid whose indices fit in 16 bits ends on the last vertex; larger sizes
    // are held to it, and sizes below 1 to 1.
    struct Size {
        int asked, made;
    };
    // 255 steps give 256 × 256 = 65536 vertices, the last numbered 65535, the largest 16-bit
    // value. One step more would need numbers that wrap round.
    for (const Size& s : {Size{255, 255}, Size{300, 255}, Size{0, 1}, Size{-4, 1}}) {
        PlainGrid grid(LitTextured, s.asked);
        EXPECT_EQ(grid.gridSize(), s.made) << s.asked;
        // Each of the n rows has n + 1 pairs: 4 indices for size 1 and 130560 for size 255.
        EXPECT_EQ(grid.stripIndices().size(), std::size_t(2 * s.made * (s.made + 1))) << s.asked;
        EXPECT_EQ(grid.stripIndices().back(), grid.vertexCount() - 1) << s.asked;
    }
}

TEST(GridKinds, WithoutTheExtensionsAKind4GridIsLitAndNoKindGetsBumpData) {
    struct Case {
        GridRenderKind kind, expectedKind;
    };
    for (const Case& c : {Case{ShapeOnly, ShapeOnly}, Case{LitTextured, LitTextured},
                          Case{BumpSpecularCombiners, LitTextured}, Case{BumpDot3, BumpDot3}}) {
        // No GL context is needed here, since a grid without the extensions fills plain arrays
        // only.
        PlainGrid grid(c.kind, 4);
        // Only the specular kind changes. BumpDot3 keeps its name although it gets no bump data,
        // so kind() alone does not tell whether a grid can draw bumps.
        EXPECT_EQ(grid.kind(), c.expectedKind) << "kind " << static_cast<int>(c.kind);
        EXPECT_FALSE(grid.hasBumpData()) << "kind " << static_cast<int>(c.kind);
        EXPECT_TRUE(grid.halfVectors().empty());
        EXPECT_FALSE(grid.usesFastMemory());
    }
}

TEST(GridObjectSpace, WorldPointsGoThroughTheInverseOfTheObjectMatrix) {
    struct Case {
        const char* what;
        Mat4 objectToWorld;
        Vec3 world, expected;
    };
    Mat4 translation, scale, turn;
    mat4Translation({2.2f, 0.0f, 43.0f}, translation);
    mat4Scale(2.0f, 4.0f, 0.5f, scale);
    mat4RotationZ(1.5707963f, turn);  // x becomes y
    // Undoing each matrix by hand: −100 − 2.2 = −102.2 and 100 − 43 = 57; 2 / 2, 8 / 4 and 1 / 0.5
    // give 1, 2 and 2; the turn takes object x to world y, so a world y of 3 comes back as an
    // object x of 3.
    const Case cases[] = {
        {"translation", translation, {-100, 25, 100}, {-102.2f, 25, 57}},
        {"scale", scale, {2, 8, 1}, {1, 2, 2}},
        {"quarter turn about z", turn, {0, 3, 1}, {3, 0, 1}},
    };
    for (const Case& c : cases) {
        FlatGrid grid(1, 1, LitTextured, 2);
        grid.setLightPosition(c.objectToWorld, c.world);
        expectVec(grid.lightPosition(), c.expected, 1e-4f, c.what);
        // The eye takes the same path as the light, so the same matrix and point must give the
        // same result.
        grid.setEyePosition(c.objectToWorld, c.world);
        expectVec(grid.eyePosition(), c.expected, 1e-4f, c.what);
    }
}

TEST(FlatGrid, SpansWidthAndDepthAndFacesUp) {
    // Ten steps over a width of 12 are 1.2 each, so the last row and column land on 12.
    FlatGrid grid(12, 12, LitTextured, 10);
    expectVec(at(grid.positions, grid, 10, 10), {12, 0, 12}, 1e-5f, "vertex (10, 10)");
    expectVec(at(grid.positions, grid, 0, 10), {12, 0, 0}, 1e-5f, "columns run along x");
    expectVec(at(grid.positions, grid, 10, 0), {0, 0, 12}, 1e-5f, "rows run along z");
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) expectVec(at(grid.normals, grid, i, j), {0, 1, 0}, 1e-6f, "normal");
    // Its hooks do nothing: a later update keeps the plane.
    grid.update(5000);
    // The flat grid's shape does not depend on time, so even a late update must leave the far
    // corner and the normals as they were.
    expectVec(at(grid.positions, grid, 10, 10), {12, 0, 12}, 1e-5f, "after update");
    expectVec(at(grid.normals, grid, 3, 7), {0, 1, 0}, 1e-6f, "normal after update");
}

TEST(SphereGrid, WithoutAmplitudeIsTheUnitSphereWithOutwardNormals) {
    struct Case {
        int n, longitudeWaves, latitudeWaves;
    };
    // The wave counts differ on purpose: with no amplitude they must not show in the shape,
    // however fine or coarse the grid.
    for (const Case& c : {Case{10, 0, 0}, Case{10, 3, 5}, Case{50, 7, 2}}) {
        SphereGrid sphere(ShapeOnly, c.n);
        sphere.setWaveCounts(c.longitudeWaves, c.latitudeWaves);
        sphere.setAmplitude(0.0f);
        sphere.update(0);
        for (int i = 0; i <= c.n; ++i) {
            for (int j = 0; j <= c.n; ++j) {
                const Vec3 p = at(sphere.positions, sphere, i, j);
                EXPECT_NEAR(vec3Length(p), 1.0f, 1e-5f) << "n " << c.n << " at " << i << ", " << j;
                // At a pole a whole column falls on one point, so the tangent round the axis
                // vanishes there and the normal has no direction to be compared with. The radius
                // is still checked above.
                if (j == 0 || j == c.n) continue;  // the poles
                // On a unit sphere about the origin the outward normal is the position itself, so
                // an inward normal fails too, by its sign.
                expectVec(at(sphere.normals, sphere, i, j), p, 1e-3f, "normal equals position");
            }
        }
    }
}

TEST(SphereGrid, RipplesKeepTheNormalsOutwardAndUnit) {
    SphereGrid sphere(ShapeOnly, 50);
    sphere.setWaveCounts(4, 3);
    sphere.setAmplitude(0.2f);
    sphere.update(0);
    // Both start beyond the far end of the expected range, so the first vertex replaces them.
    float smallest = 2.0f, largest = 0.0f;
    for (int i = 0; i <= 50; ++i) {
        // Columns 0 and 50 are the poles and are left out. The dot product below is positive when
        // the normal points away from the centre.
        for (int j = 1; j < 50; ++j) {
            const Vec3 p = at(sphere.positions, sphere, i, j);
            const Vec3 n = at(sphere.normals, sphere, i, j);
            smallest = std::min(smallest, vec3Length(p));
            largest = std::max(largest, vec3Length(p));
            EXPECT_NEAR(vec3Length(n), 1.0f, 1e-5f);
            // Near the poles the ripples crowd together and the normals lean far over.
            EXPECT_GT(vec3Dot(n, p), j > 12 && j < 38 ? 0.5f : 0.0f) << i << ", " << j;
        }
    }
    // These limits lie a little inside 1 − 0.2 and 1 + 0.2, as no vertex need fall exactly on a
    // crest or trough. Without them a sphere that never rippled would pass the checks above.
    EXPECT_LT(smallest, 0.85f);
    EXPECT_GT(largest, 1.15f);
}

TEST(TorusGrid, WithoutAmplitudesIsARingTorusOfRadii1And04) {
    for (const int n : {10, 50}) {
        // Neither amplitude is set, so this also checks that both start at zero; the wave counts
        // set next must then have no effect.
        TorusGrid torus(ShapeOnly, n);
        torus.setWaveCounts(3, 5);
        torus.update(0);
        float sign = 0.0f;
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n; ++j) {
                const Vec3 p = at(torus.positions, torus, i, j);
                // Distance from the z axis, round which the ring runs.
                const float axis = std::sqrt(p.x * p.x + p.y * p.y);
                // Distance from the circle of radius 1 in the x–y plane.
                EXPECT_NEAR(std::hypot(axis - 1.0f, p.z), 0.4f, 1e-5f) << i << ", " << j;
                // The normal is along the line from that circle to the vertex, the same way
                // round everywhere.
                Vec3 out{p.x - p.x / axis, p.y - p.y / axis, p.z};
                // The point of the circle nearest to p was taken away first. For p = (1.4, 0, 0)
                // axis is 1.4 and the difference is (0.4, 0, 0), which becomes (1, 0, 0).
                vec3Normalize(out);
                const float d = vec3Dot(out, at(torus.normals, torus, i, j));
                EXPECT_NEAR(std::fabs(d), 1.0f, 1e-3f) << i << ", " << j;
                // The first vertex decides which way counts as positive, so normals may point into
                // or out of the tube, but all must agree. As d is close to 1 or −1, zero can mark
                // a sign that is not yet set.
                if (sign == 0.0f) sign = d;
                EXPECT_GT(d * sign, 0.0f) << i << ", " << j;
            }
        }
    }
}

TEST(TorusGrid, TheRingAmplitudeMovesTheTubeCentreAlongTheRing) {
    TorusGrid torus(ShapeOnly, 8);
    // Two waves round the ring and none round the tube, so the ring radius depends on the column
    // alone.
    torus.setWaveCounts(2, 0);
    torus.setRingAmplitude(0.25f);
    torus.update(0);
    // At φ = 45° (column 1 of 8) sin(2φ) = 1: the tube's centre lies 1.25 from the axis.
    for (int i = 0; i <= 8; ++i) {
        // The tube keeps its radius of 0.4, so all nine rows of column 1 must lie on one circle
        // about the moved centre, 1 + 0.25 from the axis.
        const Vec3 p = at(torus.positions, torus, i, 1);
        EXPECT_NEAR(std::hypot(std::sqrt(p.x * p.x + p.y * p.y) - 1.25f, p.z), 0.4f, 1e-4f) << i;
    }
}

namespace {

// A square RGBA picture whose red byte is (row · 7 + column · 3) mod 256.
Image patternPicture(int edge) {
    Image image;
    image.width = image.height = edge;
    image.format = PixelFormat::Rgba8;
    // Fills every byte with 255, so green, blue and alpha stay at 255 and only red varies. A grid
    // that read another channel would come out level and fail.
    image.pixels.resize(4u * edge * edge, 255);
    for (int r = 0; r < edge; ++r)
        for (int q = 0; q < edge; ++q) image.pixels[4u * (q + r * edge)] = static_cast<std::uint8_t>((r * 7 + q * 3) % 256);
    return image;
}

}  // namespace

TEST(HeightMapGrid, SamplesRowsAndColumnsClampedToThePicture) {
    Image picture = patternPicture(128);
    HeightMapGrid grid(&picture, 10, 20, ShapeOnly, 50);
    struct Case {
        int k, sample;
    };
    // The samples are k · 128 / 50 cut to a whole number: 1 gives 2.56 and so 2, 49 gives 125.44
    // and so 125. 50 would give 128, one past the last pixel, and is held to 127.
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{25, 64}, Case{49, 125}, Case{50, 127}}) {
        EXPECT_EQ(grid.sampleRow(c.k), c.sample) << c.k;
        EXPECT_EQ(grid.sampleColumn(c.k), c.sample) << c.k;
    }
    grid.setHeightScale(2.0f);
    grid.update(0);
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{50, 50}, std::pair{25, 49}, std::pair{7, 50}}) {
        // At (50, 50) both samples are 127, so red is 1270 mod 256 = 246 and the height 246 · 2 /
        // 255, about 1.93. x follows the column over the width of 10, z the row over the depth of
        // 20.
        const int red = (grid.sampleRow(i) * 7 + grid.sampleColumn(j) * 3) % 256;
        expectVec(at(grid.positions, grid, i, j), {10.0f * j / 50, red * 2.0f / 255.0f, 20.0f * i / 50}, 1e-4f,
                  "relief vertex");
    }
}

TEST(HeightMapGrid, AWhitePixelRisesToTheHeightScale) {
    Image picture = patternPicture(128);
    // Steps by four bytes to touch red only; the pattern had already set the other channels to
    // 255.
    for (std::size_t k = 0; k < picture.pixels.size(); k += 4) picture.pixels[k] = 255;
    HeightMapGrid grid(&picture, 1, 1, ShapeOnly, 50);
    grid.setHeightScale(0.8f);
    grid.update(0);
    EXPECT_NEAR(at(grid.positions, grid, 50, 50).y, 0.8f, 1e-6f);
    EXPECT_NEAR(at(grid.positions, grid, 13, 29).y, 0.8f, 1e-6f);
    // Equal red everywhere means equal height, so raising the whole relief must not tilt any
    // normal.
    expectVec(at(grid.normals, grid, 13, 29), {0, 1, 0}, 1e-6f, "level relief faces up");
}

TEST(HeightMapGrid, ASlopeTiltsTheNormalAwayFromTheRise) {
    // Red rises with the column: the relief climbs along +x, so its normal leans to −x.
    Image picture;
    picture.width = picture.height = 16;
    picture.pixels.resize(4 * 16 * 16, 255);
    for (int r = 0; r < 16; ++r)
        for (int q = 0; q < 16; ++q) picture.pixels[4 * (q + r * 16)] = static_cast<std::uint8_t>(q * 16);
    // With 16 steps over 16 pixels column j reads pixel j, except that column 16 is held to pixel
    // 15. Vertex (5, 5) lies well away from that flattened edge.
    HeightMapGrid grid(&picture, 16, 16, ShapeOnly, 16);
    grid.setHeightScale(1.0f);
    grid.update(0);
    // Rise 16/255 per step against 1/16 across: the tangent (1, 2, 0) over its length.
    const Vec3 n = at(grid.normals, grid, 5, 5);
    // Perpendicular to (1, 2, 0) is (−2, 1, 0); divided by its length √5, about 2.236, that gives
    // −0.894 and 0.447.
    EXPECT_NEAR(n.x, -0.894f, 2e-3f);
    EXPECT_NEAR(n.y, 0.447f, 2e-3f);
    EXPECT_NEAR(n.z, 0.0f, 1e-6f);
}

TEST(HeightMapGrid, AMissingOddOrTinyPictureGivesAFlatGrid) {
    Image nonSquare = patternPicture(8);
    // The pixel buffer is cut to match the new height, so the shape alone is at odds, not the
    // amount of data.
    nonSquare.height = 4;
    nonSquare.pixels.resize(4 * 8 * 4);
    Image truncated = patternPicture(8);
    // An 8 × 8 RGBA picture needs 256 bytes, so with 10 the sizes it declares cannot be relied on
    // for reading.
    truncated.pixels.resize(10);
    Image tiny = patternPicture(1);
    // The pattern gives its first pixel a red of 0, which would look just like a refused picture;
    // at 255 the flat grid rises to the full scale.
    tiny.pixels[0] = 255;
    Image rgb;  // stored as RGB: converted to RGBA when given to the grid
    rgb.format = PixelFormat::Rgb8;
    rgb.width = rgb.height = 2;
    rgb.pixels = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    struct Case {
        const char* what;
        Image* picture;
        // 0 where the picture is refused and 0.5, the full height scale, where it is used. Both
        // are flat, so only the height tells them apart.
        float height;
    };
    const Case cases[] = {
        {"missing", nullptr, 0.0f},
        {"not square", &nonSquare, 0.0f},
        {"truncated", &truncated, 0.0f},
        {"1 x 1", &tiny, 0.5f},
        {"RGB", &rgb, 0.5f},
    };
    for (const Case& c : cases) {
        HeightMapGrid grid(c.picture, 4, 4, ShapeOnly, 10);
        grid.setHeightScale(0.5f);
        grid.update(0);
        for (int i = 0; i <= 10; ++i) {
            for (int j = 0; j <= 10; ++j) {
                EXPECT_FLOAT_EQ(at(grid.positions, grid, i, j).y, c.height) << c.what;
                expectVec(at(grid.normals, grid, i, j), {0, 1, 0}, 1e-6f, c.what);
            }
        }
    }
}

namespace {

struct BlendFixture {
    // All three grids have size 10, because addChild leaves out a child of another size.
    BlendFixture(float value) : sphere(ShapeOnly, 10), torus(ShapeOnly, 10), blend(ShapeOnly, 10) {
        sphere.setWaveCounts(2, 3);
        sphere.setAmplitude(0.1f);
        torus.setWaveCounts(3, 2);
        torus.setRingAmplitude(0.1f);
        torus.setTubeAmplitude(0.05f);
        Envelope envelope;
        // A constant envelope gives the same value at every time, so the pick does not depend on
        // what is passed to update.
        envelope.makeConstant(value);
        blend.setBlendEnvelope(envelope);
        // The order of adding sets the numbers the envelope value refers to: the sphere is child 0
        // and the torus child 1.
        blend.addChild(&sphere);
        blend.addChild(&torus);
    }
    SphereGrid sphere;
    TorusGrid torus;
    // The blend keeps pointers to its children. Declared last, it is destroyed first, before the
    // grids it points to.
    BlendGrid blend;
};

}  // namespace

TEST(BlendGrid, TheEnvelopeValuePicksTwoChildrenAndTheirMix) {
    struct Case {
        float value, sphereWeight;
    };
    // The whole part of the value picks a child and the fraction moves towards the next: 0.25
    // gives 0.75 sphere and 0.25 torus. 1.7 lies past the last child and gives the torus alone;
    // −0.5 is held to the first and gives the sphere alone.
    for (const Case& c : {Case{0.25f, 0.75f}, Case{1.7f, 0.0f}, Case{-0.5f, 1.0f}, Case{0.0f, 1.0f}}) {
        BlendFixture f(c.value);
        f.blend.update(1234);
        for (std::size_t k = 0; k < f.blend.positions.size(); ++k) {
            // The test never updates the children itself. Updating the blend runs them, so their
            // arrays now hold just the values that were mixed.
            const float expected = f.sphere.positions[k] * c.sphereWeight + f.torus.positions[k] * (1 - c.sphereWeight);
            ASSERT_NEAR(f.blend.positions[k], expected, 1e-5f) << "value " << c.value << " element " << k;
        }
        // Only tangentsV is compared, since the torus fills tangentsU at a later stage and the
        // blend then carries older values, as the next test shows.
        for (std::size_t k = 0; k < f.blend.tangentsV.size(); ++k) {
            const float expected = f.sphere.tangentsV[k] * c.sphereWeight + f.torus.tangentsV[k] * (1 - c.sphereWeight);
            ASSERT_NEAR(f.blend.tangentsV[k], expected, 1e-5f) << "value " << c.value << " element " << k;
        }
    }
}

TEST(BlendGrid, ATorusChildGivesTheTangentsUOfItsPreviousUpdate) {
    BlendFixture f(1.0f);  // the torus alone
    f.blend.update(0);
    // The blend's first stage ran the torus's first stage, which fills tangentsV; its
    // tangentsU were still the zeros of construction.
    for (float x : f.blend.tangentsU) ASSERT_EQ(x, 0.0f);
    // A copy, since the next update overwrites the array. The first update has filled it by now,
    // too late for that update's blend.
    const std::vector<float> torusU = f.torus.tangentsU;
    // Changes the shape so that the next tangents differ; otherwise old and new values would be
    // equal and the check on the blend would prove nothing.
    f.torus.setRingAmplitude(0.3f);
    f.blend.update(0);
    EXPECT_EQ(f.blend.tangentsU, torusU);
    // Confirms that the torus did move on, so the match above is with the previous update and not
    // the current one.
    EXPECT_NE(f.torus.tangentsU, torusU);
}

namespace {

// A child that counts how often each hook runs.
struct CountingGrid : GridSurface {
    // Size 10 matches the blend it is added to; any other size would be left out and the counts
    // would stay at zero.
    CountingGrid() : GridSurface(ShapeOnly, 10) {}
    void computePositions(int) override { ++runs[0]; }
    void tangentStageA(int) override { ++runs[1]; }
    void tangentStageB(int) override { ++runs[2]; }
    // Indexed by hook: 0 for positions, 1 for tangent stage A, 2 for stage B. The overrides only
    // count and leave the arrays alone.
    int runs[3] = {};
};

}  // namespace

TEST(BlendGrid, EachPickedChildRunsEachHookOncePerUpdate) {
    struct Case {
        float value;
        int firstRuns, lastRuns;
    };
    // Between the children, and before the first (the second picked with weight 0), both
    // run; past the last only the last does, once, although it is picked twice there.
    for (const Case& c : {Case{0.25f, 1, 1}, Case{-1.0f, 1, 1}, Case{1.0f, 0, 1}, Case{2.0f, 0, 1}}) {
        // New grids for each case, so the counts start at zero and cover a single update.
        CountingGrid first, last;
        BlendGrid blend(ShapeOnly, 10);
        Envelope envelope;
        envelope.makeConstant(c.value);
        blend.setBlendEnvelope(envelope);
        blend.addChild(&first);
        blend.addChild(&last);
        blend.update(0);
        for (int hook = 0; hook < 3; ++hook) {
            EXPECT_EQ(first.runs[hook], c.firstRuns) << "value " << c.value << " hook " << hook;
            EXPECT_EQ(last.runs[hook], c.lastRuns) << "value " << c.value << " hook " << hook;
        }
    }
}

TEST(BlendGrid, OnlyChildrenOfItsOwnSizeAreAdded) {
    SphereGrid small(ShapeOnly, 4);
    SphereGrid same(ShapeOnly, 10);
    BlendGrid blend(ShapeOnly, 10);
    // A child of another size has arrays of another length, 25 vertices against 121 here, so the
    // two could not be mixed element by element.
    blend.addChild(&small);
    blend.addChild(nullptr);
    blend.addChild(&same);
    // Stops the test before children[0] is read if nothing was added.
    ASSERT_EQ(blend.children.size(), 1u);
    EXPECT_EQ(blend.children[0], &same);
}

TEST(BlendGrid, WithoutChildrenItKeepsItsArrays) {
    BlendGrid blend(ShapeOnly, 3);
    // With no child to pick, update must neither index an empty list nor write to the positions.
    blend.update(100);
    for (float x : blend.positions) ASSERT_EQ(x, 0.0f);
    // Two zero tangents have a zero cross product, which cannot be scaled to length 1, so a fixed
    // direction along z takes its place. The tolerance of 0 asks for exactly that value.
    expectVec(at(blend.normals, blend, 1, 1), {0, 0, 1}, 0.0f, "zero tangents give the default normal");
}
