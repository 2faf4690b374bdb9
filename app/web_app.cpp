// The program in a browser tab. The page shows the start screen with the launcher's choices,
// fetches data.vfs and hands it over with quorvel_play; from then on the browser calls the
// frame driver once per display refresh (the native message loop would block the tab). The
// window, clock and sound are the browser's (platform/web/); everything else is the program's.
//
// Snapshots: with quorvel_snapshots the show plays on a virtual clock in steps of a fixed
// length, as `quorvel --snapshot` does, and each listed time's frame is handed to the page
// (Module.onSnapshot) right after it is drawn.

#include "app/data_source.h"
#include "app/demo_app.h"
#include "app/frame_driver.h"
#include "app/production.h"
#include "app/show_context.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/web/canvas.h"
#include "platform/web/web_audio.h"
#include "platform/window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The archive reads the downloaded bytes from the browser's in-memory file system.
constexpr const char* dataPath = "/data.vfs";
constexpr int seekStepMs = 5000;
// A snapshot run draws several virtual frames per callback, but hands the tab back this
// often so the page stays responsive.
constexpr double snapshotSliceMs = 40;

EM_JS(void, tellPage, (const char* event, int value), {
    const name = UTF8ToString(event);
    if (Module.onShowEvent) Module.onShowEvent(name, value);
});

struct SnapshotPlan {
    std::vector<int> times;  // ascending show times
    std::uint32_t stepMs = 20;
};

// The next time the virtual clock stops at: one step on, or the next snapshot's time if that
// comes first, so every snapshot is drawn at exactly its time.
std::uint32_t nextStop(std::uint32_t now, const SnapshotPlan& plan) {
    std::uint32_t next = now + plan.stepMs;
    for (int t : plan.times)
        if (static_cast<std::uint32_t>(t) > now) {
            next = std::min(next, static_cast<std::uint32_t>(t));
            break;
        }
    return next;
}

// One show in the page, from quorvel_play to its end; torn down in the reverse of the order
// its parts open, the GL context last.
class Session {
public:
    Session(const WindowConfig& config, std::optional<SnapshotPlan> plan)
        : window_(config), plan_(std::move(plan)) {}

    // False, with the reason told to the page, when the canvas gives no WebGL context.
    bool start() {
        if (!window_.ok()) {
            showMessage("This browser cannot show the demo: %s.", SDL_GetError());
            return false;
        }
        // WebGL has no fixed function: the show draws through the shader renderer.
        settings.shaderRenderer = 1;
        context_.emplace(true);
        resize(screenWidth, screenHeight);

        archive = &data_;
        const Clock& clock = plan_ ? static_cast<const Clock&>(virtualClock_) : wallClock_;
        // Snapshots are silent, like the native ones; the show then reads no music level.
        if (!plan_) player_ = createWebAudio(clock, FrameDriver::audioEndMs);
        audio = player_.get();

        FrameDriver::Services services;
        services.clock = &clock;
        services.dataPath = dataPath;
        services.buildShow = [] { return Production::buildAndWarmUp(); };
        services.swapBuffers = &swapBuffers;
        services.postClose = [this] { closing_ = true; };
        services.frameRendered = [this](int elapsed) { frameRendered(elapsed); };
        services.seekable = !plan_;
        driver_ = std::make_unique<FrameDriver>(std::move(services));
        driver_->setReady();
        return true;
    }

    ~Session() {
        if (driver_) {
            driver_->escape();
            driver_->shutdown();
        }
        driver_.reset();
        audio = nullptr;
        player_.reset();
        archive = nullptr;
    }

    // One callback of the browser's frame loop; false once the show is over.
    bool step() {
        if (plan_) {
            const double sliceEnd = emscripten_get_now() + snapshotSliceMs;
            while (!closing_ && emscripten_get_now() < sliceEnd) {
                const std::size_t shotsBefore = nextShot_;
                runFrame();
                virtualClock_.set(nextStop(virtualClock_.nowMs(), *plan_));
                if (nextShot_ != shotsBefore) break;  // the page reads the canvas before the next frame
            }
        } else if (driver_->wantsFrame()) {
            runFrame();
        }
        return !closing_;
    }

    bool dataMissing() const { return driver_ && driver_->dataMissing(); }

    bool handleKey(const EmscriptenKeyboardEvent& key) {
        if (!driver_ || plan_) return false;
        if (std::strcmp(key.key, "Escape") == 0) {
            driver_->escape();
        } else if (std::strcmp(key.key, " ") == 0) {
            // A held Space would flicker between the two.
            if (!key.repeat) driver_->togglePause();
        } else if (std::strcmp(key.key, "ArrowLeft") == 0) {
            driver_->seekBy(-seekStepMs);
        } else if (std::strcmp(key.key, "ArrowRight") == 0) {
            driver_->seekBy(seekStepMs);
        } else {
            return false;
        }
        return true;
    }

private:
    void runFrame() {
        const bool first = driver_->frameCount() == 0;
        driver_->runFrame();
        if (first && !closing_) {
            if (archive) reportUnreadable();
            tellPage("started", 0);
        }
    }

    void frameRendered(int elapsed) {
        if (!plan_ || nextShot_ >= plan_->times.size() || plan_->times[nextShot_] != elapsed) return;
        tellPage("snapshot", elapsed);
        if (++nextShot_ == plan_->times.size()) closing_ = true;
    }

    void reportUnreadable() {
        for (const Archive::Unreadable& file : data_.unreadable())
            std::fprintf(stderr, "quorvel: %s: %s\n", file.name.c_str(), file.reason.c_str());
    }

    ShowWindowScope window_;
    std::optional<ShowContext> context_;
    Archive data_;
    WallClock wallClock_;
    VirtualClock virtualClock_;
    std::unique_ptr<Audio> player_;
    std::unique_ptr<FrameDriver> driver_;
    std::optional<SnapshotPlan> plan_;
    std::size_t nextShot_ = 0;
    bool closing_ = false;
};

std::unique_ptr<Session> session;
std::optional<SnapshotPlan> pendingPlan;

void endSession() {
    emscripten_cancel_main_loop();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    const bool missing = session && session->dataMissing();
    session.reset();
    std::remove(dataPath);
    tellPage(missing ? "data-missing" : "ended", 0);
}

void frameLoop() {
    if (session && !session->step()) endSession();
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* key, void*) {
    return session && key && session->handleKey(*key) ? EM_TRUE : EM_FALSE;
}

bool writeData(const std::uint8_t* bytes, int size) {
    std::FILE* file = std::fopen(dataPath, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" {

// The launcher's choices that mean something in a browser; the values are those of Settings.
EMSCRIPTEN_KEEPALIVE void quorvel_configure(int resolution, int textureFiltering, int maxTextureSize, int showFps,
                                            int textureCompression, int noVertexArrayRange, int noRegisterCombiners) {
    settings = Settings{};
    settings.resolution = std::clamp(resolution, 0, 4);
    settings.textureFiltering = std::clamp(textureFiltering, 0, 2);
    settings.maxTextureSize = std::clamp(maxTextureSize, 0, 2);
    settings.showFps = showFps != 0;
    settings.useTextureCompression = textureCompression != 0;
    settings.disableVertexArrayRange = noVertexArrayRange != 0;
    settings.disableRegisterCombiners = noRegisterCombiners != 0;
}

// Show times in ms, separated by commas, and the virtual clock's step: the next quorvel_play
// renders those frames only. Returns the number of times taken, 0 when the list is unusable.
EMSCRIPTEN_KEEPALIVE int quorvel_snapshots(const char* times, int stepMs) {
    SnapshotPlan plan;
    plan.stepMs = static_cast<std::uint32_t>(std::clamp(stepMs, 1, 60000));
    for (const char* p = times ? times : ""; *p;) {
        char* end = nullptr;
        const long t = std::strtol(p, &end, 10);
        if (end == p || t < 0 || t > static_cast<long>(FrameDriver::showEndMs)) return 0;
        plan.times.push_back(static_cast<int>(t));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return 0;
    }
    std::sort(plan.times.begin(), plan.times.end());
    plan.times.erase(std::unique(plan.times.begin(), plan.times.end()), plan.times.end());
    if (plan.times.empty()) return 0;
    keepCanvasFrames(true);
    pendingPlan = std::move(plan);
    return static_cast<int>(pendingPlan->times.size());
}

// Plays the show from the bytes of data.vfs (the page's to free once this returns). 0 when
// the show starts; 1 when one already plays, 2 without WebGL, 3 when the data is unusable
// (the page has been told why).
EMSCRIPTEN_KEEPALIVE int quorvel_play(const std::uint8_t* bytes, int size) {
    if (session) return 1;
    if (!bytes || size <= 0 || !writeData(bytes, size)) {
        showMessage("The demo's data could not be stored in the browser's memory.");
        return 3;
    }
    {
        Archive probe;
        if (!checkDataSource(dataPath, probe)) return 3;
    }
    const ScreenMode mode = screenModeFor(settings.resolution);
    screenWidth = mode.width;
    screenHeight = mode.height;
    WindowConfig config;
    config.width = screenWidth;
    config.height = screenHeight;
    config.fullscreen = false;
    session = std::make_unique<Session>(config, std::move(pendingPlan));
    pendingPlan.reset();
    keepCanvasFrames(false);
    if (!session->start()) {
        session.reset();
        return 2;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, &onKeyDown);
    // The first callback builds the show; the page has painted its "loading" state by then.
    emscripten_set_main_loop(&frameLoop, 0, false);
    return 0;
}

// The page's own Esc (a button, leaving the tab): the show ends as with the key.
EMSCRIPTEN_KEEPALIVE void quorvel_stop() {
    if (session) endSession();
}

}  // extern "C"

int runQuorvel(int, const char* const*) {
    tellPage("ready", 0);
    return 0;
}
