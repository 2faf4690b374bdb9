#include "app/command_line.h"

#include "app/capture.h"
#include "app/data_location.h"
#include "app/frame_driver.h"
#include "app/headless.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

namespace {

const std::map<std::string, int> resolutions = {
    {"640x480", 0}, {"800x600", 1}, {"1024x768", 2}, {"1280x960", 3}, {"1600x1200", 4}};

// A count as plain decimal digits from `low` to `high`. CLI11 alone would read "0x10" as 16
// and "010" as 8, and its range checks print the limits of a double; the value is handed on
// rewritten in plain decimal, so its own conversion reads it as meant.
CLI::Validator wholeNumber(int low, int high, const std::string& unit, const std::string& name) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range, unit](std::string& text) -> std::string {
            int value = 0;
            const char* end = text.data() + text.size();
            const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            const auto read = std::from_chars(text.data(), end, value);
            if (!digits || read.ec != std::errc() || read.ptr != end || value < low || value > high)
                return "\"" + text + "\" is not a number of " + unit + " from " + range;
            text = std::to_string(value);
            return {};
        },
        name + " " + range);
}

CLI::Validator milliseconds(int low, int high) { return wholeNumber(low, high, "milliseconds", "MS"); }

// The items of a list of times separated by commas; empty when an item is empty, so ","
// or "1,,2" is told from a list of numbers.
std::vector<std::string> timeListItems(const std::string& text) {
    std::vector<std::string> items;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        items.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (items.back().empty()) return {};
        if (comma == std::string::npos) return items;
        from = comma + 1;
    }
}

// A list of show times as one value: CLI11's own splitting drops empty items, and a list
// left with none took the next option for its value ("--out" is not a number).
CLI::Validator timeList(int low, int high) {
    const CLI::Validator time = milliseconds(low, high);
    return CLI::Validator(
        [time](std::string& text) -> std::string {
            const std::vector<std::string> items = timeListItems(text);
            if (items.empty()) return "the time list \"" + text + "\" is empty or malformed (T1,T2,... in ms)";
            for (std::string item : items)
                if (std::string why = time(item); !why.empty()) return why;
            return {};
        },
        "T1,T2,...");
}

// The extensions of the videos FFmpeg could be asked for that a capture does not write: a
// name like these would otherwise quietly become a folder of PNG frames.
bool isOtherVideoName(const std::string& out) {
    static const char* const others[] = {".webm", ".avi", ".mov", ".m4v", ".mpg",  ".mpeg", ".ogv", ".ogg",
                                         ".flv",  ".wmv", ".ts",  ".m2ts", ".mts", ".3gp", ".gif", ".mxf"};
    const std::string name = std::filesystem::path(out).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(std::begin(others), std::end(others), extension) != std::end(others);
}

// Any frame size a capture accepts, from 320x240 to 3840x2160, as plain decimal digits.
constexpr int smallestFrameWidth = 320, smallestFrameHeight = 240, largestFrameWidth = 3840, largestFrameHeight = 2160;
bool readFrameSize(const std::string& text, int* width, int* height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const auto number = [](std::string_view digits, int* value) {
        const char* end = digits.data() + digits.size();
        return !digits.empty() && digits.size() <= 5 &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               std::from_chars(digits.data(), end, *value).ptr == end;
    };
    const std::string_view all(text);
    return number(all.substr(0, x), width) && number(all.substr(x + 1), height) && *width >= smallestFrameWidth &&
           *width <= largestFrameWidth && *height >= smallestFrameHeight && *height <= largestFrameHeight;
}

// Why the output `name` cannot go where it says, or an empty string. A relative name needs
// the working folder, which may have been removed since the program started.
std::string workingFolderProblem(const std::string& name) {
    if (std::filesystem::path(name).is_absolute()) return {};
    std::error_code error;
    [[maybe_unused]] const auto folder = std::filesystem::current_path(error);
    return error ? "the working folder no longer exists (" + error.message() + ")" : std::string();
}

// Makes the output folder `folder` when it is missing; why it cannot be used, or an empty
// string.
std::string outputFolderProblem(const std::string& folder) {
    if (std::string why = workingFolderProblem(folder); !why.empty()) return why;
    return prepareOutputFolder(folder);
}

// Checks the place of a video capture: a name with a stem, in a folder that exists and can
// be written in, and no file there already unless it may be replaced.
std::string videoOutputProblem(const std::string& out, bool overwrite) {
    namespace fs = std::filesystem;
    const fs::path path(out);
    // ".mp4" alone is a hidden file's name without an extension.
    if (!path.has_extension()) return "a video needs a name before \"" + path.filename().string() + "\"";
    if (std::string why = workingFolderProblem(out); !why.empty()) return why;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error)) return "its folder does not exist";
    if (fs::is_directory(path, error)) return "it is a folder";
    if (fs::exists(fs::symlink_status(path, error)) && !overwrite) return "it exists; --overwrite replaces it";
    return prepareOutputFolder(folder.string());
}

// Checks the folder of a PNG capture, made when it is missing: writable, and holding no
// frames of an earlier capture unless they may be replaced.
std::string frameFolderProblem(const std::string& folder, bool overwrite) {
    if (std::string why = outputFolderProblem(folder); !why.empty()) return why;
    if (!overwrite && !earlierCaptureFiles(folder).empty())
        return "it holds the frames of an earlier capture; --overwrite replaces them";
    return {};
}

}  // namespace

int parseCommandLine(int argc, const char* const* argv, Options& options) {
    CLI::App app{"Quorvel by Velmar - a real-time demo"};
    app.set_version_flag("--version", std::string("quorvel ") + QUORVEL_VERSION);
    std::string footer =
        "Keys while the show plays: Space pauses and resumes, Left and Right go 5 s back and on,\n"
        "F11 writes the frame to screen<N>.jpg, Esc ends the show.";
    if (!programOnPath("ffmpeg", std::getenv("PATH")))
        footer += "\n\nFFmpeg is not installed: --capture writes PNG frames only; a .mp4 or .mkv video needs the\n"
                  "ffmpeg program (Debian package ffmpeg).";
    app.footer(footer);

    std::string resolution;
    app.add_flag("--no-launcher", options.noLauncher, "Start the show without the launcher");
    app.add_flag("--windowed", options.windowed, "Play in a window instead of full screen");
    app.add_option("--resolution", resolution,
                       "Screen mode: 640x480, 800x600, 1024x768, 1280x960 or 1600x1200; with --capture any frame "
                       "size from 320x240 to 3840x2160, the show centred in it at 4:3 with black bars")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    int width = 0, height = 0;
                    if (resolutions.count(text) > 0 || readFrameSize(text, &width, &height)) return std::string();
                    return "\"" + text + "\" is not a mode (640x480, 800x600, 1024x768, 1280x960, 1600x1200) "
                           "nor a capture size from 320x240 to 3840x2160";
                },
                "WxH"));
    app.add_option("--data", options.data,
                   "The data archive or folder (default: data.vfs in the working folder, else the installed one)");
    std::string filter, maxTexture, vsync;
    bool showFps = false, compression = false, noVar = false, noCombiners = false;
    app.add_option("--filter", filter, "Texture filtering (with --no-launcher)")
        ->check(CLI::IsMember({"trilinear", "bilinear", "nearest"}));
    app.add_option("--max-texture", maxTexture, "Maximum texture size (with --no-launcher)")
        ->check(CLI::IsMember({"256", "512", "none"}));
    app.add_option("--vsync", vsync, "Vertical sync (with --no-launcher)")->check(CLI::IsMember({"on", "off"}));
    app.add_flag("--show-fps", showFps, "Show the average frame rate at the end");
    app.add_flag("--texture-compression", compression, "Use texture compression if possible");
    app.add_flag("--no-vertex-array-range", noVar, "Disable NV_vertex_array_range");
    app.add_flag("--no-register-combiners", noCombiners, "Disable NV_register_combiners");
    bool desktop = false;
    app.add_flag("--fullscreen-desktop", desktop,
                 "Full screen at the desktop's resolution, without a mode switch: the show is drawn at the mode's "
                 "size and scaled to the screen's height");
    app.add_flag("--gl-info", options.glInfo, "Print the OpenGL driver's capabilities and exit");
    std::string renderer;
    app.add_option("--renderer", renderer,
                   "gl: the driver's own fixed function (default); es2: the shader renderer on an OpenGL ES 2 "
                   "context")
        ->check(CLI::IsMember({"gl", "es2"}));
    app.add_flag("--timedemo", options.timedemo,
                 "Play the whole show on a virtual clock as fast as possible and report frame rates");
    constexpr int showEnd = static_cast<int>(FrameDriver::showEndMs);
    // A time past the end is refused here, not found out once the whole show has played.
    std::string snapshotTimes;
    auto* snapshot = app.add_option("--snapshot", snapshotTimes,
                                    "Write the frames at these show times (ms, separated by commas) as PNG files")
                         ->transform(timeList(0, showEnd));
    auto* out = app.add_option("--out", options.outDir, "Folder for --snapshot images")
                    ->check(CLI::Validator(
                        [](const std::string& folder) {
                            return folder.empty() ? std::string("the folder name is empty") : std::string();
                        },
                        "DIR"));
    app.add_option("--step", options.stepMs, "Virtual clock step per frame in ms")
        ->transform(milliseconds(1, 60000))
        ->capture_default_str();
    auto* start = app.add_option("--start", options.startMs,
                                 "Begin at this show time (ms); the music starts at the same point")
                      ->transform(milliseconds(0, showEnd));
    auto* loop = app.add_flag("--loop", options.loop, "Play again from the start after the end instead of quitting");
    auto* capture =
        app.add_option("--capture", options.capture,
                       "Play the show on a virtual clock and write every frame: OUT.mp4 or OUT.mkv becomes a video "
                       "with the soundtrack (needs FFmpeg), any other OUT a folder of PNG frames with audio.wav")
            ->check(CLI::Validator(
                [](const std::string& path) {
                    return path.empty() ? std::string("the name is empty") : std::string();
                },
                "OUT"));
    auto* overwrite = app.add_flag("--overwrite", options.overwrite,
                                   "Let --capture replace an existing video, or the frames and audio.wav an earlier "
                                   "capture left in its folder");
    auto* fps = app.add_option("--fps", options.captureFps, "Frames per second of --capture")
                    ->transform(wholeNumber(1, 1000, "frames per second", "N"))
                    ->capture_default_str();
    auto* end = app.add_option("--end", options.endMs,
                               "The last show time (ms) of --capture or --timedemo (default: the end)")
                    ->transform(milliseconds(0, showEnd));
    snapshot->needs(out);
    out->needs(snapshot);
    app.get_option("--timedemo")->excludes(snapshot);
    capture->excludes(snapshot)->excludes(app.get_option("--timedemo"));
    fps->needs(capture);
    overwrite->needs(capture);
    loop->excludes(snapshot)->excludes(app.get_option("--timedemo"))->excludes(capture);
    // Snapshot times are show times on a clock that starts with the show.
    start->excludes(snapshot);

    try {
        app.parse(argc, argv);
        // Found out now rather than at the first snapshot, after the show is built and played.
        if (!options.outDir.empty())
            if (const std::string why = outputFolderProblem(options.outDir); !why.empty())
                throw CLI::ValidationError("--out", "cannot put the snapshots in \"" + options.outDir + "\": " + why);
        if (end->count() > 0 && options.capture.empty() && !options.timedemo)
            throw CLI::ValidationError("--end", "--end requires --capture or --timedemo");
        if (options.endMs < 0) options.endMs = showEnd;
        if (options.endMs < options.startMs)
            throw CLI::ValidationError("--end", std::string("the ") + (options.timedemo ? "timedemo" : "capture") +
                                                    " would end before it starts (--start " +
                                                    std::to_string(options.startMs) + ")");
        if (!resolution.empty() && resolutions.count(resolution) == 0) {
            if (options.capture.empty())
                throw CLI::ValidationError("--resolution", "\"" + resolution +
                                                               "\" is a capture size; the screen modes are 640x480, "
                                                               "800x600, 1024x768, 1280x960 and 1600x1200");
            readFrameSize(resolution, &options.frameWidth, &options.frameHeight);
            // H.264 in 4:2:0 halves the colour in both directions.
            if (captureFormatFor(options.capture) != CaptureFormat::PngFolder &&
                (options.frameWidth % 2 != 0 || options.frameHeight % 2 != 0))
                throw CLI::ValidationError("--resolution", "a video's width and height must be even, not \"" +
                                                               resolution + "\"");
        }
        if (isOtherVideoName(options.capture))
            throw CLI::ValidationError("--capture", "cannot capture to \"" + options.capture +
                                                        "\": a video is a .mp4 or .mkv file; any other name is a "
                                                        "folder of PNG frames");
        if (!options.capture.empty()) {
            const bool frames = captureFormatFor(options.capture) == CaptureFormat::PngFolder;
            const std::string why = frames ? frameFolderProblem(options.capture, options.overwrite)
                                           : videoOutputProblem(options.capture, options.overwrite);
            if (!why.empty())
                throw CLI::ValidationError("--capture", "cannot put the " + std::string(frames ? "frames" : "video") +
                                                            " in \"" + options.capture + "\": " + why);
        }
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }
    if (resolutions.count(resolution) > 0) options.resolution = resolutions.at(resolution);
    options.shaderRenderer = renderer == "es2";
    auto& so = options.settingOptions;
    if (!filter.empty()) so.emplace_back("filter", filter);
    if (!maxTexture.empty()) so.emplace_back("max-texture", maxTexture);
    if (!vsync.empty()) so.emplace_back("vsync", vsync);
    if (showFps) so.emplace_back("show-fps", "");
    if (compression) so.emplace_back("texture-compression", "");
    if (noVar) so.emplace_back("no-vertex-array-range", "");
    if (noCombiners) so.emplace_back("no-register-combiners", "");
    if (desktop) so.emplace_back("fullscreen-desktop", "");
    for (const std::string& item : timeListItems(snapshotTimes)) options.snapshotTimes.push_back(std::stoi(item));
    std::sort(options.snapshotTimes.begin(), options.snapshotTimes.end());
    options.snapshotTimes.erase(std::unique(options.snapshotTimes.begin(), options.snapshotTimes.end()),
                                options.snapshotTimes.end());
    // Without --data: the archive in the working folder, else the one installed with the program.
    options.data = locateDataPath(app.count("--data") > 0 ? std::optional(options.data) : std::nullopt);
    return -1;
}
