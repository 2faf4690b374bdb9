/*
 * Checks how the viewer's choices in Settings and the driver's abilities in GlCaps combine into
 * RenderSettings. Both group functions take the caps by reference and switch entries off or lower
 * them in place, so the caps are input and result at once and each table case starts from fresh
 * ones. No GL context is needed, since driverWith makes up the driver. The last test runs the
 * forms without arguments, which work on the globals.
 */
#include "app/render_settings.h"

#include "platform/gl/gl_caps.h"
#include "tests/support/scoped_override.h"

#include <gtest/gtest.h>

namespace {

// Multitexture, combiners and compression are offered from the start, so a 0 found in one of them
// later was put there by the settings, unless the test cleared it itself.
GlCaps driverWith(int limit, int vertexArrayRange, int compiledArrays) {
    GlCaps caps;
    caps.ARB_multitexture = 1;
    caps.maxTextureSize = limit;
    caps.NV_vertex_array_range = vertexArrayRange;
    caps.EXT_compiled_vertex_array = compiledArrays;
    caps.NV_register_combiners = 1;
    caps.ARB_texture_compression = 1;
    return caps;
}

TEST(RenderSettings, FirstGroupSetsMinificationFilterClientArraysAndMultitexture) {
    const struct {
        int filtering, minFilter;
    } cases[] = {{0, 9987}, {1, 9985}, {2, 9728}};
    for (const auto& c : cases) {
        Settings s;
        s.textureFiltering = c.filtering;
        s.noClientArrays = 1;
        RenderSettings r;
        GlCaps caps = driverWith(2048, 0, 1);
        applyRenderSettingsFirstGroup(s, r, caps);
        EXPECT_EQ(r.minFilter, c.minFilter);
        EXPECT_EQ(r.noClientArrays, 1);
        EXPECT_EQ(caps.ARB_multitexture, 1);
        EXPECT_EQ(r.magFilter, 9729);  // second group's business
    }
    Settings s;
    s.useMultitexture = 0;
    RenderSettings r;
    GlCaps caps = driverWith(2048, 0, 1);
    applyRenderSettingsFirstGroup(s, r, caps);
    EXPECT_EQ(caps.ARB_multitexture, 0);
}

// The result is the smaller of the choice's cap and the driver's limit: choice 0 caps at 256,
// choice 1 at 512, and choice 2 keeps the limit. Choice 1 on a driver limited to 256 thus gives
// 256, not 512.
TEST(RenderSettings, MaximumTextureSizeNeverExceedsTheDriverLimit) {
    const struct {
        int choice, limit, expected;
    } cases[] = {{0, 2048, 256}, {1, 2048, 512}, {2, 2048, 2048}, {1, 512, 512},
                 {1, 256, 256},  {0, 128, 128},  {2, 256, 256}};
    for (const auto& c : cases) {
        Settings s;
        s.maxTextureSize = c.choice;
        RenderSettings r;
        GlCaps caps = driverWith(c.limit, 0, 0);
        applyRenderSettingsSecondGroup(s, r, caps);
        EXPECT_EQ(caps.maxTextureSize, c.expected) << "choice " << c.choice << " limit " << c.limit;
    }
}

TEST(RenderSettings, VertexArrayRangeAndCompiledArraysAreNeverBothOn) {
    const struct {
        int disableRange, allowRange, offered, range, compiled;
    } cases[] = {
        {0, 1, 1, 1, 0},  // both offered: the range wins
        {1, 1, 1, 0, 1},  // disabled by the viewer: compiled arrays stay in use
        {0, 0, 1, 0, 1},  // not allowed
        {0, 1, 0, 0, 1},  // not offered (Mesa)
    };
    for (const auto& c : cases) {
        Settings s;
        s.disableVertexArrayRange = c.disableRange;
        s.allowVertexArrayRange = c.allowRange;
        RenderSettings r;
        // Compiled arrays are offered in every case, so a 0 in the last column means the range
        // displaced them.
        GlCaps caps = driverWith(2048, c.offered, 1);
        applyRenderSettingsSecondGroup(s, r, caps);
        EXPECT_EQ(caps.NV_vertex_array_range, c.range);
        EXPECT_EQ(caps.EXT_compiled_vertex_array, c.compiled);
    }
}

TEST(RenderSettings, SecondGroupSwitchesCombinersMagnificationAndCompression) {
    Settings s;
    RenderSettings r;
    GlCaps caps = driverWith(2048, 0, 1);
    applyRenderSettingsSecondGroup(s, r, caps);
    EXPECT_EQ(caps.NV_register_combiners, 1);
    EXPECT_EQ(r.magFilter, 9729);
    EXPECT_EQ(r.useCompression, 0);

    s.disableRegisterCombiners = 1;
    s.magnificationFilter = 1;
    s.useTextureCompression = 1;
    applyRenderSettingsSecondGroup(s, r, caps);
    EXPECT_EQ(caps.NV_register_combiners, 0);
    EXPECT_EQ(r.magFilter, 9728);
    EXPECT_EQ(r.useCompression, 1);

    // A fresh object, because r already holds 1 from the call before. The settings still ask for
    // compression, so the 0 comes from the missing extension.
    RenderSettings withoutExtension;
    caps.ARB_texture_compression = 0;
    applyRenderSettingsSecondGroup(s, withoutExtension, caps);
    EXPECT_EQ(withoutExtension.useCompression, 0);
}

TEST(RenderSettings, GlobalFormsWorkOnTheGlobals) {
    const ScopedOverride keptSettings(settings);
    const ScopedOverride keptRender(renderSettings);
    const ScopedOverride caps(glCaps);
    settings.textureFiltering = 2;
    settings.maxTextureSize = 0;
    // A limit above the 256 of choice 0, so the 256 expected below can only come from the setting.
    glCaps.maxTextureSize = 1024;
    applyRenderSettingsFirstGroup();
    applyRenderSettingsSecondGroup();
    EXPECT_EQ(renderSettings.minFilter, 9728);
    EXPECT_EQ(glCaps.maxTextureSize, 256);
}

}  // namespace
