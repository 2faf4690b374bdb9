#pragma once
// The program's options. Without any, the show starts with the launcher as it always has.

#include <string>
#include <utility>
#include <vector>

struct Options {
    bool noLauncher = false;
    bool windowed = false;
    int resolution = -1;  // a resolution setting 0..4; -1 keeps the launcher's choice
    std::string data = "data.vfs";
    bool glInfo = false;
    // Advanced settings for --no-launcher, as (name, value) pairs of the setting options:
    // filter, max-texture, vsync, show-fps, texture-compression, no-vertex-array-range,
    // no-register-combiners.
    std::vector<std::pair<std::string, std::string>> settingOptions;
    bool timedemo = false;
    int stepMs = 20;
    std::vector<int> snapshotTimes;  // sorted, no duplicates
    std::string outDir;

    bool headless() const { return timedemo || !snapshotTimes.empty(); }
};

// Fills the options. Returns -1 when the program should go on, otherwise the exit status:
// 0 after --help or --version, 2 after a usage error (the error has been printed). The
// --out folder is made here when it is missing; one that cannot be made or written in is
// a usage error.
int parseCommandLine(int argc, const char* const* argv, Options& options);
