// Completing a scene: meshes shared through the registry or private to morphing objects,
// fast memory for shared meshes only, blended flags and morph chains.

#include "lwo/morph_node.h"
#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/plain_memory_driver.h"
#include "tests/support/scoped_override.h"

#include <string>
#include <vector>

namespace {

// Builds one surface holding a right triangle with legs of length 1 in the z = 0 plane: x = 2
// gives (2,0,0), (3,0,0), (2,1,0). Different x values keep surfaces apart in the checks, and
// `surf` carries extra surface sub-chunks.
const TinySurface triangleAt(const std::string& name, float x, LwobBytes surf = {}) {
    return {name, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, surf};
}

// Copies three floats a vertex so that a whole array compares in one expectation. A null pointer
// gives an empty vector, so an absent buffer shows as a failed comparison and is never read.
std::vector<float> positions(const float* p, int vertexCount) {
    return p ? std::vector<float>(p, p + 3 * vertexCount) : std::vector<float>{};
}

using SceneLoading = SceneFiles;

TEST_F(SceneLoading, ObjectsOfOnePathShareAMeshUnlessTheyMorph) {
    write("objects/box.lwo", tinyObject({triangleAt("A", 0)}));
    // Every spelling comes down to objects/box.lwo, so what separates the meshes here is morphing
    // alone.
    auto scene = load("LoadObject Objects\\box.lwo\n"
                      "LoadObject box.lwo\n"
                      "LoadObject C:\\box.lwo MorphTarget 4\n"
                      "LoadObject box.lwo\n"
                      "LoadObject box.lwo MorphTarget 99\n");  // out of range: no morph
    ASSERT_EQ(scene->objects.size(), 5u);
    const auto& o = scene->objects;
    ASSERT_NE(o[0]->mesh, nullptr);
    EXPECT_EQ(o[0]->mesh, o[1]->mesh);
    EXPECT_EQ(o[0]->mesh, o[4]->mesh);
    EXPECT_NE(o[2]->mesh, o[0]->mesh);
    // The target needs a mesh of its own as well, though its line names no morph.
    EXPECT_NE(o[3]->mesh, o[0]->mesh);
    EXPECT_NE(o[2]->mesh, o[3]->mesh);
    // MorphTarget counts objects from 1: the third line names object 4, so indices 2 and 3 are
    // both marked. Target 99 lies past the five objects and marks nothing.
    const std::vector<int> involved{0, 0, 1, 1, 0};
    for (std::size_t i = 0; i < o.size(); ++i) EXPECT_EQ(o[i]->morphInvolved, involved[i]) << i;
    EXPECT_EQ(meshRegistry.sharedCount(), 1);
    EXPECT_EQ(meshRegistry.privateCount(), 2);
    EXPECT_EQ(o[0]->mesh->surfaces.size(), 1u);
    EXPECT_EQ(o[2]->mesh->surfaces.size(), 1u);
    for (const auto& object : o) EXPECT_EQ(object->sceneObjects, &scene->objects);
}

TEST_F(SceneLoading, ScenesShareMeshesThroughTheRegistry) {
    write("objects/box.lwo", tinyObject({triangleAt("A", 0)}));
    auto first = load("LoadObject box.lwo\n");
    // The null object takes slot 0, so the box is objects[1]. `first` is still alive here, and
    // both scenes hold the same pointer.
    auto second = load("AddNullObject N\nLoadObject Objects\\box.lwo\n");
    EXPECT_EQ(first->objects[0]->mesh, second->objects[1]->mesh);
    EXPECT_EQ(meshRegistry.sharedCount(), 1);

    // Paths are compared exactly: another spelling is another file.
    write("objects/Box.lwo", tinyObject({triangleAt("A", 0)}));
    auto third = load("LoadObject Box.lwo\n");
    EXPECT_NE(third->objects[0]->mesh, first->objects[0]->mesh);
    EXPECT_EQ(meshRegistry.sharedCount(), 2);
}

TEST_F(SceneLoading, ReleaseEmptiesTheRegistryAndLaterRequestsLoadAgain) {
    write("objects/box.lwo", tinyObject({triangleAt("A", 0)}));
    // The two results are dropped on purpose: release() ends the meshes' lives, and a later mesh
    // may get the same address, so comparing old and new pointers would prove nothing.
    meshRegistry.getShared("objects/box.lwo");
    meshRegistry.loadPrivate("objects/box.lwo");
    meshRegistry.release();
    EXPECT_EQ(meshRegistry.sharedCount(), 0);
    EXPECT_EQ(meshRegistry.privateCount(), 0);
    Mesh* again = meshRegistry.getShared("objects/box.lwo");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->surfaces.size(), 1u);
    EXPECT_EQ(meshRegistry.getShared("objects/box.lwo"), again);
    EXPECT_NE(meshRegistry.getShared("objects/missing.lwo"), nullptr);  // an empty mesh, never null
}

// The array is a template argument of the driver, which calls for static storage. Its known bounds
// also let the test tell by address whether a mesh moved.
alignas(32) unsigned char arenaBytes[8192];

FastMemoryDriver blockDriver() { return plainMemoryDriver<arenaBytes, sizeof arenaBytes>(); }

TEST_F(SceneLoading, SharedMeshesMoveToFastMemoryAndPrivateOnesStay) {
    write("objects/box.lwo", tinyObject({triangleAt("A", 0)}));
    const ScopedOverride vertexArrayRange(glCaps.NV_vertex_array_range, 1);
    {
        FastMemoryArena arena(sizeof arenaBytes, blockDriver());
        // Declared after the arena, so it is destroyed first and the global pointer stops naming
        // the arena before the arena goes.
        const ScopedOverride fast(fastMemoryArena, &arena);
        auto scene = load("LoadObject box.lwo\nLoadObject box.lwo MorphTarget 3\nLoadObject box.lwo\n");
        const Surface& shared = *scene->objects[0]->mesh->surfaces[0];
        EXPECT_EQ(shared.base.inFastMemory, 1);
        // The flag alone would not show that the data moved, so the address is checked too: from
        // the first byte of the block up to, but not including, its end.
        EXPECT_GE(reinterpret_cast<unsigned char*>(shared.base.positions), arenaBytes);
        EXPECT_LT(reinterpret_cast<unsigned char*>(shared.base.positions), arenaBytes + sizeof arenaBytes);
        // Object 2 morphs toward object 3, so indices 1 and 2 both hold private copies.
        EXPECT_EQ(scene->objects[1]->mesh->surfaces[0]->base.inFastMemory, 0);
        EXPECT_EQ(scene->objects[2]->mesh->surfaces[0]->base.inFastMemory, 0);
        // The meshes point into the arena: they go before it does.
        meshRegistry.release();
    }
}

TEST_F(SceneLoading, BlendedMarksObjectsWithAdditiveOrTransparentSurfaces) {
    write("objects/opaque.lwo", tinyObject({triangleAt("A", 0)}));
    // Only the second surface carries the flag, so a check of the first surface alone would miss
    // this object.
    write("objects/glow.lwo", tinyObject({triangleAt("A", 0), triangleAt("B", 2, LwobBytes().sub("FLAG", u16Body(0x200)))}));
    write("objects/glass.lwo", tinyObject({triangleAt("A", 0, LwobBytes().sub("VTRN", f32Body(0.5f)))}));
    auto scene = load("LoadObject opaque.lwo\nLoadObject glow.lwo\nAddNullObject N\nLoadObject glass.lwo\n"
                      "LoadObject missing.lwo\n");
    // One entry an object, in file order. The null object and the object whose file is missing
    // keep their places with a 0, so the indices stay in step with scene->objects.
    EXPECT_EQ(scene->blended, (std::vector<std::int32_t>{0, 1, 0, 1, 0}));
}

TEST_F(SceneLoading, MorphingSurfacesBlendTowardTheTargetsSurfaceOfTheSameNumber) {
    // Surfaces are paired by number, not name, and the target has one fewer, which leaves surface
    // 1 without a partner.
    write("objects/from.lwo", tinyObject({triangleAt("A", 0), triangleAt("B", 5)}));
    write("objects/to.lwo", tinyObject({triangleAt("A", 2)}));
    auto scene = load("LoadObject from.lwo\nMetamorph (envelope)\n1\n2\n0 0 0 0 0 0\n1 10 1 0 0 0\nEndBehavior 1\n"
                      "MorphTarget 2\nLoadObject to.lwo\n");
    SceneObject& from = *scene->objects[0];
    SceneObject& to = *scene->objects[1];
    ASSERT_EQ(from.mesh->surfaces.size(), 2u);
    ASSERT_EQ(to.mesh->surfaces.size(), 1u);
    Surface& a = *from.mesh->surfaces[0];
    EXPECT_EQ(from.mesh->surfaces[1]->deformers, nullptr);  // the target has no second surface
    EXPECT_EQ(to.mesh->surfaces[0]->deformers, nullptr);
    auto* node = dynamic_cast<MorphNode*>(a.deformers.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->next, nullptr);
    // The node points at the surfaces' own buffers instead of copying them, so both meshes have to
    // outlive it.
    EXPECT_EQ(node->source, &a.base);
    EXPECT_EQ(node->output, &a.deformed);
    EXPECT_EQ(node->target, &to.mesh->surfaces[0]->base);

    // Halfway through the linear weight, every vertex sits halfway toward the target.
    EXPECT_EQ(a.deformers->apply(0, 5.0) & 1, 1);
    // The weight at frame 5 of 10 is 0.5, and the target lies 2 further along x, so each x grows
    // by 1: 0, 1, 0 becomes 1, 2, 1.
    EXPECT_EQ(positions(a.deformed.positions, a.deformed.vertexCount), (std::vector<float>{1, 0, 0, 2, 0, 0, 1, 1, 0}));
    // The base stays as loaded. If morphing wrote into it, each frame would start from the last
    // one's result and the shape would drift.
    EXPECT_EQ(positions(a.base.positions, a.base.vertexCount), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
}

TEST_F(SceneLoading, MorphTargetsWithoutMeshMakeNoChainButStayPrivate) {
    write("objects/from.lwo", tinyObject({triangleAt("A", 0)}));
    // MorphTarget 2 names the null object, which is a valid index but has no mesh to blend toward.
    auto scene = load("LoadObject from.lwo MorphTarget 2\nAddNullObject N\nLoadObject from.lwo\n");
    const SceneObject& from = *scene->objects[0];
    EXPECT_EQ(from.morphInvolved, 1);
    EXPECT_EQ(scene->objects[1]->morphInvolved, 1);
    EXPECT_EQ(scene->objects[1]->mesh, nullptr);
    EXPECT_EQ(from.mesh->surfaces[0]->deformers, nullptr);
    EXPECT_NE(from.mesh, scene->objects[2]->mesh);
    // Only the first object holds a private copy: the null object is marked as involved but has
    // nothing to copy.
    EXPECT_EQ(meshRegistry.privateCount(), 1);
}

TEST_F(SceneLoading, LightsAndCameraReachTheObjectList) {
    auto scene = load("AddNullObject N\nAddLight\nCameraMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}));
    // The pointer is to the scene's own list, not to a copy of it.
    EXPECT_EQ(scene->lights[0]->sceneObjects, &scene->objects);
    EXPECT_EQ(scene->camera->sceneObjects, &scene->objects);
}

}  // namespace
