/*
 * Component-wise operations on Vec3, where products are summed in double precision and rounded to
 * float at the end.
 */
#include "math/vector.h"

#include <cmath>

void vec3Add(const Vec3& a, const Vec3& b, Vec3& out) {
    out.x = a.x + b.x;
    out.y = a.y + b.y;
    out.z = a.z + b.z;
}

void vec3Sub(const Vec3& a, const Vec3& b, Vec3& out) {
    // The first argument is the one subtracted: a.x = 1 and b.x = 3 give 2.
    out.x = b.x - a.x;
    out.y = b.y - a.y;
    out.z = b.z - a.z;
}

void vec3Copy(const Vec3& src, Vec3& dst) { dst = src; }

float vec3Dot(const Vec3& a, const Vec3& b) {
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

void vec3Cross(const Vec3& a, const Vec3& b, Vec3& out) {
    // Built in a local first, so out may be the same object as a or b.
    const Vec3 r{static_cast<float>(double(a.y) * b.z - double(a.z) * b.y),
                 static_cast<float>(double(a.z) * b.x - double(a.x) * b.z),
                 static_cast<float>(double(a.x) * b.y - double(a.y) * b.x)};
    out = r;
}

float vec3Length(const Vec3& v) {
    return static_cast<float>(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

void vec3Scale(Vec3& v, float s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
}

void vec3Normalize(Vec3& v) {
    // In double the squares of large floats still fit: 1e20 squared is beyond the float range.
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    // Avoids dividing by zero, and callers get a unit vector even for zero input.
    if (length == 0.0) {
        v = Vec3{0.0f, 0.0f, 1.0f};
        return;
    }
    v.x = static_cast<float>(v.x / length);
    v.y = static_cast<float>(v.y / length);
    v.z = static_cast<float>(v.z / length);
}
