#include "scene/scene_camera.h"

#include "scene/item_transform.h"

SceneCamera::SceneCamera() {
    zoom.makeConstant(1.0f);
    mat4Identity(localMatrix);
}

void SceneCamera::update(double frame) {
    motion.evaluate(frame);
    const float* v = motion.values;
    x = v[0];
    y = v[1];
    z = v[2];
    heading = v[3];
    pitch = v[4];
    bank = v[5];
    scale[0] = v[6];
    scale[1] = v[7];
    scale[2] = v[8];
    const float placement[motionChannelCount] = {x, y, z, heading, pitch, bank, 1.0f, 1.0f, 1.0f};
    itemPlacement(placement, localMatrix);
}

void SceneCamera::worldPosition(Vec3& out) const {
    const Vec3 own{x, y, z};
    const SceneObject* p = parent();
    if (!p) {
        out = own;
        return;
    }
    Mat4 parentWorld;
    p->worldMatrix(parentWorld);
    mat4TransformPoint(parentWorld, own, out);
}

namespace {

void rotated(const SceneCamera& camera, const Vec3& axis, Vec3& out) {
    const float angles[motionChannelCount] = {0, 0, 0, camera.heading, camera.pitch, camera.bank, 1, 1, 1};
    Mat4 r;
    itemRotation(angles, r);
    mat4TransformPoint(r, axis, out);
}

}  // namespace

void SceneCamera::viewDirection(Vec3& out) const {
    if (const SceneObject* t = target()) {
        out = Vec3{t->values[0] - x, t->values[1] - y, t->values[2] - z};
        return;
    }
    rotated(*this, Vec3{0.0f, 0.0f, -1.0f}, out);
}

void SceneCamera::upVector(Vec3& out) const {
    if (target()) {
        out = Vec3{0.0f, 1.0f, 0.0f};
        return;
    }
    rotated(*this, Vec3{0.0f, 1.0f, 0.0f}, out);
}

void SceneCamera::viewMatrix(Mat4& out) const {
    Vec3 d, u, p;
    viewDirection(d);
    upVector(u);
    worldPosition(p);
    Mat4 look, back;
    mat4LookAt(0.0, 0.0, 0.0, d.x, d.y, d.z, u.x, u.y, u.z, look);
    mat4Translation(Vec3{-p.x, -p.y, -p.z}, back);
    mat4Multiply(look, back, out);
}
