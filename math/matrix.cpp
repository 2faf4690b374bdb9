/*
 * Builds, combines, applies and inverts 4 x 4 matrices. The builders overwrite their whole output,
 * with translations and rotations starting from mat4Identity and the three axis rotations sharing
 * planeRotation. mat4Multiply chains the results, and the transform functions apply them to points
 * or vectors. mat4Invert works on its own double-precision copy with row swaps, using swapIfLarger
 * and eliminate for the forward pass.
 */
#include "math/matrix.h"

#include <cmath>
#include <utility>

void mat4Identity(Mat4& out) {
    out = Mat4{};
    // Under the 4 * column + row layout these four indices are the diagonal.
    out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
}

void mat4Translation(const Vec3& t, Mat4& out) {
    mat4Identity(out);
    out.m[12] = t.x;
    out.m[13] = t.y;
    out.m[14] = t.z;
}

void mat4Scale(float sx, float sy, float sz, Mat4& out) {
    out = Mat4{};
    out.m[0] = sx;
    out.m[5] = sy;
    out.m[10] = sz;
    out.m[15] = 1.0f;
}

namespace {

// A rotation in the plane of axes p and q: p' = p cos a - q sin a, q' = p sin a + q cos a.
void planeRotation(int p, int q, float angle, Mat4& out) {
    const float c = static_cast<float>(std::cos(double(angle)));
    const float s = static_cast<float>(std::sin(double(angle)));
    mat4Identity(out);
    out.at(p, p) = c;
    out.at(p, q) = -s;
    out.at(q, p) = s;
    out.at(q, q) = c;
}

}  // namespace

void mat4RotationX(float angle, Mat4& out) { planeRotation(1, 2, angle, out); }
// The axes are given as z, x and not x, z to keep the rotation right-handed: a quarter turn takes
// +z to +x. Swapping them would reverse the direction.
void mat4RotationY(float angle, Mat4& out) { planeRotation(2, 0, angle, out); }
void mat4RotationZ(float angle, Mat4& out) { planeRotation(0, 1, angle, out); }

void mat4Frustum(double left, double right, double bottom, double top, double zNear, double zFar, Mat4& out) {
    // The driver narrows the six planes to float and forms every quotient in float; doing the
    // same keeps this matrix bit-identical to the one glFrustum loads.
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    const float b = static_cast<float>(bottom), t = static_cast<float>(top);
    const float n = static_cast<float>(zNear), f = static_cast<float>(zFar);
    out = Mat4{};
    out.at(0, 0) = (2.0f * n) / (r - l);
    out.at(1, 1) = (2.0f * n) / (t - b);
    out.at(0, 2) = (r + l) / (r - l);
    out.at(1, 2) = (t + b) / (t - b);
    // Needs distinct near and far planes. With n = 1 and f = 3 this entry is -2 and the one in the
    // last column is -3, so z = -1 maps to depth -1 and z = -3 to (6 - 3) / 3 = 1, after the
    // division by w = -z.
    out.at(2, 2) = -(f + n) / (f - n);
    out.at(3, 2) = -1.0f;
    out.at(2, 3) = -(2.0f * f * n) / (f - n);
}

void mat4LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ, double upX,
                double upY, double upZ, Mat4& out) {
    struct D3 {
        double x, y, z;
    };
    auto cross = [](const D3& a, const D3& b) {
        return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto normalize = [](D3& v) {
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length != 0.0) v = D3{v.x / length, v.y / length, v.z / length};
    };
    auto dot = [](const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };

    const D3 eye{eyeX, eyeY, eyeZ};
    // z points from the centre back to the eye, so the camera looks down its negative z axis.
    D3 z{eyeX - centreX, eyeY - centreY, eyeZ - centreZ};
    normalize(z);
    // The up vector must not be parallel to the viewing direction. If it is, this product is zero,
    // normalize leaves it so, and the matrix gets two zero rows.
    D3 x = cross(D3{upX, upY, upZ}, z);
    D3 y = cross(z, x);  // from the unnormalised x: only its direction matters
    normalize(x);
    normalize(y);

    const D3 rows[3] = {x, y, z};
    out = Mat4{};
    for (int r = 0; r < 3; ++r) {
        out.at(r, 0) = static_cast<float>(rows[r].x);
        out.at(r, 1) = static_cast<float>(rows[r].y);
        out.at(r, 2) = static_cast<float>(rows[r].z);
        // Moves the eye to the origin. For an eye at (0, 0, 5) looking at the origin with y up,
        // the last column becomes (0, 0, -5).
        out.at(r, 3) = static_cast<float>(-dot(rows[r], eye));
    }
    out.at(3, 3) = 1.0f;
}

void mat4Multiply(const Mat4& a, const Mat4& b, Mat4& out) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a.m[4 * k + i]) * b.m[4 * j + k];
            // Stored at once while later elements still read a and b, which is why out must be a
            // separate matrix.
            out.m[4 * j + i] = static_cast<float>(sum);
        }
}

void mat4TransformPoint(const Mat4& m, const Vec3& p, Vec3& out) {
    out.x = static_cast<float>(double(m.m[0]) * p.x + double(m.m[4]) * p.y + double(m.m[8]) * p.z + m.m[12]);
    out.y = static_cast<float>(double(m.m[1]) * p.x + double(m.m[5]) * p.y + double(m.m[9]) * p.z + m.m[13]);
    out.z = static_cast<float>(double(m.m[2]) * p.x + double(m.m[6]) * p.y + double(m.m[10]) * p.z + m.m[14]);
}

void mat4TransformVec4(const Mat4& m, const Vec4& v, Vec4& out) {
    const float* e = m.m;
    out.x = static_cast<float>(double(e[0]) * v.x + double(e[4]) * v.y + double(e[8]) * v.z + double(e[12]) * v.w);
    out.y = static_cast<float>(double(e[1]) * v.x + double(e[5]) * v.y + double(e[9]) * v.z + double(e[13]) * v.w);
    out.z = static_cast<float>(double(e[2]) * v.x + double(e[6]) * v.y + double(e[10]) * v.z + double(e[14]) * v.w);
    out.w = static_cast<float>(double(e[3]) * v.x + double(e[7]) * v.y + double(e[11]) * v.z + double(e[15]) * v.w);
}

namespace {

using Row = double[8];

// Exchanges the row pointers, not the numbers. Equal magnitudes stay in place.
void swapIfLarger(Row* rows[4], int upper, int lower, int column) {
    if (std::fabs(rows[lower][0][column]) > std::fabs(rows[upper][0][column])) std::swap(rows[upper], rows[lower]);
}

// Subtracts (target[column] / pivot) x source from target: the matrix part from column + 1
// on, the identity part only where the source entry is non-zero.
void eliminate(const Row& source, Row& target, int column) {
    // The caller must have checked that the pivot is non-zero. The target's own entry in this
    // column is not cleared, because nothing reads it afterwards.
    const double factor = target[column] / source[column];
    for (int c = column + 1; c < 4; ++c) target[c] -= factor * source[c];
    for (int c = 4; c < 8; ++c)
        if (source[c] != 0.0) target[c] -= factor * source[c];
}

}  // namespace

int mat4Invert(const Mat4& m, Mat4& out) {
    double storage[4][8];
    Row* r[4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            storage[i][j] = m.at(i, j);
            storage[i][4 + j] = i == j ? 1.0 : 0.0;
        }
        r[i] = &storage[i];
    }
    auto row = [&](int i) -> Row& { return *r[i]; };

    // Comparing from the bottom up carries the largest first-column entry to row 0: magnitudes 1,
    // 3, 2, 4 become 4, 1, 3, 2. Dividing by the largest candidate limits rounding error.
    swapIfLarger(r, 2, 3, 0);
    swapIfLarger(r, 1, 2, 0);
    swapIfLarger(r, 0, 1, 0);
    // Only an exact zero counts as singular, so a nearly singular matrix still yields a result.
    if (row(0)[0] == 0.0) return 0;
    for (int k = 1; k < 4; ++k) eliminate(row(0), row(k), 0);

    swapIfLarger(r, 2, 3, 1);
    swapIfLarger(r, 1, 2, 1);
    if (row(1)[1] == 0.0) return 0;
    for (int k = 2; k < 4; ++k) eliminate(row(1), row(k), 1);

    swapIfLarger(r, 2, 3, 2);
    if (row(2)[2] == 0.0) return 0;
    eliminate(row(2), row(3), 2);

    if (row(3)[3] == 0.0) return 0;

    // Back substitution, one inverse column at a time. The rows must be solved from the last to
    // the first, since each uses the results below it.
    for (int c = 4; c < 8; ++c) {
        Row& r0 = row(0);
        Row& r1 = row(1);
        Row& r2 = row(2);
        Row& r3 = row(3);
        r3[c] /= r3[3];
        r2[c] = (r2[c] - r2[3] * r3[c]) / r2[2];
        r1[c] = (r1[c] - r1[3] * r3[c] - r1[2] * r2[c]) / r1[1];
        r0[c] = (r0[c] - r0[3] * r3[c] - r0[2] * r2[c] - r0[1] * r1[c]) / r0[0];
    }
    // out is written only after the elimination has succeeded and m has been fully copied, so out
    // may be m itself.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.at(i, j) = static_cast<float>(row(i)[4 + j]);
    return 1;
}
