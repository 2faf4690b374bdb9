#pragma once
// The headless modes: the timedemo report, the snapshot schedule on the virtual clock, the
// snapshot folder; and interruption by a signal, of these and of the show in its window.

#include "platform/archive.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Sequence;

// The next time of the virtual clock: one step on, but never past a time that must be
// rendered exactly (the times are sorted).
std::uint32_t nextVirtualTime(std::uint32_t now, std::uint32_t step, const std::vector<int>& mustRender);

// One line per file the show asked for and could not use, with the reason.
void reportUnreadableFiles(std::FILE* out, const std::vector<Archive::Unreadable>& files);

// Makes the snapshot folder if it is missing and checks that files can be written in it,
// so a bad folder is refused before the show is built and played. Returns why the folder
// cannot be used, or an empty string.
std::string prepareOutputFolder(const std::string& folder);

// SIGINT and SIGTERM stop a run between two frames instead of killing it, so no picture is
// left half written, the display mode and the sound device are given back and the outcome
// is said. The handler only records the signal; SDL is told to leave both signals alone, so
// this is called before SDL starts the show's window. A second signal kills as usual.
void catchInterruptions();
// The signal that interrupted the run, or 0.
int interruption();
// Says on `out` that signal `number` cut the run short before the frame at show time
// `nextFrame`, and returns the exit status a shell gives a program the signal ended:
// 128 + its number.
int reportInterruption(std::FILE* out, int number, std::uint32_t nextFrame);
// The same for a signal that came while the launcher was up, before the show started.
int reportLauncherInterruption(std::FILE* out, int number);

// Frame counts and frame rates per section of the scene track.
class TimedemoReport {
public:
    // Sections start at the track's cumulative durations; the last one is open-ended.
    explicit TimedemoReport(const Sequence& track);

    // One rendered frame at show time `elapsed` that took `seconds` of real time.
    void addFrame(int elapsed, double seconds);
    // The fragments the driver shaded for the frame at `elapsed`; `pixels` is the screen's
    // size, so the report gives the fill as a multiple of it. A run without counts says n/a.
    void addFill(int elapsed, std::uint64_t fragments, double pixels);
    // Time spent after the frame at `elapsed` waiting for the driver to finish the frames
    // it still holds: part of its section's total, not of any one frame.
    void addWait(int elapsed, double seconds);
    // One line per section that has frames (a run from --start to --end has only some),
    // then the whole run.
    void print(std::FILE* out, const char* (*sectionName)(int)) const;

    // The section of the track that show time `elapsed` falls in, or -1 before the show.
    int sectionAt(int elapsed) const;
    int frames() const;
    double seconds() const;
    // The longest frame after the show's first, as a multiple of its section's median.
    double worstSpike() const;

private:
    struct Section {
        int start = 0;
        int end = 0;  // the last section ends where the show ends
        int frames = 0;
        double seconds = 0;
        double slowest = 0;  // the longest frame after the show's first, in seconds
        int slowestAt = 0;   // its show time
        std::vector<double> frameTimes;  // every frame after the show's first, in seconds
        int filledFrames = 0;            // frames with a fragment count
        double fill = 0;                 // their fragments, in screens
        double median() const;
    };
    const Sequence& track_;
    std::vector<Section> sections_;
    int framesSeen_ = 0;
};
