/*
 * Keeps the advanced settings in two tables, one for choices from a list and one for on/off
 * switches, and changes them either from an ImGui dialog or from named text options. Each table
 * row ties a control id to its texts and to a member pointer into Settings, so both routes find a
 * row and end in the same two change functions. Changes land in the caller's Settings at once. The
 * dialog is redrawn on each call, and its result tells the caller whether it is still open.
 */
#include "app/config_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>

namespace {

// A position in these lists is the number stored in the setting: "1024x768" is 2, as in the
// command line's own table. Reordering the items changes what a stored number means.
constexpr const char* resolutionItems[] = {"640x480", "800x600", "1024x768", "1280x960", "1600x1200"};
constexpr const char* filteringItems[] = {"Trilinear", "Bilinear", "Nearest"};
// Runs parallel to the display texts above: "bilinear" and "Bilinear" must share index 1.
constexpr const char* filteringWords[] = {"trilinear", "bilinear", "nearest"};
constexpr const char* maxTextureItems[] = {"256x256", "512x512", "No limit"};
constexpr const char* maxTextureWords[] = {"256", "512", "none"};

// Ignores case; texts of different lengths are never equal. The casts keep a negative char out of
// std::tolower, where it would be undefined.
bool sameText(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const ConfigCombo* findCombo(int id) {
    for (const ConfigCombo& combo : configCombos)
        if (combo.id == id) return &combo;
    return nullptr;
}

const ConfigCheck* findCheck(int id) {
    for (const ConfigCheck& check : configChecks)
        if (check.id == id) return &check;
    return nullptr;
}

// Positions and sizes in dialog units.
struct DialogRect {
    int x, y, w, h;
};

ImVec2 pixels(int x, int y) { return ImVec2(float(x * dialogUnitPixels), float(y * dialogUnitPixels)); }

}  // namespace

// The row order must match the label and combo rectangles in drawConfigDialog, which are picked by
// the same index. Each item count must fit both of the row's text arrays.
const ConfigCombo configCombos[3] = {
    {resolutionComboId, "Resolution:", &Settings::resolution, resolutionItems, 5, resolutionItems},
    {filteringComboId, "Texture filtering:", &Settings::textureFiltering, filteringItems, 3, filteringWords},
    {maxTextureComboId, "Maximum texture size: ", &Settings::maxTextureSize, maxTextureItems, 3, maxTextureWords},
};

const ConfigCheck configChecks[6] = {
    {vsyncCheckId, "VSync", &Settings::vsync, "vsync"},
    {showFpsCheckId, "Show FPS at the end", &Settings::showFps, "show-fps"},
    {compressionCheckId, "Use texture compression if possible", &Settings::useTextureCompression,
     "texture-compression"},
    {noVertexArrayRangeCheckId, "Disable NV_vertex_array_range", &Settings::disableVertexArrayRange,
     "no-vertex-array-range"},
    {noRegisterCombinersCheckId, "Disable NV_register_combiners", &Settings::disableRegisterCombiners,
     "no-register-combiners"},
    {fullscreenDesktopCheckId, "Full screen at the desktop's resolution", &Settings::fullscreenDesktop,
     "fullscreen-desktop"},
};

// An unknown id or an index outside the list leaves the settings as they were.
void configSelectionChanged(Settings& target, int comboId, int selection) {
    const ConfigCombo* combo = findCombo(comboId);
    if (!combo || selection < 0 || selection >= combo->itemCount) return;
    target.*combo->setting = selection;
}

void configCheckClicked(Settings& target, int checkId) {
    // Flips between 0 and 1, so the setting must already hold one of the two.
    if (const ConfigCheck* check = findCheck(checkId)) target.*check->setting = 1 - target.*check->setting;
}

// Returns false, with nothing changed, for an unknown name or a value that does not fit it.
bool applySettingOption(Settings& target, std::string_view name, std::string_view value) {
    const struct {
        const char* name;
        int id;
    } comboOptions[] = {{"resolution", resolutionComboId}, {"filter", filteringComboId}, {"max-texture", maxTextureComboId}};
    for (const auto& option : comboOptions) {
        if (name != option.name) continue;
        // Dereferenced unchecked, so every id in comboOptions needs a row in configCombos.
        const ConfigCombo& combo = *findCombo(option.id);
        // Either spelling matches: for max-texture, "none" and "No limit" both select index 2.
        for (int i = 0; i < combo.itemCount; ++i)
            if (sameText(value, combo.optionValues[i]) || sameText(value, combo.items[i])) {
                configSelectionChanged(target, combo.id, i);
                return true;
            }
        return false;
    }
    for (const ConfigCheck& check : configChecks) {
        if (name != check.optionName) continue;
        const bool isVsync = check.id == vsyncCheckId;
        int wanted;
        // An empty value means on for a plain switch such as show-fps; vsync has to be given "on"
        // or "off".
        if (sameText(value, "on") || (value.empty() && !isVsync)) wanted = 1;
        else if (sameText(value, "off")) wanted = 0;
        else return false;
        // A click toggles, so it is sent only when the value differs; "on" for a setting already
        // at 1 would otherwise turn it off.
        if (target.*check.setting != wanted) configCheckClicked(target, check.id);
        return true;
    }
    return false;
}

// Call once per ImGui frame while the dialog is wanted, and stop once it returns false: a further
// call would open the popup again. Esc closes it just as OK does and undoes nothing.
bool drawConfigDialog(Settings& target) {
    static constexpr DialogRect dialog{0, 0, 169, 146};
    static constexpr DialogRect labels[3] = {{13, 6, 42, 12}, {12, 20, 54, 12}, {11, 34, 72, 12}};
    static constexpr DialogRect combos[3] = {{89, 6, 65, 73}, {89, 20, 65, 46}, {89, 34, 65, 49}};
    // The desktop check box takes the room above the OK button, which moves down: the dialog
    // keeps its size and fits in the launcher.
    static constexpr DialogRect checks[6] = {{11, 50, 37, 10},  {11, 64, 83, 10},   {11, 78, 126, 10},
                                             {11, 92, 116, 10}, {11, 106, 114, 10}, {11, 118, 150, 10}};
    static constexpr DialogRect okButton{23, 131, 121, 14};
    constexpr const char* title = "Advanced Configuration";

    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const ImVec2 size = pixels(dialog.w, dialog.h);
    // The title bar takes one frame height, added here so the content keeps its full 146 units.
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y + ImGui::GetFrameHeight()));
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Without padding, the rectangles count from the window's very edge. The matching pop stands
    // outside the if, so it runs even when the popup is not drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    bool open = true;
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar)) {
        const float top = ImGui::GetCursorPosY();
        // The cursor starts below the title bar, so that offset is added to each y.
        auto place = [&](const DialogRect& r) { ImGui::SetCursorPos(ImVec2(pixels(r.x, 0).x, top + pixels(0, r.y).y)); };

        for (int i = 0; i < 3; ++i) {
            const ConfigCombo& combo = configCombos[i];
            place(labels[i]);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(combo.label);
            place(combos[i]);
            ImGui::SetNextItemWidth(pixels(combos[i].w, 0).x);
            // All three combos share the label "##combo"; the pushed id keeps them apart.
            ImGui::PushID(combo.id);
            int selection = target.*combo.setting;
            // A setting outside the list shows an empty preview instead of reading past the items.
            const char* preview = selection >= 0 && selection < combo.itemCount ? combo.items[selection] : "";
            if (ImGui::BeginCombo("##combo", preview)) {
                for (int item = 0; item < combo.itemCount; ++item)
                    if (ImGui::Selectable(combo.items[item], item == selection) && item != selection)
                        configSelectionChanged(target, combo.id, item);
                ImGui::EndCombo();
            }
            ImGui::PopID();
        }
        for (int i = 0; i < 6; ++i) {
            const ConfigCheck& check = configChecks[i];
            place(checks[i]);
            // ImGui flips this local copy; the setting itself changes through configCheckClicked.
            bool checked = target.*check.setting != 0;
            if (ImGui::Checkbox(check.text, &checked)) configCheckClicked(target, check.id);
        }
        place(okButton);
        const bool ok = ImGui::Button("OK", pixels(okButton.w, okButton.h)) ||
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
        // Esc with a drop-down open only closes the drop-down.
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
                            !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
        if (ok || escape) {
            open = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar();
    return open;
}
