// The inspector's scene command: a hand-made scene of a parent object, a null child with a
// pivot, a light parented and targeted, and a camera looking at the parent; and a deep chain
// of null objects.

#include "tools/inspect/inspect_command.h"

#include "scene/scene_object.h"
#include "tests/lwo/lwob_bytes.h"
#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr double tolerance = 1e-4;

// One key at frame 0; values as a file writes them, so position z is LightWave's.
std::string motion(const std::string& keyword, std::vector<float> values) {
    std::string text = keyword + " (unnamed)\n9\n1\n";
    for (float v : values) text += std::to_string(v) + " ";
    return text + "\n0 0 0 0 0\nEndBehavior 1\n";
}

// Object 1: a box with an additive surface, at (1, 2, 3) in the file, turned 90 degrees in
// heading. Object 2: a null at (0, 1, 0) with pivot (0, 0, 1), child of 1. Light 1: a spot
// at (2, 0, 0) under object 1, aiming at object 2, with a flare. Camera at (0, 0, -10)
// looking at object 1.
std::string handMadeScene() {
    return "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFramesPerSecond 25\n"
           "LoadObject Objects\\box.lwo\n" +
           motion("ObjectMotion", {1, 2, 3, 90, 0, 0, 1, 1, 1}) +
           "AddNullObject Child\n" + motion("ObjectMotion", {0, 1, 0, 0, 0, 0, 1, 1, 1}) +
           "PivotPoint 0 0 1\nParentObject 1\n"
           "AddLight\n" +
           motion("LightMotion", {2, 0, 0, 0, 0, 0, 1, 1, 1}) +
           "ParentObject 1\nTargetObject 2\nLightColor 255 0 51\nLightType 2\nLensFlare 1\n" +
           motion("CameraMotion", {0, 0, -10, 0, 0, 0, 1, 1, 1}) +
           "TargetObject 1\n"
           "FogType 1\nFogMinDist 5\nFogMaxDist 50\nFogColor 0 255 0\nBackdropColor 0 0 255\nBackdropFog 1\n";
}

std::string boxObject() {
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    return lwobFile(LwobBytes()
                        .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
                        .chunk("SRFS", namesBody({"Glow"}))
                        .chunk("POLS", polys)
                        .chunk("SURF", lwString("Glow").sub("FLAG", u16Body(0x200))));
}

class InspectScene : public ::testing::Test {
protected:
    void SetUp() override {
        files_.write("scenes/test.lws", handMadeScene());
        files_.write("objects/box.lwo", boxObject());
    }

    InspectReport run(const std::string& name, std::vector<double> frames, bool* ok) {
        const InspectCommand* c = findInspectCommand("scene");
        EXPECT_NE(c, nullptr);
        InspectReport report = InspectReport::object();
        InspectRequest request;
        request.name = name;
        request.frames = std::move(frames);
        *ok = c && c->run(request, report);
        return report;
    }

    // The tool's standard output (standard error is dropped) and its exit status. It runs as
    // on a machine with no display: SDL's dummy video driver has no GL, and reading a scene
    // must not need it.
    std::string tool(const std::string& arguments, int* status) {
        const std::string command = "SDL_VIDEODRIVER=dummy " + std::string(QUORVEL_INSPECT_TOOL) + " --data " +
                                    files_.path().string() + " " + arguments + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (!pipe) return out;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        *status = WEXITSTATUS(pclose(pipe));
        return out;
    }

    fixtures::TestArchive files_;
};

void expectNumbers(const InspectReport& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_TRUE(got.is_array()) << what;
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i].get<double>(), want[i], tolerance) << what << " " << i;
}

TEST_F(InspectScene, StructureAsTheFileAndLoadingMadeIt) {
    bool ok = false;
    const InspectReport report = run("scenes/test.lws", {}, &ok);
    ASSERT_TRUE(ok) << report.dump();
    EXPECT_EQ(report["frames"]["first"], 1);
    EXPECT_EQ(report["frames"]["last"], 60);
    EXPECT_EQ(report["frames"]["perSecond"], 25.0);

    ASSERT_EQ(report["objects"].size(), 2u);
    const InspectReport& box = report["objects"][0];
    EXPECT_EQ(box["mesh"], "objects/box.lwo");
    EXPECT_EQ(box["surfaceCount"], 1);
    EXPECT_EQ(box["parent"], 0);
    EXPECT_EQ(box["blended"], true);
    const InspectReport& child = report["objects"][1];
    EXPECT_EQ(child["mesh"], "(null object)");
    EXPECT_FALSE(child.contains("surfaceCount"));
    EXPECT_EQ(child["parent"], 1);
    expectNumbers(child["pivot"], {0, 0, -1}, "pivot, z negated");
    EXPECT_EQ(child["blended"], false);

    ASSERT_EQ(report["lights"].size(), 1u);
    const InspectReport& light = report["lights"][0];
    EXPECT_EQ(light["type"], "spot");
    expectNumbers(light["color"], {1, 0, 0.2}, "light colour");
    EXPECT_EQ(light["flare"], true);
    EXPECT_EQ(light["parent"], 1);
    EXPECT_EQ(light["target"], 2);

    EXPECT_EQ(report["camera"]["target"], 1);
    EXPECT_EQ(report["camera"]["parent"], 0);
    EXPECT_EQ(report["fog"]["type"], "linear");
    expectNumbers(report["fog"]["color"], {0, 1, 0}, "fog colour");
    expectNumbers(report["backdrop"]["color"], {0, 0, 1}, "backdrop colour");
    EXPECT_EQ(report["backdrop"]["fog"], true);
    EXPECT_TRUE(report["at"].empty());
}

// Expected values from the placement rules: position z negated on reading; an object's local
// matrix T(position) · Ry(-heading) · S · T(-pivot), under its parent's; heading 90 turns
// +x to +z and +z to -x.
TEST_F(InspectScene, WorldPlacementAtAFrame) {
    bool ok = false;
    const InspectReport report = run("scenes/test.lws", {0, 30}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(report["at"].size(), 2u);
    for (const InspectReport& at : report["at"]) {
        const std::string frame = "frame " + at["frame"].dump();
        const InspectReport& box = at["objects"][0];
        EXPECT_EQ(box["values"]["z"], -3.0) << frame;
        EXPECT_EQ(box["values"]["heading"], 90.0) << frame;
        expectNumbers(box["world"], {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, -3, 1}, frame + " box world");
        expectNumbers(box["worldPosition"], {1, 2, -3}, frame + " box position");

        // The child's origin sits one unit behind its pivot, (0, 1, 1) under the parent,
        // which turns it to (-1, 1, 0) and moves it by (1, 2, -3).
        const InspectReport& child = at["objects"][1];
        expectNumbers(child["world"], {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 3, -3, 1}, frame + " child world");
        // Its position is where its pivot lands: (0, 1, 0) under the parent.
        expectNumbers(child["worldPosition"], {1, 3, -3}, frame + " child position");

        // (2, 0, 0) under the box: turned to (0, 0, 2), moved to (1, 2, -1).
        expectNumbers(at["lights"][0]["worldPosition"], {1, 2, -1}, frame + " light position");
        expectNumbers(at["lights"][0]["world"], {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, -1, 1},
                      frame + " light world");

        // The camera at (0, 0, 10) looks towards the box's own position.
        const InspectReport& camera = at["camera"];
        expectNumbers(camera["worldPosition"], {0, 0, 10}, frame + " camera position");
        expectNumbers(camera["viewDirection"], {1, 2, -13}, frame + " view direction");
        expectNumbers(camera["upVector"], {0, 1, 0}, frame + " up");
        // The view matrix takes the camera to the origin and the box onto the -z axis at
        // its distance, sqrt(1 + 4 + 169).
        const auto viewed = [&](double x, double y, double z) {
            const InspectReport& m = camera["viewMatrix"];
            std::vector<double> out(3);
            for (int r = 0; r < 3; ++r)
                out[static_cast<std::size_t>(r)] = m[r].get<double>() * x + m[4 + r].get<double>() * y +
                                                   m[8 + r].get<double>() * z + m[12 + r].get<double>();
            return InspectReport(out);
        };
        ASSERT_EQ(camera["viewMatrix"].size(), 16u);
        expectNumbers(viewed(0, 0, 10), {0, 0, 0}, frame + " camera in view");
        expectNumbers(viewed(1, 2, -3), {0, 0, -std::sqrt(174.0)}, frame + " box in view");

        EXPECT_EQ(at["fog"]["minDistance"], 5.0);
        EXPECT_EQ(at["fog"]["maxDistance"], 50.0);
    }
}

// Five thousand null objects, each one unit along x from the one before: every frame asked
// for places each object once, at one matrix product below its parent.
TEST_F(InspectScene, DeepChainsArePlacedOnceAFrame) {
    constexpr int count = 5000;
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "AddNullObject N\n" + motion("ObjectMotion", {1, 0, 0, 0, 0, 0, 1, 1, 1}) + "ParentObject " +
                std::to_string(i) + "\n";
    files_.write("scenes/chain.lws", text);
    bool ok = false;
    const std::uint64_t before = worldMatrixProducts();
    const InspectReport report = run("scenes/chain.lws", {0, 30}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(worldMatrixProducts() - before, 2u * (count - 1));
    for (const InspectReport& at : report["at"])
        expectNumbers(at["objects"][count - 1]["worldPosition"], {count, 0, 0}, "the deepest at " + at["frame"].dump());
}

TEST_F(InspectScene, ToolPrintsTextAndJson) {
    int status = -1;
    const std::string text = tool("scene scenes/test.lws", &status);
    EXPECT_EQ(status, 0);
    for (const char* line : {"objects:\n  - number: 1\n    mesh: objects/box.lwo\n", "    mesh: (null object)\n",
                             "    type: spot\n", "  type: linear\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;

    const InspectReport json = InspectReport::parse(tool("scene scenes/test.lws --at 0 --json", &status));
    EXPECT_EQ(status, 0);
    const InspectReport& at = json["at"][0];
    for (const char* path : {"/objects/0/world", "/objects/0/worldPosition", "/objects/1/world",
                             "/lights/0/worldPosition", "/camera/worldPosition", "/camera/viewMatrix"})
        EXPECT_TRUE(at.contains(InspectReport::json_pointer(path))) << path;
    EXPECT_EQ(at["objects"][0]["world"].size(), 16u);
    EXPECT_EQ(at["camera"]["viewMatrix"].size(), 16u);
}

TEST_F(InspectScene, MissingSceneIsAnError) {
    bool ok = true;
    const InspectReport report = run("scenes/none.lws", {0}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(report.contains("error"));
    EXPECT_FALSE(report.contains("objects"));

    int status = 0;
    const std::string out = tool("scene scenes/none.lws", &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(out.empty()) << out;
}

}  // namespace
