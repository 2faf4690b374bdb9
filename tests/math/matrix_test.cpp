/*
 * Checks the matrix functions in two ways. The plain tests use values worked out by hand and
 * identities such as a matrix times its inverse, and need no GL context. The MatrixOnContext tests
 * run the same operation through GL's modelview matrix, read it back and compare element by
 * element; they are skipped when no context can be made. Expected matrices are written row by row
 * and converted to the column-major storage by one helper.
 */
#include "math/matrix.h"

#include "tests/support/gl_context.h"

#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Takes 16 values in reading order. Value 6 goes to row 1, column 2, which is element 9 in
// column-major storage.
Mat4 fromRows(std::initializer_list<float> rowMajor) {
    Mat4 m;
    int k = 0;
    for (float v : rowMajor) {
        m.at(k / 4, k % 4) = v;
        ++k;
    }
    return m;
}

void expectNear(const Mat4& a, const Mat4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// GL returns the matrix in column-major order, as Mat4 stores it, so no transposing is needed. A
// context must be current.
Mat4 loadedMatrix() {
    Mat4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

TEST(Matrix, LayoutIsColumnMajorWithTranslationInTwelveToFourteen) {
    Mat4 t;
    mat4Translation({1, 2, 3}, t);
    // Element index is 4 × column + row, so the translation column 3 starts at 12.
    EXPECT_EQ(t[12], 1);
    EXPECT_EQ(t[13], 2);
    EXPECT_EQ(t[14], 3);
    EXPECT_EQ(t[15], 1);
    Vec3 p;
    mat4TransformPoint(t, {10, 20, 30}, p);
    EXPECT_FLOAT_EQ(p.x, 11);
    EXPECT_FLOAT_EQ(p.y, 22);
    EXPECT_FLOAT_EQ(p.z, 33);
}

TEST(Matrix, RotationZQuarterTurnMapsXToY) {
    Mat4 r;
    mat4RotationZ(pi / 2, r);
    Vec3 p;
    mat4TransformPoint(r, {1, 0, 0}, p);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
}

TEST(Matrix, MultiplyAppliesRightOperandFirst) {
    Mat4 t, r, tr;
    mat4Translation({5, 0, 0}, t);
    mat4RotationZ(pi / 2, r);
    // The order matters: with the operands swapped the point would be moved to (6, 0, 0) first and
    // end at (0, 6, 0).
    mat4Multiply(t, r, tr);
    Vec3 p;
    mat4TransformPoint(tr, {1, 0, 0}, p);  // rotated to (0, 1, 0), then moved
    EXPECT_NEAR(p.x, 5, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    Vec4 v;
    mat4TransformVec4(tr, {1, 0, 0, 0}, v);  // a direction ignores the translation
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    EXPECT_EQ(v.w, 0);
}

TEST(Matrix, ScaleIsDiagonal) {
    Mat4 s;
    mat4Scale(2, 3, 4, s);
    expectNear(s, fromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), 0);
}

TEST(Matrix, InvertRigidTransformGivesItsInverse) {
    Mat4 r, t, m, inverse, product, identity;
    mat4RotationY(0.7f, r);
    mat4Translation({1, -2, 3}, t);
    // The product rotates and then moves, so its inverse has to undo the move first; simply
    // negating the translation column would be wrong.
    mat4Multiply(t, r, m);
    ASSERT_EQ(mat4Invert(m, inverse), 1);
    mat4Multiply(m, inverse, product);
    mat4Identity(identity);
    expectNear(product, identity, 1e-6f);
    Vec3 p;
    mat4TransformPoint(inverse, {1, -2, 3}, p);  // the translated origin goes back home
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
}

TEST(Matrix, InvertPivotsAroundZerosOnTheDiagonal) {
    // Elimination without row exchanges would divide by zero in the first three. In the third,
    // taking twice row 0 from row 1 leaves (0, 0, 1, 0), so the zero appears only during the work.
    const Mat4 cases[] = {
        fromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),  // zero at (0,0) only
        fromRows({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}),  // anti-diagonal
        fromRows({1, 2, 0, 0, 2, 4, 1, 0, 0, 0, 0, 3, 5, 0, 2, 1}),  // zero pivot after the first step
        fromRows({2, -1, 0, 3, 1, 4, -2, 0, 0, 5, 1, -1, 3, 0, 2, 2}),
    };
    for (const Mat4& m : cases) {
        Mat4 inverse, product, identity;
        ASSERT_EQ(mat4Invert(m, inverse), 1);
        mat4Multiply(m, inverse, product);
        mat4Identity(identity);
        expectNear(product, identity, 1e-5f);
    }
}

TEST(Matrix, InvertOfSingularMatrixFailsAndLeavesOutputAlone) {
    // In the second, row 2 is the sum of rows 0 and 1. In the third, row 3 is twice row 2, so the
    // failure shows at the last pivot, after most of the work is done.
    const Mat4 cases[] = {
        fromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}),  // row 1 = 2 x row 0
        fromRows({1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}),  // column 2 all zero
        fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 2}),  // last pivot zero
        Mat4{},
    };
    for (const Mat4& m : cases) {
        Mat4 out;
        // Sixteen different values, 42 to 57, reveal a partly written result as well as exchanged
        // elements.
        for (int i = 0; i < 16; ++i) out[i] = 42.0f + i;
        const Mat4 before = out;
        EXPECT_EQ(mat4Invert(m, out), 0);
        expectNear(out, before, 0);
    }
}

TEST(Matrix, LookAtDownTheNegativeZAxisIsATranslation) {
    Mat4 view, expected;
    // The camera's axes already match the world's, so no rotation remains and the result must be
    // exact.
    mat4LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0, view);
    mat4Translation({0, 0, -5}, expected);
    expectNear(view, expected, 0);
}

TEST(Matrix, LookAtPutsTheEyeAtTheOriginAndTheCentreAhead) {
    Mat4 view;
    mat4LookAt(3, 4, 5, -1, 2, 0, 0, 2, 0.5, view);  // an unnormalised, tilted up vector
    Vec3 eye, centre;
    mat4TransformPoint(view, {3, 4, 5}, eye);
    mat4TransformPoint(view, {-1, 2, 0}, centre);
    EXPECT_NEAR(eye.x, 0, 1e-5);
    EXPECT_NEAR(eye.y, 0, 1e-5);
    EXPECT_NEAR(eye.z, 0, 1e-5);
    EXPECT_NEAR(centre.x, 0, 1e-5);
    EXPECT_NEAR(centre.y, 0, 1e-5);
    // The centre lies (−4, −2, −5) from the eye, a distance of √45 ≈ 6.71. It is negative because
    // the view looks down −z.
    EXPECT_NEAR(centre.z, -std::sqrt(16.0f + 4 + 25), 1e-5);
    Mat4 inverse;  // a rigid transform: its rotation part is orthonormal
    ASSERT_EQ(mat4Invert(view, inverse), 1);
    // The inverse of an orthonormal matrix is its transpose, hence the swapped indices.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(inverse.at(i, j), view.at(j, i), 1e-6);
}

// The driver is the reference for the GL conventions: the same products glRotatef,
// glFrustum and glMultMatrixf leave on a real context.
class MatrixOnContext : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so the context exists before SetUp runs and no
    // matrix state comes from an earlier test.
    TestGlContext context{32, 32};
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies may call GL without
        // checking.
        if (!context.ok()) GTEST_SKIP() << "no GL context";
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

TEST_F(MatrixOnContext, RotationsMatchGlRotate) {
    struct Case {
        void (*build)(float, Mat4&);
        float x, y, z;
    };
    const Case cases[] = {{mat4RotationX, 1, 0, 0}, {mat4RotationY, 0, 1, 0}, {mat4RotationZ, 0, 0, 1}};
    for (const Case& c : cases)
        for (float degrees : {30.0f, -75.0f, 200.0f}) {
            // glRotatef multiplies onto the current matrix, so the previous angle has to be
            // cleared first.
            glLoadIdentity();
            glRotatef(degrees, c.x, c.y, c.z);
            Mat4 ours;
            c.build(degrees * pi / 180, ours);
            expectNear(ours, loadedMatrix(), 1e-6f);
        }
}

TEST_F(MatrixOnContext, MultiplyMatchesGlMultMatrix) {
    Mat4 a, b, rotation, ours;
    mat4RotationX(0.4f, rotation);
    mat4Translation({1, 2, 3}, a);
    Mat4 scaled;
    mat4Scale(2, 0.5f, 3, scaled);
    mat4Multiply(rotation, scaled, b);
    // Element 3 is row 3, column 0, which is zero in products of rotations, scales and
    // translations.
    b[3] = 0.25f;  // a projective entry exercises the fourth row
    mat4Multiply(a, b, ours);
    glLoadMatrixf(a.m);
    glMultMatrixf(b.m);
    expectNear(ours, loadedMatrix(), 1e-6f);
}

TEST_F(MatrixOnContext, FrustumMatchesGlFrustum) {
    // The last case is off centre, which fills the third column's x and y entries. The third
    // widens float values, which differ slightly from the double literals above.
    const double cases[][6] = {
        {-0.133, 0.133, -0.1, 0.1, 0.1, 2},
        {-0.125, 0.125, -0.1, 0.1, 0.1, 40.0},
        {double(-0.133f), double(0.133f), double(-0.1f), double(0.1f), double(0.1f), 60.0},
        {-1, 3, -2, 0.5, 1, 1000},
    };
    for (const auto& c : cases) {
        glLoadIdentity();
        glFrustum(c[0], c[1], c[2], c[3], c[4], c[5]);
        Mat4 ours;
        mat4Frustum(c[0], c[1], c[2], c[3], c[4], c[5], ours);
        const Mat4 driver = loadedMatrix();
        // The comparison is exact, so mat4Frustum must round as the driver does; even reordering
        // its arithmetic can break this.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(ours[i], driver[i]) << "element " << i << " of frustum " << c[0];
    }
}

}  // namespace
