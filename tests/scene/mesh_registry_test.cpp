// What morphing objects cost: each holds a private copy of its mesh, and the copies together
// stay within the registry's limit however many lines a scene spends on them.

#include "platform/diagnostics.h"
#include "tests/scene/scene_test_support.h"

#include <string>
#include <vector>

namespace {

// One surface of `triangles` separate triangles: 3 × triangles points.
std::string objectOfTriangles(int triangles) {
    LwobBytes points, polys;
    for (int t = 0; t < triangles; ++t) {
        const float x = static_cast<float>(t);
        points.f32(x).f32(0).f32(0).f32(x + 1).f32(0).f32(0).f32(x).f32(1).f32(0);
        const auto first = static_cast<std::uint16_t>(3 * t);
        polygon(polys, {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)}, 1);
    }
    LwobBytes chunks;
    chunks.chunk("PNTS", points).chunk("SRFS", LwobBytes().lwString("A")).chunk("POLS", polys);
    return lwobFile(chunks);
}

class MorphCopies : public SceneFiles {
protected:
    void SetUp() override {
        SceneFiles::SetUp();
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        setMessageSink({});
        SceneFiles::TearDown();
    }
    std::vector<std::string> messages;
};

TEST_F(MorphCopies, ACopyHoldsTheObjectsVerticesIndicesAndMorphOutput) {
    write("objects/small.lwo", objectOfTriangles(2));
    auto scene = load("LoadObject small.lwo MorphTarget 2\nLoadObject small.lwo\n");
    EXPECT_EQ(meshRegistry.privateCount(), 2);
    // 6 vertices of position, normal and morph output (36 bytes each) and 6 indices.
    EXPECT_EQ(MeshRegistry::copyBytes(*scene->objects[0]->mesh), 6u * 36u + 6u * 2u);
    EXPECT_EQ(meshRegistry.privateBytes(), 2 * (6u * 36u + 6u * 2u));
    EXPECT_EQ(meshRegistry.loadsOf("objects/small.lwo"), 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MorphCopies, ManyMorphingLinesStopAtTheLimitAndTheKeptOnesStillMorph) {
    // About 1 MB a copy: a hundred lines of it would hold over 100 MB.
    write("objects/big.lwo", objectOfTriangles(9000));
    std::string text;
    for (int line = 0; line < 100; ++line) text += "LoadObject big.lwo MorphTarget 1\n";
    auto scene = load(text);
    ASSERT_EQ(scene->objects.size(), 100u);

    const std::size_t copy = MeshRegistry::copyBytes(*scene->objects[0]->mesh);
    ASSERT_GT(copy, std::size_t{1000000});
    EXPECT_LE(meshRegistry.privateBytes(), MeshRegistry::privateByteLimit);
    EXPECT_EQ(meshRegistry.privateCount(), static_cast<int>(MeshRegistry::privateByteLimit / copy));
    // A copy known not to fit is refused without reading the file again.
    EXPECT_EQ(meshRegistry.loadsOf("objects/big.lwo"), meshRegistry.privateCount());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"objects/big.lwo\""), std::string::npos) << messages[0];

    // The kept copies morph as before; the others draw nothing.
    EXPECT_NE(scene->objects[0]->mesh->surfaces[0]->deformers, nullptr);
    EXPECT_TRUE(scene->objects[99]->mesh->surfaces.empty());
}

}  // namespace
