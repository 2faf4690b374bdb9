/*
 * Checks the tables and functions behind the configuration dialog without opening a window.
 * Settings are reached in two ways: by control id, through configSelectionChanged and
 * configCheckClicked, and by name and value, through applySettingOption. Both store the same
 * numbers, an index into a combo box's list or 0 and 1 for a switch. The order of the items is
 * therefore part of the meaning of a stored value, and the first test pins it.
 */
#include "app/config_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConfigDialog, ControlsHaveTheirTextsAndItemsInOrder) {
    const std::string expectedItems[3] = {"640x480 800x600 1024x768 1280x960 1600x1200 ", "Trilinear Bilinear Nearest ",
                                          "256x256 512x512 No limit "};
    // The comparison is exact, so the space at the end of the third label counts.
    const char* labels[3] = {"Resolution:", "Texture filtering:", "Maximum texture size: "};
    for (int i = 0; i < 3; ++i) {
        std::string items;
        // Items are joined with a space after each one, which is why the expected strings end in a
        // space. One comparison then covers texts, order and count.
        for (int k = 0; k < configCombos[i].itemCount; ++k) items += std::string(configCombos[i].items[k]) + " ";
        EXPECT_EQ(items, expectedItems[i]);
        EXPECT_STREQ(configCombos[i].label, labels[i]);
        // The ids run on without a gap: 1054 to 1056 for the combo boxes, then 1057 to 1062 for
        // the check boxes. Inserting a control in the middle would shift those after it.
        EXPECT_EQ(configCombos[i].id, 1054 + i);
    }
    const char* checks[6] = {"VSync",
                             "Show FPS at the end",
                             "Use texture compression if possible",
                             "Disable NV_vertex_array_range",
                             "Disable NV_register_combiners",
                             "Full screen at the desktop's resolution"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(configChecks[i].text, checks[i]);
        EXPECT_EQ(configChecks[i].id, 1057 + i);
    }
}

TEST(ConfigDialog, SelectionChangesStoreTheIndex) {
    Settings s;
    configSelectionChanged(s, resolutionComboId, 3);
    configSelectionChanged(s, filteringComboId, 2);
    configSelectionChanged(s, maxTextureComboId, 0);
    EXPECT_EQ(s.resolution, 3);
    EXPECT_EQ(s.textureFiltering, 2);
    EXPECT_EQ(s.maxTextureSize, 0);
    // These three calls must leave the stored values alone. The filter list has indexes 0 to 2, so
    // 3 is the first one past it. VSync starts at 1, so a 0 wrongly stored through its id would
    // show.
    configSelectionChanged(s, resolutionComboId, -1);  // nothing selected
    configSelectionChanged(s, filteringComboId, 3);    // past the list
    configSelectionChanged(s, vsyncCheckId, 0);        // not a combo box
    EXPECT_EQ(s.resolution, 3);
    EXPECT_EQ(s.textureFiltering, 2);
    EXPECT_EQ(s.vsync, 1);
}

TEST(ConfigDialog, CheckBoxesFlipAndTwoClicksRestore) {
    for (const ConfigCheck& check : configChecks) {
        Settings s;
        const int before = s.*check.setting;
        configCheckClicked(s, check.id);
        // Written as 1 - before because the boxes do not all start alike: VSync begins switched
        // on.
        EXPECT_EQ(s.*check.setting, 1 - before) << check.text;
        configCheckClicked(s, check.id);
        EXPECT_EQ(s.*check.setting, before) << check.text;
    }
    Settings s;
    configCheckClicked(s, resolutionComboId);  // not a check box
    // Resolution starts at 0, so a flip by mistake would have made it 1.
    EXPECT_EQ(s.resolution, 0);
}

TEST(ConfigDialog, CommandLineOptionsSetTheSameSettings) {
    const struct {
        const char* name;
        const char* value;
        // A pointer to member names the field each row should change, letting one loop check them
        // all.
        int Settings::*setting;
        int expected;
    } cases[] = {
        {"resolution", "1024x768", &Settings::resolution, 2},
        {"resolution", "1600x1200", &Settings::resolution, 4},
        {"filter", "trilinear", &Settings::textureFiltering, 0},
        {"filter", "bilinear", &Settings::textureFiltering, 1},
        {"filter", "Nearest", &Settings::textureFiltering, 2},
        {"max-texture", "256", &Settings::maxTextureSize, 0},
        {"max-texture", "512", &Settings::maxTextureSize, 1},
        {"max-texture", "none", &Settings::maxTextureSize, 2},
        {"vsync", "off", &Settings::vsync, 0},
        {"vsync", "on", &Settings::vsync, 1},
        {"show-fps", "", &Settings::showFps, 1},
        {"texture-compression", "", &Settings::useTextureCompression, 1},
        {"no-vertex-array-range", "", &Settings::disableVertexArrayRange, 1},
        {"no-register-combiners", "on", &Settings::disableRegisterCombiners, 1},
        {"no-register-combiners", "off", &Settings::disableRegisterCombiners, 0},
        {"fullscreen-desktop", "", &Settings::fullscreenDesktop, 1},
    };
    // Resolution and filter texts become list positions, so 1024x768 gives 2. "Nearest" shows that
    // capitals do not matter. A switch such as show-fps takes an empty value as on.
    for (const auto& c : cases) {
        Settings s;
        EXPECT_TRUE(applySettingOption(s, c.name, c.value)) << c.name << " " << c.value;
        EXPECT_EQ(s.*c.setting, c.expected) << c.name << " " << c.value;
    }
}

TEST(ConfigDialog, UnknownOptionsAndValuesChangeNothing) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"filter", "anisotropic"}, {"max-texture", "1024"}, {"vsync", ""}, {"vsync", "maybe"},
                 {"resolution", "640x48"},  {"show-fps", "2"},       {"gamma", "1"}, {"", ""}};
    // "640x48" is the beginning of a mode's name, which is not enough. VSync refuses the empty
    // value that show-fps accepts.
    for (const auto& c : cases) {
        Settings s;
        EXPECT_FALSE(applySettingOption(s, c.name, c.value)) << c.name << " " << c.value;
        // Compared with untouched Settings instead of fixed numbers, so a changed default does not
        // break the test.
        const Settings defaults;
        EXPECT_EQ(s.textureFiltering, defaults.textureFiltering);
        EXPECT_EQ(s.maxTextureSize, defaults.maxTextureSize);
        EXPECT_EQ(s.vsync, defaults.vsync);
        EXPECT_EQ(s.resolution, defaults.resolution);
        EXPECT_EQ(s.showFps, defaults.showFps);
    }
}

}  // namespace
