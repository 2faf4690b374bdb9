#pragma once
// Three- and four-component float vectors and the vector operations shared by the scene
// hierarchy, the camera, the lights, the metaballs and the grid surfaces.

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

void vec3Add(const Vec3& a, const Vec3& b, Vec3& out);
// The vector from a to b: out = b - a.
void vec3Sub(const Vec3& a, const Vec3& b, Vec3& out);
void vec3Copy(const Vec3& src, Vec3& dst);
float vec3Dot(const Vec3& a, const Vec3& b);
void vec3Cross(const Vec3& a, const Vec3& b, Vec3& out);
float vec3Length(const Vec3& v);
// v = s v, in place.
void vec3Scale(Vec3& v, float s);
// v = v / |v| in place; the zero vector becomes (0, 0, 1).
void vec3Normalize(Vec3& v);
