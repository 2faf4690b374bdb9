#pragma once
// 4 x 4 float matrices in OpenGL's column-major layout: the element in row i and column j
// is m[4 * j + i], so m[12..14] hold the translation. A Mat4 goes to glLoadMatrixf /
// glMultMatrixf unchanged, and mirrors on the CPU what glTranslatef / glRotatef / glScalef
// do to the current matrix. Angles are radians; rotations are right-handed like glRotatef.
// Sums of products are formed in double precision and rounded to float when stored.

#include "math/vector.h"

struct Mat4 {
    float m[16] = {};

    float& operator[](int index) { return m[index]; }
    float operator[](int index) const { return m[index]; }
    float& at(int row, int column) { return m[4 * column + row]; }
    float at(int row, int column) const { return m[4 * column + row]; }
    const float* data() const { return m; }
};

void mat4Identity(Mat4& out);
void mat4Translation(const Vec3& t, Mat4& out);
void mat4Scale(float sx, float sy, float sz, Mat4& out);
void mat4RotationX(float angle, Mat4& out);
void mat4RotationY(float angle, Mat4& out);
void mat4RotationZ(float angle, Mat4& out);
// The matrix glFrustum multiplies onto the current matrix.
void mat4Frustum(double left, double right, double bottom, double top, double zNear, double zFar, Mat4& out);
// The view matrix of a camera at eye looking at centre, including the translation by -eye.
void mat4LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ, double upX,
                double upY, double upZ, Mat4& out);

// out = a * b: applied to a point it applies b first, then a. out must not be a or b.
void mat4Multiply(const Mat4& a, const Mat4& b, Mat4& out);
// out = m * (p, 1) without the fourth row. out must not be p.
void mat4TransformPoint(const Mat4& m, const Vec3& p, Vec3& out);
// out = m * v. out must not be v.
void mat4TransformVec4(const Mat4& m, const Vec4& v, Vec4& out);
// out = inverse of m by Gauss-Jordan elimination with partial pivoting in double precision.
// Returns 1 on success; returns 0 for a singular m and leaves out untouched.
int mat4Invert(const Mat4& m, Mat4& out);
