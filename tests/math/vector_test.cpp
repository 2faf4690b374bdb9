/*
 * Checks the Vec3 functions on inputs small enough to work out by hand, comparing each component
 * with googletest's tolerance of four units in the last place.
 */
#include "math/vector.h"

#include <gtest/gtest.h>

namespace {

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vector, SubtractionGoesFromFirstToSecond) {
    Vec3 out;
    // The result is second minus first: 4-1, 6-2 and 8-3 give 3, 4, 5.
    vec3Sub({1, 2, 3}, {4, 6, 8}, out);
    expectVec(out, 3, 4, 5);
    vec3Add({1, 2, 3}, {4, 6, 8}, out);
    expectVec(out, 5, 8, 11);
}

TEST(Vector, CrossFollowsTheRightHandRule) {
    Vec3 out;
    vec3Cross({1, 0, 0}, {0, 1, 0}, out);
    expectVec(out, 0, 0, 1);
    vec3Cross({2, 3, 4}, {5, 6, 7}, out);
    // Works out to -3, 6, -3. Here every product is non-zero, so a swapped index or sign shows,
    // which unit axes could hide.
    expectVec(out, 3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5);
    // Writing into an operand still uses the operand's old components.
    Vec3 a{0, 1, 0};
    vec3Cross(a, {0, 0, 1}, a);
    expectVec(a, 1, 0, 0);
}

TEST(Vector, DotLengthScaleCopy) {
    EXPECT_FLOAT_EQ(vec3Dot({1, 2, 3}, {4, -5, 6}), 4 - 10 + 18);
    EXPECT_FLOAT_EQ(vec3Length({3, 4, 12}), 13);
    Vec3 v{1, -2, 3};
    vec3Scale(v, -2);
    expectVec(v, -2, 4, -6);
    Vec3 copy;
    vec3Copy(v, copy);
    expectVec(copy, -2, 4, -6);
}

TEST(Vector, NormalizeGivesUnitLengthAndMapsZeroToZAxis) {
    Vec3 v{3, 0, 4};
    vec3Normalize(v);
    expectVec(v, 0.6f, 0, 0.8f);
    Vec3 zero{0, 0, 0};
    vec3Normalize(zero);
    expectVec(zero, 0, 0, 1);
    Vec3 tiny{1e-20f, 0, 0};  // its squared length underflows in float but not in double
    vec3Normalize(tiny);
    expectVec(tiny, 1, 0, 0);
}

}  // namespace
