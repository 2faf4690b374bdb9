// The metaball field and its polygoniser, checked through the meshes it makes: closed,
// consistently wound, facing outwards, the right size and shape, with normals down the
// field's gradient, for every ball shape and for many random arrangements.

#include "grid/metaballs.h"

#include "grid/marching_cubes_tables.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "tests/support/metaball_test_support.h"
#include "tests/support/scoped_override.h"
#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// At threshold 25 the surface of a lone sphere lies where 2·strength/r² = 25, so strength 1 gives
// r² = 0.08.
constexpr float sphereRadius = 0.28284271f;  // √(2/25): strength 1 at threshold 25

Envelope constant(float v) {
    Envelope e;
    e.makeConstant(v);
    return e;
}

// The field shapes from their geometric definitions, in double precision.
double expectedField(int type, double strength, double dx, double dy, double dz) {
    // Every shape is even in dx, dy and dz, so callers may pass ball minus point or point minus
    // ball; both occur below.
    const double r2 = dx * dx + dy * dy + dz * dz;
    switch (type) {
    case Sphere: return 2.0 * strength / r2;
    // Strength is ignored here and in the ring; only the sphere scales with it.
    case RoundedCube: return 0.1 / (dx * dx * dx * dx + dy * dy * dy * dy + dz * dz * dz * dz);
    case Ring: {
        // rho is the distance from the y axis, so the product below multiplies the squared
        // distances to the near and far crossings of a circle of radius R in the xz plane. At the
        // centre both are R², giving 0.1 / 0.35⁴, about 6.66: finite, where the other two shapes
        // divide by zero.
        const double rho = std::sqrt(dx * dx + dz * dz), R = 0.35;
        return 0.1 / (((rho - R) * (rho - R) + dy * dy) * ((rho + R) * (rho + R) + dy * dy));
    }
    default: return 0.0;
    }
}

// One ball of a type at a point, in the box ±half.
struct OneBall {
    int type;
    float threshold;
};

}  // namespace

TEST(Metaballs, OneSphereIsAClosedSphereFacingOutwards) {
    // With 16 points per axis the ball's centre falls midway between grid points; with 31 the
    // middle point, index 15, lands on the centre itself, where 2/r² has no finite value.
    for (int n : {16, 31}) {
        SCOPED_TRACE(n);
        Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, n);
        balls.addBall(still(0, 0, 0), Sphere, 1.0f);
        balls.setThreshold(constant(25.0f));
        balls.update(0.0f);
        ASSERT_GT(balls.triangleCount(), 50);
        EXPECT_EQ(openOrMiswoundEdges(balls), 0);
        EXPECT_EQ(pieces(balls), 1);

        // A vertex lies on a grid edge that the sphere crosses, so it is at most one step from the
        // true surface: 0.16 for n = 16, 0.08 for n = 31. This holds however the position along
        // the edge is interpolated.
        const float step = 2.4f / static_cast<float>(n - 1);
        for (int v = 0; v < balls.vertexCount(); ++v) {
            const Vec3 p = vertexOf(balls, v);
            const float r = vec3Length(p);
            ASSERT_NEAR(r, sphereRadius, step) << "vertex " << v;
            const float* normal = balls.normalData() + 3 * v;
            // For a unit normal this is the cosine of its angle to the radius; 0.999 allows about
            // 2.6 degrees.
            EXPECT_GT((normal[0] * p.x + normal[1] * p.y + normal[2] * p.z) / r, 0.999f) << "vertex " << v;
        }
        // Counter-clockwise seen from outside: the right-hand normal points away from the centre.
        const int* t = balls.triangleData();
        for (int i = 0; i < balls.triangleCount(); ++i) {
            const Vec3 a = vertexOf(balls, t[3 * i]), b = vertexOf(balls, t[3 * i + 1]), c = vertexOf(balls, t[3 * i + 2]);
            Vec3 ab, ac, normal;
            // The operand order of vec3Sub does not matter here: negating both edge vectors leaves
            // their cross product unchanged.
            vec3Sub(a, b, ab);
            vec3Sub(a, c, ac);
            vec3Cross(ab, ac, normal);
            const Vec3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
            EXPECT_GT(vec3Dot(normal, centroid), 0.0f) << "triangle " << i;
        }
    }
}

TEST(Metaballs, NoSurfaceAboveOrBelowEveryFieldValue) {
    // The field of one sphere is positive everywhere and below 2 / 0.0064 on this grid.
    for (float level : {1.0e6f, 0.0f, -3.0f}) {
        // At 1e6 no grid point is inside, so every cell has cube index 0; at 0 and −3 every point
        // is, so every cell has index 255. Neither index has a cut edge, so both extremes must
        // give an empty mesh.
        SCOPED_TRACE(level);
        Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 16);
        balls.addBall(still(0.1f, 0.2f, 0.3f), Sphere, 1.0f);
        balls.setThreshold(constant(level));
        balls.update(0.0f);
        EXPECT_EQ(balls.triangleCount(), 0);
        EXPECT_EQ(balls.vertexCount(), 0);
    }
}

TEST(Metaballs, TwoBallsApartAreTwoClosedPiecesThatMergeWithoutCracks) {
    Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 24);
    // The centres start about 1.6 apart, far beyond two radii of 0.28, and end about 0.24 apart,
    // less than one radius. Starting at x = ±0.8 also keeps the outer surfaces, near ±1.08, within
    // the box.
    balls.addBall(sliding({-0.8f, 0.05f, 0.0f}, {-0.1f, 0.05f, 0.0f}, 70), Sphere, 1.0f);
    balls.addBall(sliding({0.8f, -0.05f, 0.1f}, {0.1f, -0.05f, 0.1f}, 70), Sphere, 1.0f);
    balls.setThreshold(constant(25.0f));
    int previous = 2;
    for (int frame = 0; frame <= 70; frame += 2) {
        SCOPED_TRACE(frame);
        // One object is reused for all the frames, so anything left over from an earlier mesh
        // would show up as a bad edge or an extra piece.
        balls.update(static_cast<float>(frame));
        EXPECT_EQ(openOrMiswoundEdges(balls), 0);
        const int now = pieces(balls);
        // The balls only approach each other, so the count may fall but not rise. Starting
        // previous at 2 bounds the first frame too.
        EXPECT_LE(now, previous);
        previous = now;
        if (frame == 0) EXPECT_EQ(now, 2);
    }
    EXPECT_EQ(previous, 1);
}

TEST(Metaballs, ABallOfAnUnknownTypeChangesNothing) {
    auto build = [](bool withUnknown) {
        auto balls = std::make_unique<Metaballs>(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 16);
        balls->addBall(still(0.1f, 0, 0), Sphere, 1.0f);
        // Type 3 is none of the three shapes. Its strength of 5 and its place near the sphere mean
        // that any contribution would visibly shift the surface.
        if (withUnknown) balls->addBall(still(0.2f, 0.1f, 0), 3, 5.0f);
        balls->setThreshold(constant(25.0f));
        balls->update(0.0f);
        return balls;
    };
    const auto plain = build(false), mixed = build(true);
    // The counts must be asserted first, because the ranges below read the mixed mesh's buffers
    // using the plain mesh's lengths. The floats are then compared exactly: an ignored ball must
    // not disturb even the rounding.
    ASSERT_EQ(plain->vertexCount(), mixed->vertexCount());
    ASSERT_EQ(plain->triangleCount(), mixed->triangleCount());
    const auto floats = static_cast<std::size_t>(3 * plain->vertexCount());
    EXPECT_EQ(std::vector<float>(plain->vertexData(), plain->vertexData() + floats),
              std::vector<float>(mixed->vertexData(), mixed->vertexData() + floats));
    EXPECT_EQ(std::vector<float>(plain->normalData(), plain->normalData() + floats),
              std::vector<float>(mixed->normalData(), mixed->normalData() + floats));
    const auto indices = static_cast<std::size_t>(3 * plain->triangleCount());
    EXPECT_EQ(std::vector<int>(plain->triangleData(), plain->triangleData() + indices),
              std::vector<int>(mixed->triangleData(), mixed->triangleData() + indices));
}

TEST(Metaballs, TheFieldHasTheThreeShapesAndAThousandAtACentre) {
    // Grid 5 over ±1 puts points exactly at −1, −0.5, 0, 0.5, 1; the ball sits on (0, 0, 0).
    for (int type : {Sphere, RoundedCube, Ring}) {
        SCOPED_TRACE(type);
        Metaballs balls(-1, 1, -1, 1, -1, 1, 5);
        balls.addBall(still(0, 0, 0), type, 1.5f);
        balls.update(0.0f);
        // The sphere and the cube would divide by zero here and give exactly 1000, not scaled by
        // the strength of 1.5. The ring's centre is an ordinary point with a value near 6.66, also
        // free of the strength.
        EXPECT_EQ(balls.fieldAt(2, 2, 2), type == Ring ? 0.1f / 0.015006004f : 1000.0f);
    }
    // Off the grid, every point compared with the shape's definition.
    for (int type : {Sphere, RoundedCube, Ring}) {
        SCOPED_TRACE(type);
        Metaballs balls(-1, 1, -1, 1, -1, 1, 5);
        // The nearest grid point, (0, 0, −0.5), is 0.3 away, where the sphere's field is 3 / 0.09,
        // about 33. No point comes near the value of 1000 used at a centre.
        balls.addBall(still(0.1f, 0.2f, -0.3f), type, 1.5f);
        balls.update(0.0f);
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i) {
                    const double expected = expectedField(type, 1.5, 0.1 - (-1 + 0.5 * i), 0.2 - (-1 + 0.5 * j),
                                                          -0.3 - (-1 + 0.5 * k));
                    // The tolerance is relative, so weak values far from the ball are checked as
                    // strictly as strong ones close to it.
                    EXPECT_NEAR(balls.fieldAt(i, j, k), expected, 1e-3 * expected) << i << " " << j << " " << k;
                }
    }
}

TEST(Metaballs, NormalsPointDownTheFieldGradient) {
    // The ring's level must exceed its centre value of about 6.66 for the hole to stay open. At 10
    // the tube spans rho from 0.15 to about 0.47, several grid steps of 0.075.
    const OneBall cases[] = {{Sphere, 25.0f}, {RoundedCube, 25.0f}, {Ring, 10.0f}};
    for (const OneBall& c : cases) {
        SCOPED_TRACE(c.type);
        Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 33);
        const Vec3 centre{0.05f, -0.1f, 0.15f};
        balls.addBall(still(centre.x, centre.y, centre.z), c.type, 1.0f);
        balls.setThreshold(constant(c.threshold));
        balls.update(0.0f);
        ASSERT_GT(balls.vertexCount(), 20);
        EXPECT_EQ(openOrMiswoundEdges(balls), 0);
        for (int v = 0; v < balls.vertexCount(); ++v) {
            const Vec3 p = vertexOf(balls, v);
            // The gradient is taken by central differences of expectedField, independently of the
            // mesh's own normals. It needs double precision: with h = 1e-5, float rounding would
            // swamp the difference.
            const double d[3] = {p.x - centre.x, p.y - centre.y, p.z - centre.z}, h = 1e-5;
            double gradient[3], length = 0;
            for (int a = 0; a < 3; ++a) {
                double plus[3] = {d[0], d[1], d[2]}, minus[3] = {d[0], d[1], d[2]};
                plus[a] += h;
                minus[a] -= h;
                gradient[a] = (expectedField(c.type, 1, plus[0], plus[1], plus[2]) -
                               expectedField(c.type, 1, minus[0], minus[1], minus[2])) / (2 * h);
                // Holds the squared length until the square root is taken below.
                length += gradient[a] * gradient[a];
            }
            const float* n = balls.normalData() + 3 * v;
            // The field falls away from the ball, so an outward normal runs against the gradient;
            // hence the minus sign. Only the gradient is normalised here, so the result is a
            // cosine only if the mesh's normals have unit length.
            const double along = -(n[0] * gradient[0] + n[1] * gradient[1] + n[2] * gradient[2]) / std::sqrt(length);
            EXPECT_GT(along, 0.999) << "vertex " << v;
        }
    }
}

TEST(Metaballs, ClosedOverRandomArrangementsOfEveryShape) {
    // Each seed: two to five balls of any shape near the middle of a ±1.5 box, at a level
    // that keeps the surface off the box's sides. A wrong table row shows only for the cube
    // configurations that need it, so the seeds together must meet many of them.
    std::set<int> configurations;
    int ambiguousFaces = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-0.5f, 0.5f), strength(0.5f, 1.5f), level(16.0f, 30.0f);
        const int grids[] = {12, 17, 24};
        // Seed 1 takes 17 points, seed 2 takes 24, seed 3 takes 12, and so on, so that the cells
        // cut the shapes at different scales.
        const int n = grids[seed % 3];
        Metaballs balls(-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f, n);
        const int count = 2 + static_cast<int>(random() % 4);
        for (int b = 0; b < count; ++b) {
            const float x = position(random), y = position(random), z = position(random);
            balls.addBall(still(x, y, z), static_cast<int>(random() % 3), strength(random));
        }
        const float threshold = level(random);
        balls.setThreshold(constant(threshold));
        balls.update(0.0f);
        // This comes before the closure check because a surface cut off by the box would have open
        // edges even with a correct table.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    if (i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1)
                        ASSERT_LT(balls.fieldAt(i, j, k), threshold) << "the surface would reach the box";
        EXPECT_GT(balls.triangleCount(), 0);
        EXPECT_EQ(openOrMiswoundEdges(balls), 0);

        for (int k = 0; k + 1 < n; ++k)
            for (int j = 0; j + 1 < n; ++j)
                for (int i = 0; i + 1 < n; ++i) {
                    // Rebuilds the cell's cube index from the field: bit c is set when corner c is
                    // strictly above the threshold. With only corners 0 and 2 above, the index is
                    // 1 + 4 = 5, which is also one of the two ambiguous patterns below.
                    int cube = 0;
                    for (int c = 0; c < 8; ++c) {
                        const auto* o = marchingCubesCorners[c];
                        if (balls.fieldAt(i + o[0], j + o[1], k + o[2]) > threshold) cube |= 1 << c;
                    }
                    configurations.insert(cube);
                    // Faces y = j: corners 0..3 in order round the face; inside on one diagonal only.
                    const int bottom = cube & 15;
                    if (bottom == 5 || bottom == 10) ++ambiguousFaces;
                }
    }
    // These two checks guard the test's own reach: if changed ranges or grids met fewer
    // configurations, it would fail here instead of quietly proving less.
    EXPECT_GT(configurations.size(), 120u);
    EXPECT_GT(ambiguousFaces, 20);
}

TEST(Metaballs, ACheckerboardOfInsidePointsIsClosedWhereEveryFaceIsAmbiguous) {
    // Weak balls on every other grid point of a block in the middle of the grid, at a level
    // only their own points exceed: every face in the block has inside corners on one
    // diagonal only, and every cube there holds four corners no two of which share an edge.
    // The table cuts each inside point off on its own, from all eight cells round it.
    const int n = 12;
    Metaballs balls(-1.1f, 1.1f, -1.1f, 1.1f, -1.1f, 1.1f, n);
    // The step is 0.2, so the block from index 3 to 7 runs from −0.5 to 0.3, well clear of the
    // box. Of its 125 points, 62 have an even index sum and get a ball.
    const float step = 2.2f / static_cast<float>(n - 1);
    int count = 0;
    for (int k = 3; k <= 7; ++k)
        for (int j = 3; j <= 7; ++j)
            for (int i = 3; i <= 7; ++i)
                if ((i + j + k) % 2 == 0) {
                    balls.addBall(still(-1.1f + i * step, -1.1f + j * step, -1.1f + k * step), Sphere, 0.1f);
                    ++count;
                }
    // A ball of strength 0.1 gives 0.2 / r², which is 5 one step away. Even 62 balls all that
    // close would reach only 310, so no point without a ball can pass 500. A ball alone passes it
    // within 0.02 of its centre, which leaves ample room for rounding in the positions.
    const float threshold = 500.0f;
    balls.setThreshold(constant(threshold));
    balls.update(0.0f);

    auto in = [&](int i, int j, int k) { return balls.fieldAt(i, j, k) > threshold; };
    int inside = 0, ambiguous = 0;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const bool ballPoint = i >= 3 && i <= 7 && j >= 3 && j <= 7 && k >= 3 && k <= 7 && (i + j + k) % 2 == 0;
                ASSERT_EQ(in(i, j, k), ballPoint) << i << " " << j << " " << k;
                inside += ballPoint;
                // A face across z = k with inside corners on one diagonal only.
                if (i + 1 < n && j + 1 < n && in(i, j, k) == in(i + 1, j + 1, k) &&
                    in(i + 1, j, k) == in(i, j + 1, k) && in(i, j, k) != in(i + 1, j, k))
                    ++ambiguous;
            }
    ASSERT_EQ(inside, count);
    // The block has five layers of 4 × 4 such faces, 80 in all.
    EXPECT_GT(ambiguous, 40);
    EXPECT_EQ(openOrMiswoundEdges(balls), 0);
    EXPECT_EQ(pieces(balls), count);
    // Each inside point is wrapped in an octahedron: one triangle from each of the eight cells
    // round it, and one vertex on each of its six grid edges. The vertex count holds only if
    // neighbouring cells share vertices instead of duplicating them.
    EXPECT_EQ(balls.triangleCount(), 8 * count);
    EXPECT_EQ(balls.vertexCount(), 6 * count);
}

TEST(Metaballs, BuffersGrowInTheirStepsAndAreNeverShrunk) {
    const int n = 20;
    Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, n);
    // Two balls at frame 0, gone past the box's side at frame 10, back at frame 20.
    Motion out;
    out.reserveKeys(3);
    const float near[motionChannelCount] = {0.2f, 0, 0, 0, 0, 0, 1, 1, 1};
    const float far[motionChannelCount] = {9, 0, 0, 0, 0, 0, 1, 1, 1};
    out.addKey(near, 0, 0, 0, 1, 0);
    out.addKey(far, 0, 0, 0, 1, 10);
    out.addKey(near, 0, 0, 0, 1, 20);
    balls.addBall(out, Sphere, 1.0f);
    Motion other = out;
    // Only the first and last keys move to −0.3; the middle one stays at 9, so both balls are out
    // of reach at frame 10.
    other.keys[0].values[0] = other.keys[2].values[0] = -0.3f;
    balls.addBall(other, Sphere, 1.5f);
    balls.setThreshold(constant(20.0f));

    balls.update(0.0f);
    const int vertices = balls.vertexCount(), triangles = balls.triangleCount();
    const int vertexCapacity = balls.vertexCapacity(), triangleCapacity = balls.triangleCapacity();
    // The capacity must be the smallest multiple of n·n = 400 that holds the vertices: 500
    // vertices would need 800.
    EXPECT_EQ(vertexCapacity % (n * n), 0);
    EXPECT_GT(vertices, vertexCapacity - n * n);
    EXPECT_LE(vertices, vertexCapacity);
    // This capacity counts indices, not triangles, hence the factor of 3 below. It grows by 3000,
    // so 1100 triangles, or 3300 indices, would need 6000.
    EXPECT_EQ(triangleCapacity % 3000, 0);
    EXPECT_GT(3 * triangles, triangleCapacity - 3000);
    EXPECT_LE(3 * triangles, triangleCapacity);
    // A copy, because later updates write to the mesh's own buffer.
    const std::vector<float> first(balls.vertexData(), balls.vertexData() + 3 * vertices);

    balls.update(10.0f);
    EXPECT_EQ(balls.triangleCount(), 0);
    EXPECT_EQ(balls.vertexCapacity(), vertexCapacity);
    EXPECT_EQ(balls.triangleCapacity(), triangleCapacity);

    // The keys at frames 0 and 20 hold the same values, so the mesh must return exactly, without
    // the buffers having grown again.
    balls.update(20.0f);
    EXPECT_EQ(balls.triangleCount(), triangles);
    EXPECT_EQ(std::vector<float>(balls.vertexData(), balls.vertexData() + 3 * vertices), first);
    EXPECT_EQ(balls.vertexCapacity(), vertexCapacity);
}

TEST(Metaballs, AnUnreadableMotionFileLeavesTheBallWhereAPathWithoutKeysLeavesIt) {
    fixtures::TestArchive files;
    // A header followed by a negative count and bytes that are not numbers, so a reader that
    // trusts the count or expects numbers would go astray.
    files.write("garbage.mot", "LWMO\n-7\n\x01\xff 12 nine");
    Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 16);
    balls.addBall("missing.mot", Sphere, 1.0f);
    // Type 3 adds nothing to the field, so the mesh depends on the missing file's ball alone; this
    // one only has to load without harm and still be counted.
    balls.addBall("garbage.mot", 3, 1.0f);
    ASSERT_EQ(balls.ballMotions.size(), 2u);
    EXPECT_EQ(balls.ballMotions[0].numkeys, 0);
    balls.setThreshold(constant(25.0f));
    balls.update(0.0f);
    // The missing path leaves its ball at the origin: the one-sphere mesh.
    EXPECT_EQ(openOrMiswoundEdges(balls), 0);
    // The tolerance is one grid step, 2.4 / 15.
    for (int v = 0; v < balls.vertexCount(); ++v) ASSERT_NEAR(vec3Length(vertexOf(balls, v)), sphereRadius, 0.16f);
}

namespace {

struct DrawLog {
    std::vector<std::string> calls;
    // Starts at −1 so that a draw that never happened differs from one with zero elements.
    GLsizei elementCount = -1;
    const void* indices = nullptr;
};
// The recorder's lambdas capture nothing and reach the log through this pointer, so it must be set
// before any recorded call is made.
DrawLog* drawLog = nullptr;

GlDispatch drawRecorder() {
    // Entries not assigned below stay value-initialised, so a further GL call added to the draw
    // path needs an entry here as well.
    GlDispatch d{};
    d.normalPointer = [](GLenum, GLsizei, const void*) { drawLog->calls.push_back("normals"); };
    d.vertexPointer = [](GLint, GLenum, GLsizei, const void*) { drawLog->calls.push_back("vertices"); };
    d.lockArrays = [](GLint first, GLsizei count) {
        drawLog->calls.push_back("lock " + std::to_string(first) + " " + std::to_string(count));
    };
    d.unlockArrays = [] { drawLog->calls.push_back("unlock"); };
    d.drawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        // Any other primitive or index type is logged under a name that no expected list contains.
        drawLog->calls.push_back(mode == GL_TRIANGLES && type == GL_UNSIGNED_INT ? "triangles" : "other");
        drawLog->elementCount = count;
        drawLog->indices = indices;
    };
    return d;
}

}  // namespace

TEST(Metaballs, DrawsOneIndexedCallLockedWhereTheDriverOffersIt) {
    // Puts the capabilities back when the test ends, since the loop changes them.
    const ScopedOverride caps(glCaps);
    struct Case {
        int compiled;
        float level;  // 1e6: an empty mesh
        std::vector<std::string> calls;
    };
    Metaballs balls(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 16);
    balls.addBall(still(0, 0, 0), Sphere, 1.0f);
    const std::string lock = "lock 0 ";
    // The third case offers the extension but has an empty mesh: the arrays are not locked, yet
    // the draw call is still made, with zero elements.
    for (const Case& c : {Case{1, 25.0f, {"normals", "vertices", "lock", "triangles", "unlock"}},
                          Case{0, 25.0f, {"normals", "vertices", "triangles"}},
                          Case{1, 1.0e6f, {"normals", "vertices", "triangles"}}}) {
        SCOPED_TRACE(c.compiled);
        balls.setThreshold(constant(c.level));
        balls.update(0.0f);
        glCaps.EXT_compiled_vertex_array = c.compiled;
        DrawLog log;
        drawLog = &log;
        {
            // The inner block ends the override before drawLog is cleared, so the recorder is
            // never installed without a log to write to.
            ScopedGlDispatch recording(drawRecorder());
            balls.draw();
        }
        drawLog = nullptr;
        std::vector<std::string> expected = c.calls;
        // The vertex count is known only after the update, so the bare "lock" is completed here;
        // the lock must cover all the vertices from 0.
        for (auto& call : expected)
            if (call == "lock") call = lock + std::to_string(balls.vertexCount());
        EXPECT_EQ(log.calls, expected);
        EXPECT_EQ(log.elementCount, 3 * balls.triangleCount());
        if (balls.triangleCount()) EXPECT_EQ(log.indices, balls.triangleData());
    }
}
