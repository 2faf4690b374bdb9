#pragma once
// The program's options. Without any, the show starts with the launcher as it always has.

#include <string>
#include <utility>
#include <vector>

struct Options {
    bool noLauncher = false;
    bool windowed = false;
    int resolution = -1;  // a resolution setting 0..4; -1 keeps the launcher's choice
    // The size of the captured frames when --resolution gives one outside the five modes
    // (only with --capture); 0 × 0 takes the mode's size.
    int frameWidth = 0;
    int frameHeight = 0;
    std::string data = "data.vfs";
    bool glInfo = false;
    bool shaderRenderer = false;  // --renderer es2
    // Advanced settings for --no-launcher, as (name, value) pairs of the setting options:
    // filter, max-texture, vsync, show-fps, texture-compression, no-vertex-array-range,
    // no-register-combiners, fullscreen-desktop.
    std::vector<std::pair<std::string, std::string>> settingOptions;
    bool timedemo = false;
    int stepMs = 20;
    std::vector<int> snapshotTimes;  // sorted, no duplicates
    std::string outDir;
    int startMs = 0;  // the show time the show begins at
    bool loop = false;
    // Capture: a .mp4 or .mkv video, or else a folder of PNG frames; empty for none.
    std::string capture;
    // The capture may replace the video or the frames an earlier one left at its place.
    bool overwrite = false;
    int captureFps = 60;
    int endMs = -1;  // the last show time captured or timed; -1 is the show's end

    bool headless() const { return timedemo || !snapshotTimes.empty() || !capture.empty(); }
};

// Fills the options. Returns -1 when the program should go on, otherwise the exit status:
// 0 after --help or --version, 2 after a usage error (the error has been printed). The
// --out folder and a capture's folder of frames are made here when they are missing; one
// that cannot be made or written in is a usage error, and so is a capture that would
// replace earlier output without --overwrite.
int parseCommandLine(int argc, const char* const* argv, Options& options);
