/*
 * Writes the GL report to a temporary file, reads it back as lines, then splits them into name and
 * value pairs to check the layout, the flags and the limits expected under Mesa.
 */
#include "app/gl_info.h"

#include "platform/gl/gl_caps.h"
#include "tests/support/scoped_override.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Returns no lines when the temporary file cannot be made, so the caller's size assertion stops
// the test before it indexes them.
std::vector<std::string> reportLines() {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    EXPECT_EQ(runGlInfo(file), 0);
    // The same stream is written and then read, so it must be repositioned in between.
    std::rewind(file);
    std::vector<std::string> lines;
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    std::fclose(file);
    return lines;
}

TEST(GlInfo, ReportsVersionRendererEveryFlagAndTheLimits) {
    const ScopedOverride caps(glCaps);
    const auto lines = reportLines();
    // Two heading lines, one per flag, then three more: registerCombiners, maxTextureSize and
    // maxTextureUnits.
    ASSERT_EQ(lines.size(), 2 + glCapsFlagCount + 3);
    EXPECT_EQ(lines[0].rfind("GL_VERSION ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("GL_RENDERER ", 0), 0u);
    std::map<std::string, std::string> values;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto space = lines[i].find(' ');
        ASSERT_NE(space, std::string::npos) << lines[i];
        // "maxTextureSize 512" becomes key "maxTextureSize" with value "512".
        values[lines[i].substr(0, space)] = lines[i].substr(space + 1);
    }
    for (std::size_t i = 0; i < glCapsFlagCount; ++i) {
        // A flag missing from the report yields an empty string here, which fails the check below.
        const std::string& value = values[glCapsFlags[i].extension];
        EXPECT_TRUE(value == "0" || value == "1") << glCapsFlags[i].extension << " " << value;
    }
    // Mesa: no NVIDIA extensions (combiners come from its fragment programs), no WGL;
    // multitexture present; the default 512 cap applied.
    EXPECT_EQ(values["GL_NV_vertex_array_range"], "0");
    EXPECT_EQ(values["GL_NV_register_combiners"], "1");
    EXPECT_EQ(values["registerCombiners"], "emulated");
    EXPECT_EQ(values["WGL_ARB_pixel_format"], "0");
    EXPECT_EQ(values["GL_ARB_multitexture"], "1");
    EXPECT_EQ(values["GL_EXT_compiled_vertex_array"], "1");  // kept: no vertex array range
    EXPECT_EQ(values["maxTextureSize"], "512");
    EXPECT_GE(std::stoi(values["maxTextureUnits"]), 2);
}

}  // namespace
