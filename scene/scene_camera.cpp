/*
 * Turns the camera's keyed motion into a view matrix, a projection and culling planes. update()
 * stores position and angles, from which the direction, up vector and world position are worked
 * out on request and joined in viewMatrix(). A target overrides the camera's own angles, and a
 * parent moves only the position. frustumPlanes() reads the stored motion and zoom, so it follows
 * apply() for the same frame.
 */
#include "scene/scene_camera.h"

#include "platform/gl/gl_dispatch.h"
#include "scene/item_transform.h"
#include "scene/scene.h"

#include <SDL2/SDL_opengl.h>

SceneCamera::SceneCamera(const Scene& scene) : scene_(scene) {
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
    // The keyed scale is kept in the scale field, but the placement takes 1 for each axis so that
    // it cannot stretch localMatrix.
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

namespace {

// Forward along the camera's heading alone: level, whatever its pitch and bank.
void headingForward(const SceneCamera& camera, Vec3& out) {
    const float angles[motionChannelCount] = {0, 0, 0, camera.heading, 0, 0, 1, 1, 1};
    Mat4 r;
    itemRotation(angles, r);
    mat4TransformPoint(r, Vec3{0.0f, 0.0f, -1.0f}, out);
}

// Towards the target, or nothing when it stands on the camera's own position.
bool towardsTarget(const SceneCamera& camera, Vec3& out) {
    const SceneObject* t = camera.target();
    if (!t) return false;
    out = Vec3{t->values[0] - camera.x, t->values[1] - camera.y, t->values[2] - camera.z};
    // An exact zero difference has no direction. Both callers then fall back to the camera's own
    // rotation, so view direction and up vector still agree.
    return out.x != 0.0f || out.y != 0.0f || out.z != 0.0f;
}

}  // namespace

void SceneCamera::viewDirection(Vec3& out) const {
    if (towardsTarget(*this, out)) return;
    rotated(*this, Vec3{0.0f, 0.0f, -1.0f}, out);
}

void SceneCamera::upVector(Vec3& out) const {
    Vec3 d;
    if (!towardsTarget(*this, d)) {
        rotated(*this, Vec3{0.0f, 1.0f, 0.0f}, out);
        return;
    }
    // Looking straight up or down, (0, 1, 0) gives no sideways direction and the view would
    // lose its rotation: the top of the picture then points where the camera is headed.
    const float horizontal = d.x * d.x + d.z * d.z;
    // The test compares squared lengths as a ratio, so it does not depend on the distance to the
    // target. An offset of (0, −5, 0) takes the heading's direction; (1, −5, 0) gives 1 against
    // about 2.6e-9 and keeps (0, 1, 0).
    if (horizontal <= 1e-10f * (horizontal + d.y * d.y)) {
        headingForward(*this, out);
        return;
    }
    out = Vec3{0.0f, 1.0f, 0.0f};
}

void SceneCamera::viewMatrix(Mat4& out) const {
    Vec3 d, u, p;
    viewDirection(d);
    upVector(u);
    worldPosition(p);
    Mat4 look, back;
    // Looking from the origin makes this a pure rotation; the world position enters through the
    // translation, which acts on a point first.
    mat4LookAt(0.0, 0.0, 0.0, d.x, d.y, d.z, u.x, u.y, u.z, look);
    mat4Translation(Vec3{-p.x, -p.y, -p.z}, back);
    mat4Multiply(look, back, out);
}

float SceneCamera::unitScale() const { return scene_.unitScale; }

void SceneCamera::apply(double frame) {
    update(frame);
    zoom.evaluate(frame);
    // At unit scale 1, a zoom of 2 moves the near plane from 0.08 to 0.16 while its rectangle
    // keeps the half sizes 0.133 and 0.1, so the view narrows. The far plane stays at 60.
    const double s = unitScale();
    const double zoomValue = zoom.value;
    set(-0.133 * s, 0.133 * s, -0.1 * s, 0.1 * s, s * zoomValue * 0.08, s * 60.0);
    Mat4 view;
    viewMatrix(view);
    // These calls act on whichever matrix is current, so the modelview matrix must be current when
    // apply() is called.
    glDispatch.loadIdentity();
    glDispatch.multMatrixf(view.data());
    applyProjection();
}

void SceneCamera::frustumPlanes(FrustumPlane out[6]) const {
    const float s = unitScale();
    const float n = nearDistance();
    const float f = s * 60.0f;
    // With s = 1 and zoom 1, n is 0.08 and f is 60, so k is 750 and the far half width is 99.75.
    const float k = s * f / n;  // the far rectangle is the near one scaled by f / n
    Mat4 view, toWorld;
    viewMatrix(view);
    if (!mat4Invert(view, toWorld)) mat4Identity(toWorld);
    const Vec3 camera[8] = {
        {-0.133f * s, 0.1f * s, -n}, {-0.133f * s, -0.1f * s, -n}, {0.133f * s, -0.1f * s, -n}, {0.133f * s, 0.1f * s, -n},
        {-0.133f * k, 0.1f * k, -f}, {-0.133f * k, -0.1f * k, -f}, {0.133f * k, -0.1f * k, -f}, {0.133f * k, 0.1f * k, -f},
    };
    Vec3 world[8];
    for (int i = 0; i < 8; ++i) mat4TransformPoint(toWorld, camera[i], world[i]);
    enum { N1, N2, N3, N4, F1, F2, F3, F4 };
    // The order of the three corners sets the sign of the cross product and so which way the
    // normal points. Swapping the last two in a row would turn that plane's outside into its
    // inside.
    static const int through[6][3] = {
        {N1, F1, F2},  // left
        {N4, F3, F4},  // right
        {N4, F4, F1},  // top
        {N2, F2, F3},  // bottom
        {N1, N2, N3},  // near
        {F1, F4, F3},  // far
    };
    for (int p = 0; p < 6; ++p) {
        const Vec3& p1 = world[through[p][0]];
        Vec3 e1, e2, normal;
        vec3Sub(p1, world[through[p][1]], e1);
        vec3Sub(p1, world[through[p][2]], e2);
        vec3Cross(e1, e2, normal);
        vec3Normalize(normal);
        // This d makes the plane equation zero at p1, and positive on the side the normal points
        // to.
        out[p] = {normal.x, normal.y, normal.z, -vec3Dot(normal, p1)};
    }
}
