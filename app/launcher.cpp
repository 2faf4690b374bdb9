/*
 * Shows a small window with a picture, a title and three buttons, and returns what the user chose.
 * The loop in runLauncher waits for events, passes them to ImGui and redraws the whole window each
 * time round. Clicks, Esc and closing the window all go through launcherCommand, which alone turns
 * a command into a change of LauncherState. The loop runs until the state holds a result or a
 * signal comes. The window, the ImGui objects and the texture are locals created in that order, so
 * they are destroyed in reverse while the GL context still exists.
 */
#include "app/launcher.h"

#include "app/config_dialog.h"
#include "app/headless.h"
#include "app/launcher_picture.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl_window.h"
#include "platform/settings.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

const char* const launcherCredit = "code, graphics and music by Velmar";

void launcherCommand(LauncherState& state, int command) {
    // The first result is final, and while the configuration dialog is open the launcher behind it
    // takes no commands.
    if (state.configOpen || state.result >= 0) return;
    switch (command) {
        case launcherRunId: state.result = 1; break;
        case launcherExitId: state.result = 0; break;
        case launcherAdvancedId: state.configOpen = true; break;
        default: break;
    }
}

void launcherConfigClosed(LauncherState& state) { state.configOpen = false; }

namespace {

// Layout in dialog units.
constexpr int launcherWidth = 192, launcherHeight = 166;
// One button, placed in dialog units; its id is the command sent on a click.
struct ButtonLayout {
    int id;
    const char* text;
    int x, y, w, h;
};
// The buttons share one row with a gap of one unit: 0 to 63, 64 to 127 and 128 to 191 of the 192
// units. They end at 145 + 13 = 158, where the credit line begins.
constexpr ButtonLayout launcherButtons[] = {
    {launcherRunId, "Run!", 0, 145, 63, 13},
    {launcherExitId, "Exit", 64, 145, 63, 13},
    {launcherAdvancedId, "Advanced ...", 128, 145, 63, 13},
};
constexpr int creditX = 25, creditY = 158, creditW = 143;

float px(int units) { return float(units * dialogUnitPixels); }

// The launcher's picture as a texture of the launcher's context, deleted with it.
class PictureTexture {
public:
    // Needs the launcher's context to be current. The pixels are needed only until the upload, so
    // the vector may go when the constructor ends.
    PictureTexture(int width, int height) {
        const std::vector<std::uint8_t> picture = makeLauncherPicture(width, height);
        glDispatch.genTextures(1, &name_);
        glDispatch.bindTexture(GL_TEXTURE_2D, name_);
        // GL's default minifying filter expects mipmaps; only level 0 is uploaded, so without this
        // the texture would be incomplete and not show the picture.
        glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDispatch.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    }
    ~PictureTexture() { glDispatch.deleteTextures(1, &name_); }
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;

    GLuint name() const { return name_; }

private:
    GLuint name_ = 0;
};

// ImGui on the launcher's window, in the launcher's colours; its GL objects go with it.
class LauncherGui {
public:
    // The ImGui context has to exist before its style is set and before the backends start. The
    // choice of backend is kept in shaders_, since every later call must go to the one started
    // here.
    LauncherGui(const GlWindow& gl, bool shaders) : gui_(ImGui::CreateContext()), shaders_(shaders) {
        ImGuiIO& io = ImGui::GetIO();
        // Null names keep ImGui from leaving its settings and log files in the current folder.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGuiStyle& style = ImGui::GetStyle();
        style.Colors[ImGuiCol_Button] = ImVec4(0.22f, 0.14f, 0.45f, 0.85f);
        style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.36f, 0.24f, 0.68f, 1.0f);
        style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.45f, 0.32f, 0.85f, 1.0f);
        style.Colors[ImGuiCol_TitleBgActive] = ImVec4(0.22f, 0.14f, 0.45f, 1.0f);
        style.Colors[ImGuiCol_WindowBg] = ImVec4(0.06f, 0.05f, 0.14f, 1.0f);
        style.Colors[ImGuiCol_PopupBg] = ImVec4(0.08f, 0.06f, 0.18f, 1.0f);
        style.Colors[ImGuiCol_FrameBg] = ImVec4(0.14f, 0.10f, 0.30f, 1.0f);
        style.Colors[ImGuiCol_CheckMark] = ImVec4(0.75f, 0.65f, 1.0f, 1.0f);
        ImGui_ImplSDL2_InitForOpenGL(gl.window(), gl.context());
        // With the shader renderer the launcher's context is OpenGL ES, which has no fixed function.
        if (shaders_) ImGui_ImplOpenGL3_Init("#version 300 es");
        else ImGui_ImplOpenGL2_Init();
    }
    // Undoes the constructor backwards: the renderer first, while its GL objects can still be
    // deleted, then the SDL backend, then the context both depend on.
    ~LauncherGui() {
        if (shaders_) ImGui_ImplOpenGL3_Shutdown();
        else ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(gui_);
    }
    LauncherGui(const LauncherGui&) = delete;
    LauncherGui& operator=(const LauncherGui&) = delete;

    void newFrame() const {
        if (shaders_) ImGui_ImplOpenGL3_NewFrame();
        else ImGui_ImplOpenGL2_NewFrame();
    }
    void render() const {
        if (shaders_) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        else ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    }

private:
    ImGuiContext* gui_;
    bool shaders_;
};

// Builds one frame's widgets in a single window that covers the viewport. Items are drawn in the
// order they are issued, so the picture comes first and the text and buttons lie over it. A click
// changes the state at once, during this call.
void drawLauncher(LauncherState& state, GLuint picture) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // The flag against coming to the front matters because this window fills the viewport: a click
    // on it would otherwise raise it over the configuration dialog.
    ImGui::Begin("launcher", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetCursorPos(ImVec2(0, 0));
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture)), viewport->Size);

    // The title over the picture, with a soft shadow.
    const char* title = "Quorvel";
    // The scale must be set before the title is measured, since CalcTextSize uses the current font
    // size. In a viewport 384 wide, a title 150 wide starts at (384 - 150) * 0.5 = 117.
    ImGui::SetWindowFontScale(3.0f);
    const ImVec2 titleSize = ImGui::CalcTextSize(title);
    const ImVec2 titlePos((viewport->Size.x - titleSize.x) * 0.5f, px(14));
    // The shadow goes first, two pixels right and down, so that the title covers all but its edge.
    ImGui::SetCursorPos(ImVec2(titlePos.x + 2, titlePos.y + 2));
    ImGui::TextColored(ImVec4(0.05f, 0.0f, 0.15f, 0.8f), "%s", title);
    ImGui::SetCursorPos(titlePos);
    ImGui::TextColored(ImVec4(0.85f, 0.8f, 1.0f, 1.0f), "%s", title);
    ImGui::SetWindowFontScale(1.0f);
    const char* byline = "by Velmar";
    // Measured after the scale is back at 1, and placed directly below the large title by that
    // title's own height.
    ImGui::SetCursorPos(ImVec2((viewport->Size.x - ImGui::CalcTextSize(byline).x) * 0.5f, titlePos.y + titleSize.y));
    ImGui::TextColored(ImVec4(0.7f, 0.65f, 0.95f, 1.0f), "%s", byline);

    for (const ButtonLayout& button : launcherButtons) {
        ImGui::SetCursorPos(ImVec2(px(button.x), px(button.y)));
        if (ImGui::Button(button.text, ImVec2(px(button.w), px(button.h)))) launcherCommand(state, button.id);
    }

    // The credit line: centred and greyed like a disabled static text.
    const float creditWidth = ImGui::CalcTextSize(launcherCredit).x;
    // Centres the text within its box; a text wider than the box sticks out equally on both sides.
    ImGui::SetCursorPos(ImVec2(px(creditX) + (px(creditW) - creditWidth) * 0.5f, px(creditY)));
    ImGui::TextDisabled("%s", launcherCredit);
    ImGui::End();
    // Must match the two PushStyleVar calls above, or the padding and border would leak into the
    // configuration dialog.
    ImGui::PopStyleVar(2);
}

}  // namespace

// Returns 1 for Run and 0 for Exit, launcherUnavailable if no window could be opened, or
// launcherInterrupted after a signal.
int runLauncher() {
    GlWindowRequest request;
    request.title = "Quorvel by Velmar";
    request.width = int(px(launcherWidth));
    request.height = int(px(launcherHeight));
    // The launcher draws flat layers in order, so it asks for neither depth nor stencil.
    request.depthBits = 0;
    request.stencilBits = 0;
    request.openGlEs = settings.shaderRenderer != 0;
    const GlWindow gl(request);
    if (!gl.ok()) return launcherUnavailable;
    const int width = request.width, height = request.height;
    SDL_GL_SetSwapInterval(1);  // may be refused; the event wait below paces the loop anyway

    // Takes the kind of context from the request rather than from the settings again, so the ImGui
    // backend always matches the context that was asked for.
    const LauncherGui gui(gl, request.openGlEs);
    const PictureTexture picture(width, height);

    LauncherState state;
    // The wait below wakes at least every 50 ms, so a signal is seen within that.
    while (state.result < 0 && !interruption()) {
        // Sleep until something happens; the timeout keeps hover highlights current.
        SDL_Event event;
        // After a timeout without an event the frame is drawn all the same.
        if (SDL_WaitEventTimeout(&event, 50)) {
            do {
                ImGui_ImplSDL2_ProcessEvent(&event);
                // Closing and Esc are turned into the Exit command, so they obey the same guards
                // as the button.
                const bool closing = event.type == SDL_QUIT ||
                                     (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
                const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
                // Esc while the configuration dialog is open belongs to the dialog.
                if (closing || escape) launcherCommand(state, launcherExitId);
                // A press gets a frame of its own: a quick tap's release, drained in the same
                // batch, would otherwise clear the key before the dialog ever saw it down.
                if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) break;
            } while (SDL_PollEvent(&event));
        }
        // Leaves without drawing another frame when an event has already decided the result.
        if (state.result >= 0) break;

        // The two backends prepare their part first, because ImGui::NewFrame relies on the display
        // size and input they supply.
        gui.newFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        drawLauncher(state, picture.name());
        // Tested after drawLauncher, so a click on Advanced brings the dialog up in the same
        // frame. A false return means the dialog is done, and the launcher takes commands again.
        if (state.configOpen && !drawConfigDialog(settings)) launcherConfigClosed(state);
        ImGui::Render();
        const ImGuiIO& io = ImGui::GetIO();
        glDispatch.viewport(0, 0, int(io.DisplaySize.x), int(io.DisplaySize.y));
        glDispatch.clearColor(0, 0, 0, 1);
        glDispatch.clear(GL_COLOR_BUFFER_BIT);
        gui.render();
        SDL_GL_SwapWindow(gl.window());
    }
    // A signal wins even over a button pressed in the last frame.
    return interruption() ? launcherInterrupted : state.result;
}
