/*
 * Builds an item's matrix in layers from its nine motion values: rotation first, then position in
 * front of it, then scale and pivot behind.
 */
#include "scene/item_transform.h"

void itemRotation(const float values[9], Mat4& out) {
    Mat4 ry, rx, rz, ryx;
    mat4RotationY(-values[3] * itemDegreesToRadians, ry);
    mat4RotationX(-values[4] * itemDegreesToRadians, rx);
    mat4RotationZ(values[5] * itemDegreesToRadians, rz);
    mat4Multiply(ry, rx, ryx);
    mat4Multiply(ryx, rz, out);
}

void itemPlacement(const float values[9], Mat4& out) {
    Mat4 t, r;
    mat4Translation(Vec3{values[0], values[1], values[2]}, t);
    itemRotation(values, r);
    mat4Multiply(t, r, out);
}

void itemPlacement(const float values[9], const Vec3& pivot, Mat4& out) {
    Mat4 tr, s, trs, back;
    itemPlacement(values, tr);
    mat4Scale(values[6], values[7], values[8], s);
    mat4Multiply(tr, s, trs);
    // Rightmost, so it acts on a point first: the pivot moves to the origin, scale and rotation
    // leave it there.
    mat4Translation(Vec3{-pivot.x, -pivot.y, -pivot.z}, back);
    mat4Multiply(trs, back, out);
}
