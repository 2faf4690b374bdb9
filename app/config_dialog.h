#pragma once
// The "Advanced Configuration" dialog: its controls, the commands that change Settings
// (shared with the command line), and its drawing with Dear ImGui.

#include "platform/settings.h"

#include <string_view>

// Control ids of the dialog.
enum ConfigControlId {
    configOkId = 1,
    configCancelId = 2,  // Esc
    resolutionComboId = 1054,
    filteringComboId = 1055,
    maxTextureComboId = 1056,
    vsyncCheckId = 1057,
    showFpsCheckId = 1058,
    compressionCheckId = 1059,
    noVertexArrayRangeCheckId = 1060,
    noRegisterCombinersCheckId = 1061,
    fullscreenDesktopCheckId = 1062,
};

struct ConfigCombo {
    int id;
    const char* label;
    int Settings::*setting;
    const char* const* items;
    int itemCount;
    const char* const* optionValues;  // the command-line words for the items, same order
};

struct ConfigCheck {
    int id;
    const char* text;
    int Settings::*setting;
    const char* optionName;  // the command-line switch setting it to 1
};

// In dialog order.
extern const ConfigCombo configCombos[3];
extern const ConfigCheck configChecks[6];

// A new selection in a combo box: stores it in its setting. Unknown ids and selections
// outside the item list change nothing (a list box gives -1 while nothing is selected).
void configSelectionChanged(Settings& target, int comboId, int selection);
// A click on a check box: its setting becomes 1 - setting.
void configCheckClicked(Settings& target, int checkId);

// Applies one command-line option to the settings, through the same controls:
//   "resolution" 640x480 | 800x600 | 1024x768 | 1280x960 | 1600x1200
//   "filter" trilinear | bilinear | nearest
//   "max-texture" 256 | 512 | none
//   "vsync" on | off
//   "show-fps", "texture-compression", "no-vertex-array-range", "no-register-combiners",
//   "fullscreen-desktop" with an empty value or "on" (set) or "off" (clear).
// Values also match the dialog's item texts; case is ignored. Returns false, changing
// nothing, for an unknown name or value.
bool applySettingOption(Settings& target, std::string_view name, std::string_view value);

// Dialog units become pixels at this factor in both directions.
constexpr int dialogUnitPixels = 2;

// Draws the dialog as a modal ImGui window inside the current frame, changing target as the
// controls are used. Returns false once OK or Esc closed it; both keep every change.
bool drawConfigDialog(Settings& target);
