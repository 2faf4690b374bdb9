#include "app/headless.h"

#include "app/frame_driver.h"
#include "timeline/sequence.h"

#include <SDL2/SDL_hints.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Written by the signal handler, read by the frame loop.
std::atomic<int> interruptingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

void recordInterruption(int number) { interruptingSignal.store(number, std::memory_order_relaxed); }

}  // namespace

std::uint32_t nextVirtualTime(std::uint32_t now, std::uint32_t step, const std::vector<int>& mustRender) {
    std::uint32_t next = now + step;
    auto later = std::upper_bound(mustRender.begin(), mustRender.end(), static_cast<long long>(now),
                                  [](long long t, int m) { return t < m; });
    if (later != mustRender.end()) next = std::min(next, static_cast<std::uint32_t>(*later));
    return next;
}

void reportUnreadableFiles(std::FILE* out, const std::vector<Archive::Unreadable>& files) {
    for (const Archive::Unreadable& f : files)
        std::fprintf(out, "quorvel: cannot read %s (%s)\n", f.name.c_str(), f.reason.c_str());
}

std::string prepareOutputFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) return "it is not a folder";
    fs::create_directories(folder, error);
    if (error) return "cannot create it: " + error.message();
    // Permission bits do not tell the whole story (a read-only mount, a process running as
    // root), so make a file and take it away again.
    const fs::path probe = fs::path(folder) / (".quorvel-write-test-" + std::to_string(getpid()));
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return std::string("cannot write in it: ") + std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return {};
}

void catchInterruptions() {
    // Otherwise SDL, once started, would turn the signals into a quit event, which the loop
    // takes for Esc: the run would end as if it were complete.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = &recordInterruption;
    sigemptyset(&action.sa_mask);
    // Reads of the data and writes of the pictures go on undisturbed; the second signal
    // finds the default action and ends a run that is stuck.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruption() { return interruptingSignal.load(std::memory_order_relaxed); }

namespace {

const char* signalName(int number) { return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace

int reportInterruption(std::FILE* out, int number, std::uint32_t nextFrame) {
    std::fprintf(out, "quorvel: interrupted by %s before the frame at %u ms; the run is incomplete\n",
                 signalName(number), nextFrame);
    return 128 + number;
}

int reportLauncherInterruption(std::FILE* out, int number) {
    std::fprintf(out, "quorvel: interrupted by %s in the launcher; the show did not start\n", signalName(number));
    return 128 + number;
}

TimedemoReport::TimedemoReport(const Sequence& track) : track_(track) {
    int start = 0;
    for (int i = 0; i < track.count(); ++i) {
        Section s;
        s.start = start;
        start += track.duration(i);
        s.end = i + 1 < track.count() ? start : static_cast<int>(FrameDriver::showEndMs);
        sections_.push_back(s);
    }
}

void TimedemoReport::addFrame(int elapsed, double seconds) {
    int local = 0;
    int i = track_.childAt(elapsed, &local);
    if (i < 0) return;
    Section& s = sections_[static_cast<std::size_t>(i)];
    ++s.frames;
    s.seconds += seconds;
    // The show's first frame pays for everything drawn for the first time; it is counted
    // but not compared with the others.
    if (++framesSeen_ > 1) {
        if (seconds > s.slowest) {
            s.slowest = seconds;
            s.slowestAt = elapsed;
        }
        s.frameTimes.push_back(seconds);
    }
}

void TimedemoReport::addFill(int elapsed, std::uint64_t fragments, double pixels) {
    const int i = track_.childAt(elapsed, nullptr);
    if (i < 0 || pixels <= 0) return;
    Section& s = sections_[static_cast<std::size_t>(i)];
    ++s.filledFrames;
    s.fill += static_cast<double>(fragments) / pixels;
}

void TimedemoReport::addWait(int elapsed, double seconds) {
    const int i = track_.childAt(elapsed, nullptr);
    if (i >= 0) sections_[static_cast<std::size_t>(i)].seconds += seconds;
}

double TimedemoReport::Section::median() const {
    if (frameTimes.empty()) return 0;
    std::vector<double> sorted = frameTimes;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2];
}

double TimedemoReport::worstSpike() const {
    double worst = 0;
    for (const Section& s : sections_)
        if (const double m = s.median(); m > 0) worst = std::max(worst, s.slowest / m);
    return worst;
}

int TimedemoReport::sectionAt(int elapsed) const { return track_.childAt(elapsed, nullptr); }

int TimedemoReport::frames() const {
    int n = 0;
    for (const Section& s : sections_) n += s.frames;
    return n;
}

double TimedemoReport::seconds() const {
    double t = 0;
    for (const Section& s : sections_) t += s.seconds;
    return t;
}

void TimedemoReport::print(std::FILE* out, const char* (*sectionName)(int)) const {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (s.frames == 0) continue;
        const double average = s.seconds > 0 ? s.frames / s.seconds : 0;
        // The section's time outside the frames compared (the run's first frame, the waits
        // for the driver) went to its frames all together, so none of them was faster than
        // their mean: with few frames the slowest one alone would read above the average.
        const double minimum = s.slowest > 0 ? std::min(1.0 / s.slowest, average) : 0;
        const double median = s.median();
        char fill[32] = "n/a";
        if (s.filledFrames > 0) std::snprintf(fill, sizeof fill, "%.1fx", s.fill / s.filledFrames);
        // A section that holds only the run's first frame has no frame to compare: its
        // minimum, median and slowest frame are not known, rather than zero.
        char spread[160] = "     n/a fps minimum,      n/a fps median, slowest frame n/a";
        if (median > 0)
            std::snprintf(spread, sizeof spread,
                          "%8.1f fps minimum, %8.1f fps median, slowest frame %.1fx the median at %.2f s", minimum,
                          1.0 / median, s.slowest / median, s.slowestAt / 1000.0);
        std::fprintf(out, "section %2zu %-16s %7.1f-%7.1f s: %6d frames, %8.1f fps average, %s, fill %s\n", i + 1,
                     sectionName ? sectionName(static_cast<int>(i)) : "", s.start / 1000.0, s.end / 1000.0,
                     s.frames, average, spread, fill);
    }
    const double total = seconds();
    std::fprintf(out, "timedemo: %d frames in %.2f s, %.1f fps average; slowest frame %.1fx its section's median\n",
                 frames(), total, total > 0 ? frames() / total : 0.0, worstSpike());
}
