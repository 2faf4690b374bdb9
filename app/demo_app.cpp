#include "app/demo_app.h"

#include "app/capture.h"
#include "app/command_line.h"
#include "app/config_dialog.h"
#include "app/frame_driver.h"
#include "app/gl_info.h"
#include "app/headless.h"
#include "app/launcher.h"
#include "app/production.h"
#include "app/render_settings.h"
#include "app/screenshot.h"
#include "app/swap_interval.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/gl/fast_memory_arena.h"
#include "platform/fill_counter.h"
#include "platform/frame_placement.h"
#include "platform/frustum.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "scene/mesh_registry.h"
#include "texture/texture_cache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The fixed projection of a resized window; it does not follow the window's aspect.
void resize(int width, int height) {
    projection.set(-0.125, 0.125, -0.1, 0.1, 0.1, 40.0);
    projection.setPosition(0, 0, 1.5f);
    projection.applyProjection();
    projection.applyView();
    glViewport(0, 0, width, height);
}

// The steps of window creation once the context is current: extensions, render settings,
// the initial GL state, the swaps' pacing (`onDisplay`: played on the wall clock) and the
// fast vertex memory.
std::unique_ptr<FastMemoryArena> prepareContext(bool onDisplay) {
    renderState = &globalRenderState;
    loadWglExtensions();
    glCaps.WGL_ARB_pbuffer = 0;  // pixel buffers are never used
    loadGlExtensions();
    applyRenderSettingsFirstGroup();

    glClearColor(0, 0, 0, 0);
    if (!renderSettings.noClientArrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    renderState->enable(GL_TEXTURE_2D);
    renderState->enable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glFogi(GL_FOG_MODE, GL_LINEAR);
    if (settings.useNormalize) glEnable(GL_NORMALIZE);
    if (settings.useLighting) {
        renderState->enable(GL_LIGHTING);
        renderState->enable(GL_LIGHT0);
    } else {
        renderState->disable(GL_LIGHTING);
        renderState->lock(GL_LIGHTING);
    }
    applyRenderSettingsSecondGroup();

    // A refusal (some X servers) is not an error: the driver's own pacing stays.
    if (glCaps.WGL_EXT_swap_control && glCaps.wglSwapIntervalEXT)
        applySwapInterval(onDisplay, settings.vsync,
                          [](int interval) { return glCaps.wglSwapIntervalEXT(interval) != 0; });
    auto arena = std::make_unique<FastMemoryArena>(4000000);
    fastMemoryArena = arena.get();
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    return arena;
}

// When the program started, for the start-up time the timedemo reports.
std::chrono::steady_clock::time_point programStart;

Uint32 pushFocusEvent(Uint32 interval, void* eventType) {
    SDL_Event e{};
    e.type = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(eventType));
    SDL_PushEvent(&e);
    return interval;
}

struct Loop {
    static constexpr int seekStepMs = 5000;
    FrameDriver* driver = nullptr;
    bool closing = false;
    bool appActive = true;
    bool fullscreen = false;
    Uint32 focusEvent = 0;

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            driver->escape();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE) driver->escape();
            if (e.key.keysym.sym == SDLK_F11) driver->requestScreenshot();
            // A held Space would flicker between the two; held arrows keep seeking.
            if (e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) driver->togglePause();
            if (e.key.keysym.sym == SDLK_LEFT) driver->seekBy(-seekStepMs);
            if (e.key.keysym.sym == SDLK_RIGHT) driver->seekBy(seekStepMs);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) appActive = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) appActive = false;
            // A show drawn offscreen keeps its size; the window's is only where it is placed.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !drawsOffscreen())
                resize(e.window.data1, e.window.data2);
            break;
        default:
            // Focus is taken back every 50 ms while the show runs full screen.
            if (e.type == focusEvent && fullscreen && showWindow()) SDL_RaiseWindow(showWindow());
            break;
        }
    }

    // Messages first; frames while nothing waits and the application is active; otherwise
    // block until something happens. Time and music go on meanwhile, unless the viewer
    // paused them: then the picture on screen stays until a seek asks for a new one. SIGINT
    // and SIGTERM end the loop too; their handler only records them, so the wait wakes now
    // and then to look.
    void run() {
        static constexpr int signalCheckMs = 100;
        SDL_Event e;
        while (!closing && !interruption()) {
            if (SDL_PollEvent(&e)) {
                handle(e);
            } else if (appActive && driver->wantsFrame()) {
                driver->runFrame();
            } else if (SDL_WaitEventTimeout(&e, signalCheckMs)) {
                handle(e);
            }
        }
    }
};

// Refuses, with a message, a data path that is missing, is neither a file nor a folder (a
// FIFO would block the mount forever) or holds no file with anything in it. What it mounts
// stays mounted for the show: a large archive's directory is read once.
bool checkDataSource(const std::string& path, Archive& probe) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        showMessage("The data \"%s\" is neither a file nor a folder.\n", path.c_str());
        return false;
    }
    if (probe.mount(path.c_str()) != 0) {
        showMessage("Cannot open the data archive \"%s\".\n", path.c_str());
        return false;
    }
    if (!probe.holdsReadableFile()) {
        showMessage("The data \"%s\" holds no file that can be read.\n", path.c_str());
        return false;
    }
    return true;
}

void reportDataMissing(const std::string& path) {
    showMessage("The data \"%s\" holds none of the show's files.\n", path.c_str());
}

int playHeadless(const Options& options, FrameDriver::Services services, VirtualClock& clock) {
    Production* production = nullptr;
    auto build = services.buildShow;
    services.buildShow = [&]() {
        auto show = build();
        production = dynamic_cast<Production*>(show.get());
        return show;
    };

    bool closing = false;
    services.postClose = [&] { closing = true; };

    std::unique_ptr<TimedemoReport> report;
    std::size_t nextShot = 0;
    int failures = 0;
    auto frameStart = std::chrono::steady_clock::now();
    // Start-up runs from the program's start to the show's first frame, drawn.
    double startUpSeconds = 0;
    // The timedemo counts the fragments each frame shades, where the driver can.
    std::optional<FillCounter> fill;
    auto addFill = [&](int elapsed, std::uint64_t fragments) {
        if (report) report->addFill(elapsed, fragments, double(screenWidth) * double(screenHeight));
    };
    services.frameRendered = [&](int elapsed) {
        if (fill) fill->endFrame(elapsed);
        auto now = std::chrono::steady_clock::now();
        if (startUpSeconds == 0) startUpSeconds = std::chrono::duration<double>(now - programStart).count();
        if (report) {
            report->addFrame(elapsed, std::chrono::duration<double>(now - frameStart).count());
            // The driver rasterises a frame or two behind the program, so a cheap frame after
            // costly ones would wait for them. At the end of a section its last frames are
            // finished here: the time counts to the section, not to the next one's first frame.
            if (report->sectionAt(elapsed) != report->sectionAt(elapsed + options.stepMs)) {
                glFinish();
                const auto finished = std::chrono::steady_clock::now();
                report->addWait(elapsed, std::chrono::duration<double>(finished - now).count());
                now = finished;
            }
        }
        frameStart = now;
        if (nextShot < options.snapshotTimes.size() && options.snapshotTimes[nextShot] == elapsed) {
            auto rgb = readBackBufferRgb(screenWidth, screenHeight);
            auto path = std::filesystem::path(options.outDir) / ("shot-" + std::to_string(elapsed) + ".png");
            if (!writePng(path.string(), rgb.data(), screenWidth, screenHeight)) {
                std::fprintf(stderr, "quorvel: cannot write %s\n", path.string().c_str());
                ++failures;
            }
            if (++nextShot == options.snapshotTimes.size()) closing = true;
        }
    };

    FrameDriver driver(services);
    driver.setReady();

    const auto loadStart = std::chrono::steady_clock::now();
    driver.runFrame();  // builds the show at virtual time 0
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    if (driver.dataMissing()) {
        reportDataMissing(options.data);
        return 1;
    }
    if (archive) reportUnreadableFiles(stderr, archive->unreadable());
    if (options.timedemo && production) {
        report = std::make_unique<TimedemoReport>(production->sceneTrack());
        std::printf("timedemo: loaded in %.2f s\n", loadSeconds);
        fill.emplace();
    }

    frameStart = std::chrono::steady_clock::now();
    SDL_Event e;
    while (!closing && !interruption()) {
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) driver.escape();
        if (closing) break;
        if (fill) fill->beginFrame(addFill);
        driver.runFrame();
        const std::uint32_t next =
            nextVirtualTime(clock.nowMs(), static_cast<std::uint32_t>(options.stepMs), options.snapshotTimes);
        // The clock starts at 0 whatever show time the run starts at.
        if (report && options.startMs + static_cast<int>(next) > options.endMs) break;
        clock.set(next);
    }
    if (fill) fill->finish(addFill);
    fill.reset();  // its queries go before the context
    driver.escape();
    driver.shutdown();
    if (int signal = interruption()) return reportInterruption(stderr, signal, clock.nowMs());
    if (report) {
        report->print(stdout, &Production::sceneSectionName);
        std::printf("timedemo: start-up %.2f s (program start to the first show frame)\n", startUpSeconds);
    }
    for (std::size_t i = nextShot; i < options.snapshotTimes.size(); ++i) {
        std::fprintf(stderr, "quorvel: no frame at %d ms: the show ends at %u ms\n", options.snapshotTimes[i],
                     FrameDriver::showEndMs);
        ++failures;
    }
    return failures ? 1 : 0;
}

// Plays the show on the virtual clock at the capture's frame rate and hands every frame to
// FFmpeg or to the PNG folder. The sound goes to the same place, cut to the frames.
int playCapture(const Options& options, FrameDriver::Services services, VirtualClock& clock, int frameWidth,
                int frameHeight) {
    const CaptureFormat format = captureFormatFor(options.capture);
    const int fps = options.captureFps;
    const auto startMs = static_cast<std::uint32_t>(options.startMs);
    const std::uint64_t total = captureFrameCount(startMs, static_cast<std::uint32_t>(options.endMs), fps);

    // What the viewer would hear: the music from the first frame's time, silence once the
    // audio is released, as long as the frames planned.
    const Pcm soundtrack = readSoundtrack(options.data, FrameDriver::audioEndMs);
    const auto firstSoundFrame =
        static_cast<std::size_t>((std::uint64_t{startMs} * static_cast<std::uint64_t>(soundtrack.rate) + 500) / 1000);
    std::unique_ptr<FrameSink> sink;
    std::string temporaryWav;
    if (format == CaptureFormat::PngFolder) {
        // The command line let them be replaced; frames of a longer capture left after this
        // one's last would pass for part of it.
        for (const std::filesystem::path& file : earlierCaptureFiles(options.capture)) {
            std::error_code error;
            if (!std::filesystem::remove(file, error) && error) {
                std::fprintf(stderr, "quorvel: cannot remove %s: %s\n", file.c_str(), error.message().c_str());
                return 1;
            }
        }
        sink = pngFolderSink(options.capture, frameWidth, frameHeight, fps, soundtrack, firstSoundFrame);
    } else {
        std::string note;
        const std::filesystem::path folder = temporaryFolder(&note);
        if (!note.empty()) std::fprintf(stderr, "quorvel: %s\n", note.c_str());
        removeStaleTemporaryWavs(folder);
        temporaryWav = temporaryWavPath(folder, getpid()).string();
        if (!writeWav(temporaryWav, soundtrack, firstSoundFrame, captureSoundFrames(total, fps))) {
            std::fprintf(stderr, "quorvel: cannot write the soundtrack to %s: %s\n", temporaryWav.c_str(),
                         std::strerror(errno));
            return 1;
        }
        std::string why;
        sink = startFfmpeg(ffmpegArguments(format, options.capture, temporaryWav, frameWidth, frameHeight, fps),
                           frameWidth, frameHeight, &why);
        if (!sink) {
            std::fprintf(stderr, "quorvel: cannot capture to %s: %s\n", options.capture.c_str(), why.c_str());
            std::remove(temporaryWav.c_str());
            return 1;
        }
    }

    // Frame k + 1 renders while frame k goes to FFmpeg or into its PNG file.
    FramePipeline pipeline(*sink, static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight) * 3);
    bool failed = false;
    bool closing = false;
    services.postClose = [&] { closing = true; };
    services.startMs = startMs;
    services.frameRendered = [&](int) {
        std::uint8_t* frame = pipeline.nextFrame();
        if (!frame) {
            failed = true;
            return;
        }
        presentFrame();
        readBackBufferRows(frame, frameWidth, frameHeight);
        pipeline.submit();
    };

    const bool showProgress = isatty(STDERR_FILENO);
    FrameDriver driver(services);
    driver.setReady();
    driver.runFrame();  // builds the show at virtual time 0, which is show time startMs
    // Stopped before the first frame, FFmpeg leaves a file without a stream in it.
    const auto dropEmptyVideo = [&] {
        std::error_code ignored;
        if (pipeline.written() == 0 && format != CaptureFormat::PngFolder)
            std::filesystem::remove(options.capture, ignored);
    };
    if (driver.dataMissing()) {
        reportDataMissing(options.data);
        sink->finish();
        std::remove(temporaryWav.c_str());
        dropEmptyVideo();
        return 1;
    }
    if (archive) reportUnreadableFiles(stderr, archive->unreadable());

    const auto begin = std::chrono::steady_clock::now();
    auto lastReport = begin;
    SDL_Event e;
    for (std::uint64_t k = 0; k < total && !closing && !failed && !interruption(); ++k) {
        while (SDL_PollEvent(&e)) {
        }
        clock.set(captureFrameOffset(k, fps));
        driver.runFrame();
        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t written = pipeline.written();
        if (showProgress && (now - lastReport > std::chrono::milliseconds(250) || written == total)) {
            const double seconds = std::chrono::duration<double>(now - begin).count();
            std::fprintf(stderr, "\r%s  ", progressLine(written, total, seconds > 0 ? written / seconds : 0).c_str());
            lastReport = now;
        }
    }
    if (showProgress) std::fputc('\n', stderr);
    driver.escape();
    driver.shutdown();
    if (!pipeline.drain()) failed = true;
    const std::uint64_t written = pipeline.written();

    // Closing FFmpeg's input lets it finish the file with what it got.
    const bool finished = sink->finish();
    if (!temporaryWav.empty()) std::remove(temporaryWav.c_str());
    if (failed || !finished) {
        std::fprintf(stderr, "quorvel: the capture to %s failed: %s\n", options.capture.c_str(), sink->error().c_str());
        return 1;
    }
    if (written == 0 && format != CaptureFormat::PngFolder) {
        dropEmptyVideo();
        std::fprintf(stderr, "quorvel: no frame was captured; %s is not written\n", options.capture.c_str());
    } else {
        std::fprintf(stderr, "quorvel: %llu frames at %d fps written to %s\n",
                     static_cast<unsigned long long>(written), fps, options.capture.c_str());
    }
    if (int signal = interruption())
        return reportInterruption(stderr, signal, startMs + captureFrameOffset(written, fps));
    return 0;
}

int playQuorvel(int argc, const char* const* argv) {
    Options options;
    if (int status = parseCommandLine(argc, argv, options); status >= 0) return status;

    settings = Settings{};
    if (options.resolution >= 0) settings.resolution = options.resolution;
    for (const auto& [name, value] : options.settingOptions) applySettingOption(settings, name, value);
    if (options.glInfo) return runGlInfo(stdout);

    const bool headless = options.headless();
    if (!headless && !options.noLauncher) {
        const int choice = runLauncher();
        if (choice == launcherUnavailable) {
            // Nothing on screen would tell the viewer why the show never started.
            std::fprintf(stderr, "quorvel: cannot open the launcher: %s\n", SDL_GetError());
            return 1;
        }
        if (choice == 0) return 0;
    }
    if (headless) {
        // No display and nobody to close a box: render offscreen, report on standard error.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setMessagesToConsole(true);
        if (!options.outDir.empty()) {
            std::error_code ignored;
            std::filesystem::create_directories(options.outDir, ignored);
        }
    }
    // Before the show's window starts SDL, which would otherwise take the signals for Esc.
    catchInterruptions();

    // The data must be there before the screen changes mode, or the message would hide
    // behind a full-screen window.
    Archive data;
    if (!checkDataSource(options.data, data)) return 1;

    const ScreenMode mode = screenModeFor(settings.resolution);
    screenWidth = mode.width;
    screenHeight = mode.height;
    WindowConfig config;
    config.width = screenWidth;
    config.height = screenHeight;
    config.fullscreen = !options.windowed && !headless;
    config.desktop = config.fullscreen && settings.fullscreenDesktop;
    if (options.frameWidth > 0) {
        // A capture's frame of any shape: the show renders at the 4:3 picture inside it.
        config.width = options.frameWidth;
        config.height = options.frameHeight;
        const PictureRect picture = placePicture(config.width, config.height);
        screenWidth = picture.width;
        screenHeight = picture.height;
    }
    if (!openShowWindow(config)) {
        showMessage("Cannot open the show window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    if ((config.desktop || needsOffscreenTarget(config.width, config.height)) &&
        !drawOffscreen(screenWidth, screenHeight))
        std::fprintf(stderr, "quorvel: the driver cannot draw offscreen; the show is not scaled to the frame\n");
    std::unique_ptr<FastMemoryArena> arena = prepareContext(!headless);
    resize(screenWidth, screenHeight);
    switchDisplayMode();
    SDL_ShowWindow(showWindow());

    archive = &data;
    WallClock wallClock;
    VirtualClock virtualClock;
    const Clock& clock = headless ? static_cast<const Clock&>(virtualClock) : wallClock;
    // Nothing is heard after the audio is released, so no more is decoded.
    std::unique_ptr<Audio> player = createSdlAudio(clock, headless ? AudioOutput::Silent : AudioOutput::Device,
                                                   FrameDriver::audioEndMs);
    audio = player.get();

    FrameDriver::Services services;
    services.clock = &clock;
    services.dataPath = options.data;
    services.buildShow = [] { return Production::buildAndWarmUp(); };
    services.swapBuffers = &swapBuffers;
    services.writeScreenshot = &writeScreenshot;
    services.startMs = static_cast<std::uint32_t>(options.startMs);
    services.loop = options.loop;

    int status = 0;
    bool dataMissing = false;
    if (!options.capture.empty()) {
        status = playCapture(options, std::move(services), virtualClock, config.width, config.height);
    } else if (headless) {
        status = playHeadless(options, std::move(services), virtualClock);
    } else {
        services.seekable = true;
        Loop loop;
        loop.fullscreen = config.fullscreen;
        services.postClose = [&loop] { loop.closing = true; };
        FrameDriver driver(std::move(services));
        loop.driver = &driver;
        loop.focusEvent = SDL_RegisterEvents(1);
        SDL_TimerID timer = 0;
        if (SDL_InitSubSystem(SDL_INIT_TIMER) == 0 && loop.focusEvent != static_cast<Uint32>(-1))
            timer = SDL_AddTimer(50, &pushFocusEvent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(loop.focusEvent)));
        driver.setReady();
        loop.run();
        if (timer) SDL_RemoveTimer(timer);
        driver.escape();
        driver.shutdown();
        if (driver.dataMissing()) {
            dataMissing = true;
            status = 1;
        }
        if (int signal = interruption()) status = reportInterruption(stderr, signal, driver.showTime());
    }

    audio = nullptr;
    player.reset();
    archive = nullptr;
    // GL objects die before their context: the show and what it built went with the
    // driver; then the scenes' meshes and the textures every part shared, then the fast
    // vertex memory the shared meshes lived in.
    meshRegistry.release();
    textureCache.release();
    fastMemoryArena = nullptr;
    arena.reset();
    closeShowWindow();
    SDL_Quit();
    // Told only now, so the box is not hidden behind the full-screen window.
    if (dataMissing) reportDataMissing(options.data);
    return status;
}

}  // namespace

int runQuorvel(int argc, const char* const* argv) {
    programStart = std::chrono::steady_clock::now();
    int status = playQuorvel(argc, argv);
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
