// The inspector's commands, run through its command table and as the command-line tool.

#include "tools/inspect/inspect_command.h"

#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

InspectReport run(const char* command, const std::string& name, int maxTextureSize = 512, bool* ok = nullptr) {
    const InspectCommand* c = findInspectCommand(command);
    EXPECT_NE(c, nullptr) << command;
    InspectReport report = InspectReport::object();
    InspectRequest request;
    request.name = name;
    request.maxTextureSize = maxTextureSize;
    const bool result = c && c->run(request, report);
    if (ok) *ok = result;
    return report;
}

}  // namespace

TEST(Inspect, ListsTheArchiveOptionallyByPrefix) {
    fixtures::TestArchive files;
    files.write("textures/a.jpg", "x");
    files.write("textures/b.png", "x");
    files.write("scenes/s.lws", "x");
    EXPECT_EQ(run("ls", "")["files"], (InspectReport{"scenes/s.lws", "textures/a.jpg", "textures/b.png"}));
    EXPECT_EQ(run("ls", "textures/")["files"], (InspectReport{"textures/a.jpg", "textures/b.png"}));
    EXPECT_TRUE(run("ls", "nothing/")["files"].empty());
}

TEST(Inspect, PictureShowsTheDecoderAndTheTextureBuilt) {
    fixtures::TestArchive files;
    files.write("textures/wide.jpg", fixtures::jpeg(fixtures::gradientRgb(300, 200), 300, 200, 3));
    files.write("grey.TGA", fixtures::tga({.imageType = 3, .width = 2, .height = 2, .bitsPerPixel = 8}, {1, 2, 3, 4}));
    bool ok = false;
    InspectReport jpeg = run("picture", "textures/wide.jpg", 512, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(jpeg["decoder"], "JPEG");
    EXPECT_EQ(jpeg["format"], "Rgb8");
    EXPECT_EQ(jpeg["width"], 300);
    EXPECT_EQ(jpeg["height"], 200);
    EXPECT_EQ(jpeg["texture"]["edge"], 512);
    EXPECT_EQ(jpeg["texture"]["lodBias"], -0.5);
    EXPECT_EQ(jpeg["texture"]["mipLevels"], 10);
    EXPECT_EQ(jpeg["texture"]["internalFormat"], "GL_RGB");
    EXPECT_EQ(run("picture", "textures/wide.jpg", 256)["texture"]["edge"], 256);

    InspectReport tga = run("picture", "grey.TGA", 512, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tga["decoder"], "TGA");
    EXPECT_EQ(tga["format"], "Gray8");
    EXPECT_EQ(tga["texture"]["edge"], 2);

    for (const char* bad : {"textures/missing.jpg", "textures/wide.Jpg", "noextension"}) {
        InspectReport report = run("picture", bad, 512, &ok);
        EXPECT_FALSE(ok) << bad;
        EXPECT_TRUE(report.contains("error")) << bad;
    }
}

TEST(Inspect, TextFormIndentsNestedValues) {
    InspectReport report = InspectReport::object();
    report["file"] = "a.jpg";
    report["texture"]["edge"] = 4;
    report["files"] = InspectReport{"x", "y"};
    report["empty"] = InspectReport::array();
    EXPECT_EQ(reportAsText(report), "file: a.jpg\ntexture:\n  edge: 4\nfiles:\n  x\n  y\nempty: (none)\n");
}

TEST(Inspect, ToolPrintsOneJsonObjectAndFailsClearly) {
    fixtures::TestArchive files;
    files.write("p/card.png", fixtures::png({.width = 4, .height = 2, .colorType = 6, .rows = fixtures::Bytes(32, 7)}));
    auto runTool = [&](const std::string& arguments, int* status) {
        const std::string command = std::string(QUORVEL_INSPECT_TOOL) + " --data " + files.path().string() + " " +
                                    arguments + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[256];
        while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
        *status = pipe ? pclose(pipe) : -1;
        return out;
    };
    int status = -1;
    const InspectReport report = InspectReport::parse(runTool("picture p/card.png --json", &status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report["decoder"], "PNG");
    EXPECT_EQ(report["format"], "Rgba8");
    EXPECT_EQ(report["texture"]["internalFormat"], "GL_RGB");
    EXPECT_EQ(report["texture"]["lodBias"], -1.0);

    runTool("picture p/none.png", &status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    runTool("unknown x", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    runTool("picture", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
