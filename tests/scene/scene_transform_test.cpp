// Where items stand: object local and world matrices with pivots and parents, lights and
// the camera with parents and targets, loops and numbers out of range, the sprites' view,
// and the default bounds of procedural meshes.

#include "lwo/particle_view.h"
#include "math/matrix.h"
#include "tests/scene/scene_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr float tolerance = 1e-4f;

void expectNear(const Vec3& got, const Vec3& want, const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

Vec3 transformed(const Mat4& m, const Vec3& p) {
    Vec3 out;
    mat4TransformPoint(m, p, out);
    return out;
}

// Objects placed by one-key motions; values as a file writes them (z is negated on reading).
struct Placed {
    std::vector<float> values;  // x, y, z, heading, pitch, bank, scale x, y, z
    int parent = 0;
};

std::string objectLines(const std::vector<Placed>& objects) {
    std::string text;
    for (const Placed& p : objects) {
        const auto& v = p.values;
        text += "AddNullObject N\nObjectMotion " +
                motionBlock({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}) +
                "ParentObject " + std::to_string(p.parent) + "\n";
    }
    return text;
}

Mat4 worldOf(const SceneObject& o) {
    Mat4 m;
    o.worldMatrix(m);
    return m;
}

using ItemTransforms = SceneFiles;

TEST_F(ItemTransforms, ObjectLocalMatrixRotatesScalesAndShiftsByThePivot) {
    const struct {
        std::string name;
        std::vector<float> values;
        Vec3 pivot;  // as stored (z already negated)
        Vec3 point, expected;
    } cases[] = {
        {"translation", {2, 3, -4, 0, 0, 0, 1, 1, 1}, {}, {0, 0, 0}, {2, 3, 4}},
        {"pivot moves the object down", {0, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
        {"pivot with position", {5, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 1, 0}, {0, 0, 0}, {5, -1, 0}},
        {"heading turns +x to +z", {0, 0, 0, 90, 0, 0, 1, 1, 1}, {}, {1, 0, 0}, {0, 0, 1}},
        {"pitch turns +y to -z", {0, 0, 0, 0, 90, 0, 1, 1, 1}, {}, {0, 1, 0}, {0, 0, -1}},
        {"bank turns +x to +y", {0, 0, 0, 0, 0, 90, 1, 1, 1}, {}, {1, 0, 0}, {0, 1, 0}},
        // Bank first, then pitch, then heading: +y pitches to -z, which heading turns to +x.
        {"rotation order", {0, 0, 0, 90, 90, 0, 1, 1, 1}, {}, {0, 1, 0}, {1, 0, 0}},
        {"scale before rotation", {0, 0, 0, 0, 0, 90, 2, 3, 1}, {}, {1, 0, 0}, {0, 2, 0}},
        {"pivot before scale", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {"pivot scaled", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {1, 0, 0}, {0, 0, 0}, {-2, 0, 0}},
    };
    for (const auto& c : cases) {
        auto scene = load(objectLines({{c.values}}));
        SceneObject& o = *scene->objects[0];
        o.pivot = c.pivot;
        o.update(0);
        expectNear(transformed(o.localMatrix, c.point), c.expected, c.name);
        expectNear(transformed(worldOf(o), c.point), c.expected, c.name);
    }
}

TEST_F(ItemTransforms, PivotPointOfTheFileShiftsTheObject) {
    auto scene = load("AddNullObject N\nObjectMotion " + motionBlock({0, 3, 0, 0, 0, 0, 1, 1, 1}) + "PivotPoint 0 1 0\n");
    SceneObject& o = *scene->objects[0];
    o.update(0);
    expectNear(transformed(worldOf(o), {0, 0, 0}), {0, 2, 0});
}

TEST_F(ItemTransforms, WorldMatricesFollowTheParentChain) {
    auto scene = load(objectLines({
        {{1, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
        {{0, 2, 0, 90, 0, 0, 1, 1, 1}, 1},
        {{1, 0, 0, 0, 0, 0, 1, 1, 1}, 2},
        {{0, 0, 0, 0, 0, 0, 1, 1, 1}, 7},   // out of range: no parent
        {{0, 0, 0, 0, 0, 0, 1, 1, 1}, -1},  // out of range: no parent
    }));
    for (auto& o : scene->objects) o->update(0);
    expectNear(transformed(worldOf(*scene->objects[0]), {}), {1, 0, 0}, "root");
    expectNear(transformed(worldOf(*scene->objects[1]), {}), {1, 2, 0}, "child");
    // (1, 0, 0) in the child's frame turns to (0, 0, 1) by its heading.
    expectNear(transformed(worldOf(*scene->objects[2]), {}), {1, 2, 1}, "grandchild");
    expectNear(transformed(worldOf(*scene->objects[3]), {}), {0, 0, 0}, "parent 7 of 5");
    expectNear(transformed(worldOf(*scene->objects[4]), {}), {0, 0, 0}, "parent -1");
    EXPECT_EQ(scene->objects[3]->parent(), nullptr);
}

TEST_F(ItemTransforms, ALoopingParentChainStopsBeforeAnyObjectComesTwice) {
    {
        auto scene = load(objectLines({{{1, 0, 0, 0, 0, 0, 1, 1, 1}, 2}, {{0, 1, 0, 0, 0, 0, 1, 1, 1}, 1}}));
        for (auto& o : scene->objects) o->update(0);
        expectNear(transformed(worldOf(*scene->objects[0]), {}), {1, 1, 0}, "first of a pair");
        expectNear(transformed(worldOf(*scene->objects[1]), {}), {1, 1, 0}, "second of a pair");
    }
    {
        auto scene = load(objectLines({{{0, 0, -3, 0, 0, 0, 1, 1, 1}, 1}}));  // its own parent
        scene->objects[0]->update(0);
        expectNear(transformed(worldOf(*scene->objects[0]), {}), {0, 0, 3}, "own parent");
    }
    {
        // Objects 1 and 2 parent each other, 3 hangs below 1; three free objects follow.
        auto scene = load(objectLines({
            {{1, 0, 0, 0, 0, 0, 1, 1, 1}, 2},
            {{0, 1, 0, 0, 0, 0, 1, 1, 1}, 1},
            {{0, 0, -1, 0, 0, 0, 1, 1, 1}, 1},
            {{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
            {{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
            {{0, 0, 0, 0, 0, 0, 1, 1, 1}, 6},
        }));
        for (auto& o : scene->objects) o->update(0);
        std::vector<int> lengths;
        for (auto& o : scene->objects) lengths.push_back(o->chainLength);
        EXPECT_EQ(lengths, (std::vector<int>{2, 2, 3, 1, 1, 1}));
        expectNear(transformed(worldOf(*scene->objects[2]), {}), {1, 1, 1}, "below a loop");
    }
    {
        // Doubling around a loop must not run on to infinity in a scene of many objects.
        std::vector<Placed> objects{{{0, 0, 0, 0, 0, 0, 2, 2, 2}, 2}, {{0, 0, 0, 0, 0, 0, 2, 2, 2}, 1}};
        for (int i = 0; i < 300; ++i) objects.push_back({{0, 0, 0, 0, 0, 0, 1, 1, 1}, i + 2});
        auto scene = load(objectLines(objects));
        for (auto& o : scene->objects) o->update(0);
        expectNear(transformed(worldOf(*scene->objects[301]), {1, 0, 0}), {4, 0, 0}, "doubling loop");
    }
    {
        // A long loop of 400 objects, each its predecessor's child, the first the last's.
        std::vector<Placed> ring;
        for (int i = 0; i < 400; ++i) ring.push_back({{1, 0, 0, 0, 0, 0, 1, 1, 1}, i == 0 ? 400 : i});
        auto scene = load(objectLines(ring));
        for (auto& o : scene->objects) o->update(0);
        expectNear(transformed(worldOf(*scene->objects[10]), {}), {400, 0, 0}, "ring");
    }
}

// A chain of a thousand objects, each one unit along x from its parent; the root moves from
// x = 0 at frame 0 to x = 10 at frame 10.
std::string longChain(int count) {
    std::string text = "AddNullObject Root\nObjectMotion (unnamed)\n9\n2\n"
                       "0 0 0 0 0 0 1 1 1\n0 1 0 0 0\n10 0 0 0 0 0 1 1 1\n10 1 0 0 0\nEndBehavior 1\n";
    for (int i = 1; i < count; ++i) text += objectLines({{{1, 0, 0, 0, 0, 0, 1, 1, 1}, i}});
    return text;
}

// Placing every object of a frame costs one product per object below a parent, however long
// the chains and in whatever order the objects are asked for; asking again costs nothing,
// and an update anywhere makes every object follow.
TEST_F(ItemTransforms, WorldMatricesAreComposedOnceARound) {
    constexpr int count = 1000;
    auto scene = load(longChain(count));
    ASSERT_EQ(scene->objects.size(), std::size_t(count));
    const SceneObject& deepest = *scene->objects.back();
    for (double frame : {0.0, 10.0}) {
        for (auto& o : scene->objects) o->update(frame);
        const std::uint64_t before = worldMatrixProducts();
        expectNear(transformed(worldOf(deepest), {}), {float(count - 1 + frame), 0, 0}, "the deepest first");
        for (auto& o : scene->objects) worldOf(*o);
        EXPECT_EQ(worldMatrixProducts() - before, std::uint64_t(count - 1)) << "frame " << frame;
        for (auto& o : scene->objects) worldOf(*o);
        EXPECT_EQ(worldMatrixProducts() - before, std::uint64_t(count - 1)) << "asked again, frame " << frame;
        expectNear(transformed(worldOf(*scene->objects[500]), {}), {float(500 + frame), 0, 0}, "the middle");
    }
}

// A loop of a thousand objects, each its predecessor's child and the first the last's: every
// member's chain holds the whole loop once, and the loop costs three products a member.
TEST_F(ItemTransforms, ALongLoopIsPlacedInProportionToItsLength) {
    constexpr int count = 1000;
    std::vector<Placed> ring;
    for (int i = 0; i < count; ++i) ring.push_back({{1, 0, float(i), 0, 0, 0, 1, 1, 1}, i == 0 ? count : i});
    auto scene = load(objectLines(ring));
    for (auto& o : scene->objects) o->update(0);
    const std::uint64_t before = worldMatrixProducts();
    // Every member is moved by the whole loop: x by one each, z by the sum of 0 .. 999 (the
    // file's z is negated).
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(count / 2), std::size_t(count - 1)})
        expectNear(transformed(worldOf(*scene->objects[i]), {}), {float(count), 0, -499500.0f},
                   "member " + std::to_string(i));
    for (auto& o : scene->objects) worldOf(*o);
    EXPECT_LE(worldMatrixProducts() - before, std::uint64_t(3 * count));
}

TEST_F(ItemTransforms, ObjectWorldBoundsCarryTheMeshBox) {
    write("objects/tri.lwo", tinyObject({{"A", {{0, 0, 0}, {1, 0, 0}, {0, 2, -3}}}}));
    auto scene = load("LoadObject tri.lwo\nObjectMotion " + motionBlock({10, 0, 0, 0, 0, 0, 1, 1, 1}) +
                      "AddNullObject N\n");
    for (auto& o : scene->objects) o->update(0);
    ASSERT_NE(scene->objects[0]->mesh, nullptr);
    Vec3 corners[8];
    scene->objects[0]->worldBounds(corners);
    // The box spans x 0..1, y 0..2, z 0..3 (the file's z negated); corner k takes the
    // maximum x for bit 2, y for bit 1, z for bit 0.
    for (int k = 0; k < 8; ++k)
        expectNear(corners[k], {10.0f + ((k & 4) ? 1 : 0), (k & 2) ? 2.0f : 0.0f, (k & 1) ? 3.0f : 0.0f},
                   "corner " + std::to_string(k));
    scene->objects[1]->worldBounds(corners);
    expectNear(corners[7], {0, 0, 0}, "null object");
}

TEST_F(ItemTransforms, LightsFollowTheirParentObject) {
    const std::string objects = objectLines({
        {{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
        {{0, 5, 0, 90, 0, 0, 1, 1, 1}, 0},
        {{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
    });
    const struct {
        int parent;
        Vec3 expected;
    } cases[] = {
        {0, {2, 0, 0}},
        {2, {0, 5, 2}},  // (2, 0, 0) turned by object 2's heading, raised by its position
        {7, {2, 0, 0}},  // three objects: 7 names none
    };
    for (const auto& c : cases) {
        auto scene = load(objects + "AddLight\nLightMotion " + motionBlock({2, 0, 0, 0, 0, 0, 1, 1, 1}) +
                          "ParentObject " + std::to_string(c.parent) + "\n");
        for (auto& o : scene->objects) o->update(0);
        SceneLight& light = *scene->lights[0];
        light.update(0);
        Vec3 p;
        light.worldPosition(p);
        expectNear(p, c.expected, "parent " + std::to_string(c.parent));
    }
}

TEST_F(ItemTransforms, LightLocalMatrixIgnoresScale) {
    auto scene = load("AddLight\nLightMotion " + motionBlock({0, 0, 0, 0, 0, 90, 5, 5, 5}));
    SceneLight& light = *scene->lights[0];
    light.update(0);
    Mat4 world;
    light.worldMatrix(world);
    expectNear(transformed(world, {1, 0, 0}), {0, 1, 0});
}

struct CameraCase {
    std::string name;
    std::vector<float> camera;  // the camera's motion values as written
    int parent, target;
    Vec3 position, direction, up;
};

TEST_F(ItemTransforms, CameraPositionDirectionAndUp) {
    // Object 1 stands at (0, 0, 10) (written z -10) under object 2 at (100, 0, 0).
    const std::string objects = objectLines({
        {{0, 0, -10, 0, 0, 0, 1, 1, 1}, 2},
        {{100, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
    });
    const CameraCase cases[] = {
        {"alone", {1, 2, -3, 0, 0, 0, 1, 1, 1}, 0, 0, {1, 2, 3}, {0, 0, -1}, {0, 1, 0}},
        {"heading", {0, 0, 0, 90, 0, 0, 1, 1, 1}, 0, 0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"pitch looks down", {0, 0, 0, 0, 90, 0, 1, 1, 1}, 0, 0, {0, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"bank", {0, 0, 0, 0, 0, 90, 1, 1, 1}, 0, 0, {0, 0, 0}, {0, 0, -1}, {-1, 0, 0}},
        // The parent places the camera; its own rotation does not move it.
        {"parent", {1, 0, 0, 90, 0, 0, 1, 1, 1}, 2, 0, {101, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        // Target and parent: placed by the parent, looking along the items' own positions.
        {"target and parent", {0, 0, 0, 45, 0, 30, 1, 1, 1}, 2, 1, {100, 0, 0}, {0, 0, 10}, {0, 1, 0}},
        {"target out of range", {0, 0, 0, 0, 0, 0, 1, 1, 1}, 0, 3, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"parent out of range", {4, 0, 0, 0, 0, 0, 1, 1, 1}, 9, 0, {4, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto& v = c.camera;
        auto scene = load(objects + "CameraMotion " +
                          motionBlock({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}) + "ParentObject " +
                          std::to_string(c.parent) + " TargetObject " + std::to_string(c.target) + "\n");
        for (auto& o : scene->objects) o->update(0);
        SceneCamera& camera = *scene->camera;
        camera.update(0);
        Vec3 p, d, u;
        camera.worldPosition(p);
        camera.viewDirection(d);
        camera.upVector(u);
        expectNear(p, c.position, c.name + " position");
        expectNear(d, c.direction, c.name + " direction");
        expectNear(u, c.up, c.name + " up");
    }
}

TEST_F(ItemTransforms, CameraViewMatrixPutsWhatItLooksAtStraightAhead) {
    const struct {
        std::string name;
        std::string text;
        Vec3 point, eye;
    } cases[] = {
        {"looking down -z", "CameraMotion " + motionBlock({0, 0, -5, 0, 0, 0, 1, 1, 1}), {0, 0, 0}, {0, 0, -5}},
        {"turned", "CameraMotion " + motionBlock({0, 0, 0, 90, 0, 0, 1, 1, 1}), {3, 0, 0}, {0, 0, -3}},
        {"off to the side", "CameraMotion " + motionBlock({2, 0, 0, 0, 0, 0, 1, 1, 1}), {0, 1, 0}, {-2, 1, 0}},
        {"at a target",
         objectLines({{{4, 0, 0, 0, 0, 0, 1, 1, 1}, 0}}) + "CameraMotion " +
             motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}) + "TargetObject 1\n",
         {4, 0, 0},
         {0, 0, -4}},
        // Straight above or below its target the camera still has a whole view: the top of
        // the picture points where it is headed.
        {"straight above a target",
         objectLines({{{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0}}) + "CameraMotion " +
             motionBlock({0, 5, 0, 0, 0, 0, 1, 1, 1}) + "TargetObject 1\n",
         {0, 0, -1},
         {0, 1, -5}},
        {"straight above a target, headed along x",
         objectLines({{{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0}}) + "CameraMotion " +
             motionBlock({0, 5, 0, 90, 0, 0, 1, 1, 1}) + "TargetObject 1\n",
         {1, 0, 0},
         {0, 1, -5}},
        {"straight below a target",
         objectLines({{{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0}}) + "CameraMotion " +
             motionBlock({0, -5, 0, 0, 0, 0, 1, 1, 1}) + "TargetObject 1\n",
         {0, 0, -1},
         {0, 1, -5}},
        // On its target it has no direction to look in but its own.
        {"on its target",
         objectLines({{{0, 0, 0, 0, 0, 0, 1, 1, 1}, 0}}) + "CameraMotion " +
             motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}) + "TargetObject 1\n",
         {0, 1, -3},
         {0, 1, -3}},
    };
    for (const auto& c : cases) {
        auto scene = load(c.text);
        for (auto& o : scene->objects) o->update(0);
        scene->camera->update(0);
        Mat4 view;
        scene->camera->viewMatrix(view);
        expectNear(transformed(view, c.point), c.eye, c.name);
    }
}

TEST_F(ItemTransforms, SpritesFaceTheCurrentCameraAndFollowTheCurrentObject) {
    auto scene = load(objectLines({{{3, 0, 0, 0, 0, 90, 1, 1, 1}, 0}}) + "CameraMotion " +
                      motionBlock({0, 0, 0, 90, 0, 0, 1, 1, 1}));
    ASSERT_NE(particleViewSource, nullptr);
    scene->objects[0]->update(0);
    scene->camera->update(0);

    ParticleView view;
    currentScene = nullptr;
    currentObject = nullptr;
    particleViewSource(view);
    expectNear(view.viewDirection, {0, 0, -1}, "no scene");
    expectNear(transformed(view.worldMatrix, {1, 0, 0}), {1, 0, 0}, "no object");

    currentScene = scene.get();
    currentObject = scene->objects[0].get();
    particleViewSource(view);
    expectNear(view.viewDirection, {1, 0, 0}, "camera direction");
    expectNear(view.upVector, {0, 1, 0}, "camera up");
    expectNear(transformed(view.worldMatrix, {1, 0, 0}), {3, 1, 0}, "object");

    scene.reset();
    EXPECT_EQ(currentScene, nullptr);  // a destroyed scene is not left behind as current
    EXPECT_EQ(currentObject, nullptr);
}

class PlainMesh : public ProceduralMesh {};

class CountingMesh : public ProceduralMesh {
public:
    void update(float time) override { calls.push_back("update " + std::to_string(static_cast<int>(time))); }
    void draw() override { calls.push_back("draw"); }
    std::vector<std::string> calls;
};

TEST(ProceduralMeshes, DefaultBoundsAreTheCubeOfAThousand) {
    PlainMesh mesh;
    BoundingBox box;
    mesh.getBounds(box);
    expectNear(box.corners[0], {-1000, -1000, -1000});
    expectNear(box.corners[7], {1000, 1000, 1000});
    expectNear(box.corners[4], {1000, -1000, -1000});
    expectNear(box.corners[1], {-1000, -1000, 1000});
    expectNear(box.minimum, {-1000, -1000, -1000});
    expectNear(box.maximum, {1000, 1000, 1000});
}

TEST(ProceduralMeshes, UpdateAndDrawUpdatesFirst) {
    CountingMesh mesh;
    mesh.updateAndDraw(12.0f);
    EXPECT_EQ(mesh.calls, (std::vector<std::string>{"update 12", "draw"}));
}

}  // namespace
