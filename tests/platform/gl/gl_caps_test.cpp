/*
 * Checks how driver capabilities are found: whole names are matched in an extension string,
 * matches become flags in glCaps, and entry points fill a GlDispatch table. The fixture's load()
 * passes a made-up source and a local table, so those tests need no context; the Mesa test loads
 * from a live one and reads the global glDispatch. glCaps is shared by the whole program, so the
 * fixture saves, clears and restores it. Messages are collected as well, because staying silent is
 * part of the expected result in many cases.
 */
#include "platform/gl/gl_caps.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_dispatch.h"
#include "tests/support/gl_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Names parameterised cases after their `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest builds the test name from this, so the name fields hold letters only and must
    // differ within a suite.
    return info.param.name;
}

struct LookupCase {
    const char* name;
    const char* extensions;
    const char* extension;
    int found;
};
// GoogleTest finds this through the argument's namespace; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

// Both entries begin with GL_EXT_texture_env, so a plain substring search would report that
// shorter name as present.
const char* const combineAndAdd = "GL_EXT_texture_env_combine GL_EXT_texture_env_add";
// The rows separate whole entries from partial matches. In WholeEntryAfterLongerOnes the name
// first turns up inside two longer entries, so the search has to go on after a rejected match to
// reach the third.
const LookupCase lookupCases[] = {
    {"FirstEntry", combineAndAdd, "GL_EXT_texture_env_combine", 1},
    {"LastEntry", combineAndAdd, "GL_EXT_texture_env_add", 1},
    {"NotTheStartOfAnEntry", combineAndAdd, "GL_EXT_texture_env", 0},
    {"NotTheEndOfAnEntry", combineAndAdd, "texture_env_add", 0},
    {"NotANameWithASpace", combineAndAdd, "GL_EXT_texture_env_combine GL_EXT_texture_env_add", 0},
    {"NotAnEmptyName", combineAndAdd, "", 0},
    {"WholeEntryAfterLongerOnes", "GL_ARB_multitexture_extra X_GL_ARB_multitexture GL_ARB_multitexture",
     "GL_ARB_multitexture", 1},
    {"OnlyLongerEntries", "GL_ARB_multitexture_extra X_GL_ARB_multitexture", "GL_ARB_multitexture", 0},
    {"TrailingSpaceEndsTheEntry", "GL_A ", "GL_A", 1},
    {"EmptyString", "", "GL_A", 0},
    {"NullString", nullptr, "GL_A", 0},
};

class ExtensionString : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ExtensionString, FindsOnlyWholeEntries) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(hasExtension(c.extensions, c.extension), c.found);
}
INSTANTIATE_TEST_SUITE_P(Lookups, ExtensionString, ::testing::ValuesIn(lookupCases), caseName<LookupCase>);

TEST(WglExtensionString, ThereIsNone) {
    for (const char* name : {"WGL_ARB_pixel_format", "WGL_EXT_swap_control"})
        EXPECT_EQ(hasWglExtension(name), 0) << name;
}

// A driver described by its extension string, two limits and a set of missing entry points.
std::set<std::string> missing;
// Lends its address to every name the fake lookup resolves; the tests compare stored pointers with
// null.
void someEntryPoint() {}
void* fakeProcAddress(const char* name) {
    return missing.count(name) ? nullptr : reinterpret_cast<void*>(&someEntryPoint);
}
// Any other query answers -1, so a limit read under the wrong name cannot pass for 2048 or 4.
int fakeInteger(GLenum name) { return name == GL_MAX_TEXTURE_SIZE ? 2048 : name == GL_MAX_TEXTURE_UNITS_ARB ? 4 : -1; }

class Loader : public ::testing::Test {
protected:
    GlCaps savedCaps = glCaps;
    // Zeroed, so an entry the loader leaves alone reads as null.
    GlDispatch table{};  // the entry points the fake driver hands out
    std::vector<std::string> messages;

    void SetUp() override {
        glCaps = GlCaps{};
        // This set outlives a test, so names left by the previous one are dropped here.
        missing.clear();
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        // The sink captures this fixture and must not outlive it.
        setMessageSink({});
        glCaps = savedCaps;
    }
    // By default SDL offers no swap interval, which leaves the extension string as the only source
    // of that flag.
    void load(const char* extensions, int swapInterval = 0) {
        loadGlExtensions(GlExtensionSource{extensions, &fakeInteger, &fakeProcAddress, swapInterval}, table);
    }
};

TEST_F(Loader, EveryFlagFollowsItsExtensionEntry) {
    std::string all;
    // Both loops skip rows 0 and 1 of the table, and the two WGL_ARB flags checked below are
    // expected to stay 0 after this load.
    for (std::size_t i = 2; i < glCapsFlagCount; ++i) all += std::string(glCapsFlags[i].extension) + " ";
    load(all.c_str());
    // A row pairs an extension name with a pointer to a GlCaps member, so this reads the field
    // that belongs to the name.
    for (std::size_t i = 2; i < glCapsFlagCount; ++i) EXPECT_EQ(glCaps.*glCapsFlags[i].flag, 1) << glCapsFlags[i].extension;
    EXPECT_EQ(glCaps.WGL_ARB_pixel_format, 0);
    EXPECT_EQ(glCaps.WGL_ARB_pbuffer, 0);
    EXPECT_EQ(glCaps.maxTextureUnits, 4);
    EXPECT_EQ(glCaps.maxTextureSize, 2048);
    EXPECT_NE(table.multiTexCoord2fv, nullptr);
    EXPECT_NE(table.getFinalCombinerInputParameteriv, nullptr);
    EXPECT_NE(table.allocateMemory, nullptr);
    EXPECT_NE(table.swapInterval, nullptr);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

// A driver offering every extension the table names fills every entry of it.
TEST_F(Loader, ADriverOfferingEveryExtensionFillsTheWholeTable) {
    std::string all;
// Adjacent literals join into the name plus a space. An extension with several entries is added
// once for each, which a whole-entry lookup tolerates.
#define QUORVEL_OFFER(member, function, type, extension) all += extension " ";
    QUORVEL_GL_EXTENSION_ENTRIES(QUORVEL_OFFER)
#undef QUORVEL_OFFER
    load(all.c_str());
// The macro stamps out one check per table entry, and the function name in the message tells which
// one was null.
#define QUORVEL_EXPECT_CORE(member, function) EXPECT_NE(table.member, nullptr) << #function;
#define QUORVEL_EXPECT_EXTENSION(member, function, type, extension) EXPECT_NE(table.member, nullptr) << #function;
    QUORVEL_GL_CORE_ENTRIES(QUORVEL_EXPECT_CORE)
    QUORVEL_GL_EXTENSION_ENTRIES(QUORVEL_EXPECT_EXTENSION)
#undef QUORVEL_EXPECT_CORE
#undef QUORVEL_EXPECT_EXTENSION
}

TEST_F(Loader, AbsentExtensionsStayClearSilently) {
    // The second word starts with GL_ARB_multitexture but is longer, so the flag must stay clear.
    load("GL_EXT_bgra GL_ARB_multitexture_not");
    EXPECT_EQ(glCaps.EXT_bgra, 1);
    EXPECT_EQ(glCaps.ARB_multitexture, 0);
    EXPECT_EQ(glCaps.maxTextureUnits, 1);  // not queried without multitexture
    EXPECT_EQ(glCaps.maxTextureSize, 2048);
    EXPECT_EQ(table.activeTexture, nullptr);
    EXPECT_EQ(table.combinerInput, nullptr);
    EXPECT_EQ(glCaps.NV_vertex_array_range, 0);
    EXPECT_EQ(glCaps.WGL_EXT_swap_control, 0);
    EXPECT_EQ(table.swapInterval, nullptr);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

// WGL_EXT_swap_control is on when SDL can set the swap interval or the string names it; its
// entry point comes from SDL.
struct SwapControlCase {
    const char* name;
    const char* extensions;
    int swapIntervalAvailable;
    int flag;
    // Whether table.swapInterval should be filled. FromSdl expects it with no mention in the
    // string, FromTheString with the SDL flag at 0.
    bool entryPoints;
};
void PrintTo(const SwapControlCase& c, std::ostream* out) { *out << c.name; }

const SwapControlCase swapControlCases[] = {
    {"FromSdl", "", 1, 1, true},
    {"FromTheString", "WGL_EXT_swap_control", 0, 1, true},
    {"Neither", "GL_EXT_bgra", 0, 0, false},
};

// WithParamInterface adds GetParam without a second Test base, since Loader already brings one.
class SwapControl : public Loader, public ::testing::WithParamInterface<SwapControlCase> {};

TEST_P(SwapControl, ComesFromSdlOrTheString) {
    const SwapControlCase& c = GetParam();
    load(c.extensions, c.swapIntervalAvailable);
    EXPECT_EQ(glCaps.WGL_EXT_swap_control, c.flag);
    EXPECT_EQ(table.swapInterval != nullptr, c.entryPoints);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}
INSTANTIATE_TEST_SUITE_P(Loader, SwapControl, ::testing::ValuesIn(swapControlCases), caseName<SwapControlCase>);

TEST_F(Loader, MissingEntryPointsOfTheLastThreeGroupsAreReportedAndKeepTheirFlags) {
    // Seven lookups fail but five messages follow: glLockArraysEXT and glActiveTextureARB stay
    // unreported. The lookup asks for glXFreeMemoryNV while the message speaks of wglFreeMemoryNV.
    missing = {"glVertexArrayRangeNV",    "glXFreeMemoryNV",           "glCombinerParameterfvNV",
               "glCombinerInputNV",       "glGetCombinerOutputParameterivNV", "glLockArraysEXT",
               "glActiveTextureARB"};
    load("GL_ARB_multitexture GL_EXT_compiled_vertex_array GL_NV_vertex_array_range GL_NV_register_combiners "
         "GL_ARB_texture_compression");
    EXPECT_THAT(messages, ::testing::ElementsAre("glVertexArrayRangeNV==NULL!!!!", "wglFreeMemoryNV==NULL!!!!",
                                                 "glCombinerParameterfvNV=NULL!!!", "glCombinerInputNV==NULL!!!",
                                                 "glGetCombinerOutputParameterivNV==NULL!!!"));
    // A flag says that the extension was offered, not that its entries are filled: lockArrays is
    // null below although its flag is 1. Callers have to test the pointer as well.
    EXPECT_EQ(glCaps.NV_vertex_array_range, 1);
    EXPECT_EQ(glCaps.NV_register_combiners, 1);
    EXPECT_EQ(glCaps.ARB_texture_compression, 1);
    EXPECT_EQ(glCaps.EXT_compiled_vertex_array, 1);
    EXPECT_EQ(table.lockArrays, nullptr);
    // One missing function does not stop its neighbour in the same extension from being loaded.
    EXPECT_NE(table.unlockArrays, nullptr);
    EXPECT_EQ(table.activeTexture, nullptr);
}

// The fragment-program emulation stands in only where the driver has no combiners of its own
// and offers every fragment-program entry point.
TEST_F(Loader, CombinersAreEmulatedOnlyWithoutNativeOnesAndWithFragmentPrograms) {
    struct Case {
        const char* what;
        const char* extensions;
        const char* missingEntryPoint;
        int flag, emulated;
    };
    const Case cases[] = {
        {"native", "GL_NV_register_combiners GL_ARB_fragment_program", "", 1, 0},
        {"fragment programs", "GL_ARB_fragment_program", "", 1, 1},
        {"a fragment-program entry point missing", "GL_ARB_fragment_program", "glProgramStringARB", 0, 0},
        {"neither", "GL_EXT_bgra", "", 0, 0},
    };
    for (const Case& c : cases) {
        glCaps = GlCaps{};
        // The table is not cleared between cases. The second case fills combinerInput and the
        // third expects null, so a load must also replace what an earlier load stored.
        missing = {c.missingEntryPoint};
        load(c.extensions);
        EXPECT_EQ(glCaps.NV_register_combiners, c.flag) << c.what;
        EXPECT_EQ(glCaps.registerCombinersEmulated, c.emulated) << c.what;
        EXPECT_EQ(table.combinerInput != nullptr, c.flag == 1) << c.what;
    }
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Loader, NoWglStringLeavesTheWglFlagsClear) {
    // SetUp has cleared the flags and no context exists here, so the call has nothing to switch
    // on.
    loadWglExtensions();
    EXPECT_EQ(glCaps.WGL_ARB_pixel_format, 0);
    EXPECT_EQ(glCaps.WGL_ARB_pbuffer, 0);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Loader, MesaContextIsReadCorrectly) {
    TestGlContext context(32, 32);
    if (!context.ok()) GTEST_SKIP() << "no GL context";
    // These overloads take no source: they read the current context, so the context has to be
    // created first.
    loadWglExtensions();
    loadGlExtensions();
    for (std::size_t i = 0; i < glCapsFlagCount; ++i) {
        const char* name = glCapsFlags[i].extension;
        if (std::string(name) == "WGL_EXT_swap_control") continue;  // also served by SDL
        if (std::string(name) == "GL_NV_register_combiners") continue;  // emulated, below
        EXPECT_EQ(glCaps.*glCapsFlags[i].flag, hasGlExtension(name)) << name;
    }
    EXPECT_EQ(glCaps.NV_vertex_array_range, 0);
    // Mesa has no combiners of its own; its fragment programs serve them.
    EXPECT_EQ(hasGlExtension("GL_NV_register_combiners"), 0);
    EXPECT_EQ(glCaps.NV_register_combiners, 1);
    EXPECT_EQ(glCaps.registerCombinersEmulated, 1);
    EXPECT_NE(glDispatch.finalCombinerInput, nullptr);
    EXPECT_EQ(glCaps.ARB_multitexture, 1);
    EXPECT_NE(glDispatch.activeTexture, nullptr);
    EXPECT_NE(glDispatch.multiTexCoord2fv, nullptr);
    // The limits are asked from the driver directly and serve as the reference for the values the
    // loader stored.
    GLint size = 0, units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    EXPECT_EQ(glCaps.maxTextureSize, size);
    EXPECT_EQ(glCaps.maxTextureUnits, units);
    EXPECT_GE(units, 2);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

}  // namespace
