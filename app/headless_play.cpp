/*
 * Plays the show on a virtual clock that moves on by a fixed step after a frame, or by less where
 * a snapshot is due. A HeadlessRun hooks itself into the driver's services, loads the show with a
 * first runFrame and then loops over the frames. The driver calls back when a frame is rendered,
 * and that callback does the timing and the snapshots. The hooks end the run by setting closing_,
 * which the loop tests beside the signal flag. The exit status is settled last, after the driver
 * has shut down.
 */
#include "app/headless_play.h"

#include "app/data_source.h"
#include "app/headless.h"
#include "app/production.h"
#include "app/screenshot.h"
#include "platform/archive.h"
#include "platform/es2/es2_renderer.h"
#include "platform/fill_counter.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/screen_size.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// What one headless run keeps between frames: the snapshots still due, the timedemo's
// report and fill counter, and when the frame now drawn began.
class HeadlessRun {
public:
    HeadlessRun(const Options& options, VirtualClock& clock, SteadyClock::time_point programStart)
        : options_(options), clock_(clock), programStart_(programStart) {}

    int play(FrameDriver::Services services);

private:
    void frameRendered(int elapsed);
    void timeFrame(int elapsed, SteadyClock::time_point now);
    void writeDueSnapshot(int elapsed);
    void startTimedemo(double loadSeconds);
    void runFrames(FrameDriver& driver);
    int finish();
    void addFill(int elapsed, std::uint64_t fragments) {
        if (report_) report_->addFill(elapsed, fragments, double(screenWidth) * double(screenHeight));
    }

    const Options& options_;
    VirtualClock& clock_;
    const SteadyClock::time_point programStart_;
    // Not owned: the show itself goes to the driver. Stays null if the show built is not a
    // Production, and then no timedemo starts.
    Production* production_ = nullptr;
    bool closing_ = false;
    std::unique_ptr<TimedemoReport> report_;
    // Index of the first snapshot time not yet served. What is left from here when the show ends
    // counts as failures.
    std::size_t nextShot_ = 0;
    int failures_ = 0;
    SteadyClock::time_point frameStart_ = SteadyClock::now();
    // Start-up runs from the program's start to the show's first frame, drawn.
    double startUpSeconds_ = 0;
    // The timedemo counts the fragments each frame shades, where the driver can.
    std::optional<FillCounter> fill_;
};

// The clock is read before the snapshot is taken, so reading back and writing the picture are not
// charged to the frame it shows.
void HeadlessRun::frameRendered(int elapsed) {
    if (fill_) fill_->endFrame(elapsed);
    const auto now = SteadyClock::now();
    // Zero stands for "not set yet", so later frames leave the value alone.
    if (startUpSeconds_ == 0) startUpSeconds_ = secondsBetween(programStart_, now);
    timeFrame(elapsed, now);
    writeDueSnapshot(elapsed);
}

// A frame lasts from the end of the one before to its own end, so the time between frames is
// counted too and the sections add up without gaps.
void HeadlessRun::timeFrame(int elapsed, SteadyClock::time_point now) {
    if (report_) {
        report_->addFrame(elapsed, secondsBetween(frameStart_, now));
        // The driver rasterises a frame or two behind the program, so a cheap frame after
        // costly ones would wait for them. At the end of a section its last frames are
        // finished here: the time counts to the section, not to the next one's first frame.
        if (report_->sectionAt(elapsed) != report_->sectionAt(elapsed + options_.stepMs)) {
            // With a step of 40 and a section that ends at 5000, the frame at 4970 waits here,
            // because 5010 belongs to the next section.
            glDispatch.finish();
            const auto finished = SteadyClock::now();
            report_->addWait(elapsed, secondsBetween(now, finished));
            // The next frame starts after the wait; otherwise the wait would be counted twice.
            now = finished;
        }
    }
    frameStart_ = now;
}

// One time is served per frame and only on an exact match, so the times must be ascending and
// distinct. With no snapshot times this returns at once and never closes the run.
void HeadlessRun::writeDueSnapshot(int elapsed) {
    if (nextShot_ >= options_.snapshotTimes.size() || options_.snapshotTimes[nextShot_] != elapsed) return;
    auto rgb = readBackBufferRgb(screenWidth, screenHeight);
    auto path = std::filesystem::path(options_.outDir) / ("shot-" + std::to_string(elapsed) + ".png");
    if (!writePng(path.string(), rgb.data(), screenWidth, screenHeight)) {
        std::fprintf(stderr, "quorvel: cannot write %s\n", path.string().c_str());
        ++failures_;
    }
    // A failed write moves on as well, so it costs one failure and the later pictures are still
    // taken.
    if (++nextShot_ == options_.snapshotTimes.size()) closing_ = true;
}

void HeadlessRun::startTimedemo(double loadSeconds) {
    // The report keeps a reference to this track, so the track must live as long as frames are
    // being added.
    report_ = std::make_unique<TimedemoReport>(production_->sceneTrack());
    std::printf("timedemo: loaded in %.2f s\n", loadSeconds);
    fill_.emplace();
}

void HeadlessRun::runFrames(FrameDriver& driver) {
    // A count arrives with the show time it belongs to, so it lands in the right section whichever
    // frame is current.
    const auto addFill = [this](int elapsed, std::uint64_t fragments) { this->addFill(elapsed, fragments); };
    // Starts the timing afresh, so the loading is not charged to the first frame.
    frameStart_ = SteadyClock::now();
    SDL_Event e;
    while (!closing_ && !interruption()) {
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) driver.escape();
        if (closing_) break;
        if (fill_) fill_->beginFrame(addFill);
        driver.runFrame();
        // With a step of 40 and a snapshot at 100 the clock reads 0, 40, 80, 100, 140.
        const std::uint32_t next =
            nextVirtualTime(clock_.nowMs(), static_cast<std::uint32_t>(options_.stepMs), options_.snapshotTimes);
        // The clock starts at 0 whatever show time the run starts at.
        if (report_ && options_.startMs + static_cast<int>(next) > options_.endMs) break;
        // From 1000 to 1100 with a step of 40, a timedemo gets here for 1040 and 1080 but not for
        // 1120. A frame exactly at the end is still drawn.
        clock_.set(next);
    }
    if (fill_) fill_->finish(addFill);
    fill_.reset();  // its queries go before the context
}

// A signal comes before all else: no report is printed and the status is 128 plus its number.
int HeadlessRun::finish() {
    if (int signal = interruption()) return reportInterruption(stderr, signal, clock_.nowMs());
    if (report_) {
        // Printing uses only the sections the report built for itself, not the track, so it can
        // follow the driver's shutdown.
        report_->print(stdout, &Production::sceneSectionName);
        std::printf("timedemo: start-up %.2f s (program start to the first show frame)\n", startUpSeconds_);
        if (es2RendererActive())
            std::printf("timedemo: shader programs compiled: %d (one per state the show drew with)\n",
                        es2ProgramsCompiled());
    }
    for (std::size_t i = nextShot_; i < options_.snapshotTimes.size(); ++i) {
        std::fprintf(stderr, "quorvel: no frame at %d ms: the show ends at %u ms\n", options_.snapshotTimes[i],
                     FrameDriver::showEndMs);
        ++failures_;
    }
    return failures_ ? 1 : 0;
}

int HeadlessRun::play(FrameDriver::Services services) {
    auto build = services.buildShow;
    // Wraps the caller's builder to note the show as it passes through. The hooks have to be set
    // before the services are moved into the driver.
    services.buildShow = [this, build]() {
        auto show = build();
        production_ = dynamic_cast<Production*>(show.get());
        return show;
    };
    services.postClose = [this] { closing_ = true; };
    services.frameRendered = [this](int elapsed) { frameRendered(elapsed); };

    FrameDriver driver(std::move(services));
    driver.setReady();

    const auto loadStart = SteadyClock::now();
    driver.runFrame();  // builds the show at virtual time 0
    const double loadSeconds = secondsBetween(loadStart, SteadyClock::now());
    if (driver.dataMissing()) {
        reportDataMissing(options_.data);
        return 1;
    }
    if (archive) reportUnreadableFiles(stderr, archive->unreadable());
    if (options_.timedemo && production_) startTimedemo(loadSeconds);

    runFrames(driver);
    driver.escape();
    driver.shutdown();
    return finish();
}

}  // namespace

int playHeadless(const Options& options, FrameDriver::Services services, VirtualClock& clock,
                 SteadyClock::time_point programStart) {
    HeadlessRun run(options, clock, programStart);
    return run.play(std::move(services));
}
