/*
 * Checks how extension names and a driver's answers become the flags, limits and entry points held
 * in the global glCaps. The string tests call the matchers directly; the Loader tests feed
 * loadGlExtensions() a made-up driver, and the last one reads a real context. glCaps, missing and
 * the message sink are shared globals, so the fixture resets them before each of its tests. A test
 * has to fill missing before it calls load(), because the lookups happen during that call.
 */
#include "platform/gl_caps.h"

#include "platform/diagnostics.h"
#include "tests/support/gl_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(ExtensionString, FindsOnlyWholeEntries) {
    const char* list = "GL_EXT_texture_env_combine GL_EXT_texture_env_add";
    struct Case {
        const char* extensions;
        const char* name;
        int found;
    } cases[] = {
        {list, "GL_EXT_texture_env_combine", 1},
        {list, "GL_EXT_texture_env_add", 1},
        {list, "GL_EXT_texture_env", 0},            // only the start of entries
        {list, "texture_env_add", 0},               // only the end of an entry
        {list, "GL_EXT_texture_env_combine GL_EXT_texture_env_add", 0},  // a name with a space
        {list, "", 0},
        {"GL_ARB_multitexture_extra X_GL_ARB_multitexture GL_ARB_multitexture", "GL_ARB_multitexture", 1},
        {"GL_ARB_multitexture_extra X_GL_ARB_multitexture", "GL_ARB_multitexture", 0},
        {"GL_A ", "GL_A", 1},  // a trailing space ends the entry
        {"", "GL_A", 0},
        {nullptr, "GL_A", 0},
    };
    // The loop uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(hasExtension(c.extensions, c.name), c.found) << c.name;
}

TEST(ExtensionString, ThereIsNoWglString) {
    EXPECT_EQ(hasWglExtension("WGL_ARB_pixel_format"), 0);
    EXPECT_EQ(hasWglExtension("WGL_EXT_swap_control"), 0);
}

// A driver described by its extension string, two limits and a set of missing entry points.
std::set<std::string> missing;
void someEntryPoint() {}
// Every name not listed in missing gets the same non-null address. That is enough for null checks,
// but a pointer loaded this way must not be called, since its real signature differs from
// someEntryPoint's.
void* fakeProcAddress(const char* name) {
    return missing.count(name) ? nullptr : reinterpret_cast<void*>(&someEntryPoint);
}
// The two limits have distinct values, and any other query yields -1, so a limit read under the
// wrong name shows up in the checks.
int fakeInteger(GLenum name) { return name == GL_MAX_TEXTURE_SIZE ? 2048 : name == GL_MAX_TEXTURE_UNITS_ARB ? 4 : -1; }

class Loader : public ::testing::Test {
protected:
    // Copied while the fixture is constructed, which is before SetUp() clears glCaps, so
    // TearDown() can put the earlier contents back.
    GlCaps savedCaps = glCaps;
    std::vector<std::string> messages;

    void SetUp() override {
        glCaps = GlCaps{};
        missing.clear();
        // The sink captures this, so TearDown() has to replace it before the fixture object is
        // destroyed.
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        setMessageSink({});
        glCaps = savedCaps;
    }
    void load(const char* extensions, int swapInterval = 0) {
        loadGlExtensions(GlExtensionSource{extensions, &fakeInteger, &fakeProcAddress, swapInterval});
    }
};

TEST_F(Loader, EveryFlagFollowsItsExtensionEntry) {
    std::string all;
    // Starts at 2 to leave the first two table entries out of the string. Each name is followed by
    // a space, the last one too, which the matcher accepts as the end of an entry.
    for (std::size_t i = 2; i < glCapsFlagCount; ++i) all += std::string(glCapsFlags[i].extension) + " ";
    load(all.c_str());
    for (std::size_t i = 2; i < glCapsFlagCount; ++i) EXPECT_EQ(glCaps.*glCapsFlags[i].flag, 1) << glCapsFlags[i].extension;
    EXPECT_EQ(glCaps.WGL_ARB_pixel_format, 0);
    EXPECT_EQ(glCaps.WGL_ARB_pbuffer, 0);
    EXPECT_EQ(glCaps.maxTextureUnits, 4);
    EXPECT_EQ(glCaps.maxTextureSize, 2048);
    EXPECT_NE(glCaps.glMultiTexCoord4svARB, nullptr);
    EXPECT_NE(glCaps.glSecondaryColorPointerEXT, nullptr);
    EXPECT_NE(glCaps.glVertexWeightPointerEXT, nullptr);
    EXPECT_NE(glCaps.glFogCoordPointerEXT, nullptr);
    EXPECT_NE(glCaps.glGetFinalCombinerInputParameterivNV, nullptr);
    EXPECT_NE(glCaps.glGetCompressedTexImageARB, nullptr);
    EXPECT_NE(glCaps.wglAllocateMemoryNV, nullptr);
    EXPECT_NE(glCaps.wglSwapIntervalEXT, nullptr);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Loader, AbsentExtensionsStayClearSilently) {
    // The second entry merely begins with GL_ARB_multitexture, so it must not set that flag.
    load("GL_EXT_bgra GL_ARB_multitexture_not");
    EXPECT_EQ(glCaps.EXT_bgra, 1);
    EXPECT_EQ(glCaps.ARB_multitexture, 0);
    EXPECT_EQ(glCaps.maxTextureUnits, 1);  // not queried without multitexture
    EXPECT_EQ(glCaps.maxTextureSize, 2048);
    EXPECT_EQ(glCaps.glActiveTextureARB, nullptr);
    EXPECT_EQ(glCaps.NV_vertex_array_range, 0);
    EXPECT_EQ(glCaps.WGL_EXT_swap_control, 0);
    EXPECT_EQ(glCaps.wglSwapIntervalEXT, nullptr);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Loader, SwapControlComesFromSdlOrTheString) {
    load("", 1);
    EXPECT_EQ(glCaps.WGL_EXT_swap_control, 1);
    EXPECT_NE(glCaps.wglGetSwapIntervalEXT, nullptr);
    // Cleared between the loads so that the flag seen after the second one cannot be left over
    // from the first, where the interval argument of 1 set it.
    glCaps = GlCaps{};
    load("WGL_EXT_swap_control", 0);
    EXPECT_EQ(glCaps.WGL_EXT_swap_control, 1);
}

TEST_F(Loader, MissingEntryPointsOfTheLastThreeGroupsAreReportedAndKeepTheirFlags) {
    // Nine names are missing but only seven messages are expected: glLockArraysEXT and
    // glActiveTextureARB go unreported and just leave null pointers.
    missing = {"glVertexArrayRangeNV",    "glXFreeMemoryNV",           "glCombinerParameterfvNV",
               "glCombinerInputNV",       "glGetCombinerOutputParameterivNV", "glCompressedTexImage2DARB",
               "glGetCompressedTexImageARB", "glLockArraysEXT",        "glActiveTextureARB"};
    load("GL_ARB_multitexture GL_EXT_compiled_vertex_array GL_NV_vertex_array_range GL_NV_register_combiners "
         "GL_ARB_texture_compression");
    // Text and order are both compared exactly, including the varying number of equals and
    // exclamation marks. The entry looked up as glXFreeMemoryNV is reported as wglFreeMemoryNV.
    EXPECT_THAT(messages, ::testing::ElementsAre("glVertexArrayRangeNV==NULL!!!!", "wglFreeMemoryNV==NULL!!!!",
                                                 "glCombinerParameterfvNV=NULL!!!", "glCombinerInputNV==NULL!!!",
                                                 "glGetCombinerOutputParameterivNV==NULL!!!",
                                                 "glCompressedTexImage2DARB=NULL!!!",
                                                 "glGetCompressedTexImageARB=NULL!!!"));
    EXPECT_EQ(glCaps.NV_vertex_array_range, 1);
    EXPECT_EQ(glCaps.NV_register_combiners, 1);
    EXPECT_EQ(glCaps.ARB_texture_compression, 1);
    EXPECT_EQ(glCaps.EXT_compiled_vertex_array, 1);
    EXPECT_EQ(glCaps.glLockArraysEXT, nullptr);
    // Each pointer is looked up on its own, so a missing lock function does not clear its unlock
    // partner.
    EXPECT_NE(glCaps.glUnlockArraysEXT, nullptr);
    EXPECT_EQ(glCaps.glActiveTextureARB, nullptr);
}

TEST_F(Loader, NoWglStringLeavesTheWglFlagsClear) {
    loadWglExtensions();
    EXPECT_EQ(glCaps.WGL_ARB_pixel_format, 0);
    EXPECT_EQ(glCaps.WGL_ARB_pbuffer, 0);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Loader, MesaContextIsReadCorrectly) {
    // The context has to exist before the loaders run, as they now ask the real driver instead of
    // the fakes.
    TestGlContext context(32, 32);
    if (!context.ok()) GTEST_SKIP() << "no GL context";
    loadWglExtensions();
    loadGlExtensions();
    for (std::size_t i = 0; i < glCapsFlagCount; ++i) {
        const char* name = glCapsFlags[i].extension;
        if (std::string(name) == "WGL_EXT_swap_control") continue;  // also served by SDL
        EXPECT_EQ(glCaps.*glCapsFlags[i].flag, hasGlExtension(name)) << name;
    }
    EXPECT_EQ(glCaps.NV_vertex_array_range, 0);
    EXPECT_EQ(glCaps.NV_register_combiners, 0);
    EXPECT_EQ(glCaps.ARB_multitexture, 1);
    EXPECT_NE(glCaps.glActiveTextureARB, nullptr);
    EXPECT_NE(glCaps.glMultiTexCoord2fvARB, nullptr);
    GLint size = 0, units = 0;
    // Asks the driver directly, so the cached limits are compared with an independent reading.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    EXPECT_EQ(glCaps.maxTextureSize, size);
    EXPECT_EQ(glCaps.maxTextureUnits, units);
    EXPECT_GE(units, 2);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

}  // namespace
