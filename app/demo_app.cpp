#include "app/demo_app.h"

#include "app/capture.h"
#include "app/capture_play.h"
#include "app/command_line.h"
#include "app/config_dialog.h"
#include "app/data_source.h"
#include "app/frame_driver.h"
#include "app/gl_info.h"
#include "app/headless.h"
#include "app/headless_play.h"
#include "app/interactive_loop.h"
#include "app/launcher.h"
#include "app/production.h"
#include "app/show_context.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/frame_placement.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Points one of the globals the loaders, effects and frame driver read at what this scope
// holds, and back at nothing when it ends.
template <class T>
class GlobalBinding {
public:
    GlobalBinding(T*& global, T* value) : global_(global) { global_ = value; }
    ~GlobalBinding() { global_ = nullptr; }
    GlobalBinding(const GlobalBinding&) = delete;
    GlobalBinding& operator=(const GlobalBinding&) = delete;

private:
    T*& global_;
};

void settingsFromCommandLine(const Options& options) {
    settings = Settings{};
    if (options.resolution >= 0) settings.resolution = options.resolution;
    settings.shaderRenderer = options.shaderRenderer ? 1 : 0;
    for (const auto& [name, value] : options.settingOptions) applySettingOption(settings, name, value);
}

// Whether the launcher lets the show start; when not, `status` is the program's exit status.
bool launcherStartsShow(int& status) {
    const int choice = runLauncher();
    if (choice == launcherInterrupted) {
        status = reportLauncherInterruption(stderr, interruption());
        return false;
    }
    if (choice == launcherUnavailable) {
        // Nothing on screen would tell the viewer why the show never started.
        std::fprintf(stderr, "quorvel: cannot open the launcher: %s\n", SDL_GetError());
        status = 1;
        return false;
    }
    status = 0;
    return choice != 0;
}

// No display and nobody to close a box: render offscreen, report on standard error.
void prepareHeadless(const Options& options) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setMessagesToConsole(true);
    if (!options.outDir.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(options.outDir, ignored);
    }
}

// The window for the chosen mode; sets the size the show draws at.
WindowConfig showWindowConfig(const Options& options) {
    const ScreenMode mode = screenModeFor(settings.resolution);
    screenWidth = mode.width;
    screenHeight = mode.height;
    WindowConfig config;
    config.width = screenWidth;
    config.height = screenHeight;
    config.fullscreen = !options.windowed && !options.headless();
    config.desktop = config.fullscreen && settings.fullscreenDesktop;
    config.openGlEs = settings.shaderRenderer != 0;
    if (options.frameWidth > 0) {
        // A capture's frame of any shape: the show renders at the 4:3 picture inside it.
        config.width = options.frameWidth;
        config.height = options.frameHeight;
        const PictureRect picture = placePicture(config.width, config.height);
        screenWidth = picture.width;
        screenHeight = picture.height;
    }
    return config;
}

FrameDriver::Services showServices(const Options& options, const Clock& clock) {
    FrameDriver::Services services;
    services.clock = &clock;
    services.dataPath = options.data;
    services.buildShow = [] { return Production::buildAndWarmUp(); };
    services.swapBuffers = &swapBuffers;
    services.startMs = static_cast<std::uint32_t>(options.startMs);
    services.loop = options.loop;
    return services;
}

// Everything that lives in the show's context is made after it and gone before it: the
// scopes below end in the reverse of the order they open.
PlayOutcome playInWindow(const Options& options, Archive& data, std::chrono::steady_clock::time_point programStart) {
    const WindowConfig config = showWindowConfig(options);
    const ShowWindowScope window(config);
    if (!window.ok()) {
        showMessage("Cannot open the show window: %s\n", SDL_GetError());
        return {1, false};
    }
    const bool headless = options.headless();
    const ShowContext context(!headless);
    // The offscreen target draws with the framebuffer calls the extension loader fetches.
    if ((config.desktop || needsOffscreenTarget(config.width, config.height)) &&
        !drawOffscreen(screenWidth, screenHeight))
        std::fprintf(stderr, "quorvel: the driver cannot draw offscreen; the show is not scaled to the frame\n");
    resize(screenWidth, screenHeight);
    switchDisplayMode();
    SDL_ShowWindow(showWindow());

    const GlobalBinding<Archive> showData(archive, &data);
    WallClock wallClock;
    VirtualClock virtualClock;
    const Clock& clock = headless ? static_cast<const Clock&>(virtualClock) : wallClock;
    // Nothing is heard after the audio is released, so no more is decoded.
    const std::unique_ptr<Audio> player = createSdlAudio(
        clock, headless ? AudioOutput::Silent : AudioOutput::Device, FrameDriver::audioEndMs);
    const GlobalBinding<Audio> sound(audio, player.get());

    FrameDriver::Services services = showServices(options, clock);
    if (!options.capture.empty())
        return {playCapture(options, std::move(services), virtualClock, config.width, config.height), false};
    if (headless) return {playHeadless(options, std::move(services), virtualClock, programStart), false};
    return playInteractive(std::move(services), config.fullscreen);
}

int playQuorvel(int argc, const char* const* argv, std::chrono::steady_clock::time_point programStart) {
    Options options;
    if (int status = parseCommandLine(argc, argv, options); status >= 0) return status;
    settingsFromCommandLine(options);
    if (options.glInfo) return runGlInfo(stdout);
    const bool headless = options.headless();
    // Before the launcher's or the show's window starts SDL, which would otherwise take the
    // signals for a click on Exit or for Esc.
    catchInterruptions();
    if (!headless && !options.noLauncher) {
        if (int status = 0; !launcherStartsShow(status)) return status;
    }
    if (headless) prepareHeadless(options);

    // The data must be there before the screen changes mode, or the message would hide
    // behind a full-screen window.
    Archive data;
    if (!checkDataSource(options.data, data)) return 1;

    const PlayOutcome outcome = playInWindow(options, data, programStart);
    // Told only now, so the box is not hidden behind the full-screen window.
    if (outcome.dataMissing) reportDataMissing(options.data);
    return outcome.status;
}

}  // namespace

int runQuorvel(int argc, const char* const* argv) {
    const auto programStart = std::chrono::steady_clock::now();
    int status = playQuorvel(argc, argv, programStart);
    // What goes to standard output (the timedemo's report, --help, --gl-info) is buffered:
    // a full disk or a closed file shows only when it is flushed.
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "quorvel: cannot write to standard output%s%s\n", flushed ? "" : ": ",
                     flushed ? "" : std::strerror(error));
        if (status == 0) status = 1;
    }
    return status;
}
