/*
 * Feeds argument lists to parseCommandLine and checks the status it returns, the Options it fills
 * and the text it prints. Accepted options give -1, --version and --help give 0, and a refused
 * line gives 2. The helper parse() adds the program name, and parseCapturingErrors() wraps it to
 * collect standard error as well. Parsing touches the file system, since it creates output folders
 * and looks for earlier output, so tests that name outputs work in a TempDir. A few tests change
 * state of the whole process, such as PATH or the working folder, and have to put it back for the
 * tests that follow.
 */
#include "app/command_line.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// The list is taken by value, so adding the program name as argv[0] leaves the caller's list as it
// was. {"--step", "5"} reaches the parser as three entries with a count of 3. No null pointer is
// appended as main's argv would have, so the count is the only end marker. Only pointers are
// copied: the strings behind them must outlive the call.
int parse(std::vector<const char*> args, Options& options) {
    args.insert(args.begin(), "quorvel");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), options);
}

TEST(CommandLine, NoOptionsKeepTheLauncherPath) {
    Options o;
    EXPECT_EQ(parse({}, o), -1);
    EXPECT_FALSE(o.noLauncher);
    EXPECT_FALSE(o.headless());
    // Modes are numbered from 0, so -1 can stand for no mode chosen.
    EXPECT_EQ(o.resolution, -1);
    EXPECT_EQ(o.data, "data.vfs");
}

TEST(CommandLine, ReadsEveryOption) {
    TempDir dir;
    // Kept in a named string because the argument list holds only its c_str() pointer.
    const std::string shots = (dir.path() / "shots").string();
    Options o;
    EXPECT_EQ(parse({"--no-launcher", "--windowed", "--resolution", "1280x960", "--data", "x/y.vfs",
                     "--snapshot", "3000,0,3000,1500", "--out", shots.c_str(), "--step", "5"},
                    o),
              -1);
    EXPECT_TRUE(o.noLauncher && o.windowed && o.headless());
    // 1280x960 is the fourth mode after 640x480, 800x600 and 1024x768, hence index 3.
    EXPECT_EQ(o.resolution, 3);
    EXPECT_EQ(o.data, "x/y.vfs");
    // The times come out ascending and without repeats: 3000,0,3000,1500 becomes 0, 1500, 3000.
    EXPECT_EQ(o.snapshotTimes, (std::vector<int>{0, 1500, 3000}));
    EXPECT_EQ(o.outDir, shots);
    EXPECT_EQ(o.stepMs, 5);
}

TEST(CommandLine, AdvancedSettingsBecomeSettingOptions) {
    Options o;
    EXPECT_EQ(parse({"--no-launcher", "--filter", "nearest", "--max-texture", "none", "--vsync", "off",
                     "--show-fps", "--texture-compression", "--no-vertex-array-range", "--no-register-combiners",
                     "--fullscreen-desktop"},
                    o),
              -1);
    using Pair = std::pair<std::string, std::string>;
    // Settings are kept as name and value pairs in the order typed, without the leading dashes. A
    // switch that takes no value is stored with an empty one. These are the pairs of strings that
    // applySettingOption accepts, so a name changed here has to change there too.
    EXPECT_EQ(o.settingOptions, (std::vector<Pair>{{"filter", "nearest"},
                                                   {"max-texture", "none"},
                                                   {"vsync", "off"},
                                                   {"show-fps", ""},
                                                   {"texture-compression", ""},
                                                   {"no-vertex-array-range", ""},
                                                   {"no-register-combiners", ""},
                                                   {"fullscreen-desktop", ""}}));
}

TEST(CommandLine, UsageErrorsExitWithStatus2) {
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--resolution", "1920x1080"},
        {"--snapshot", "1000"},              // without --out
        {"--snapshot", "-5", "--out", "d"},  // negative time
        {"--timedemo", "--snapshot", "1", "--out", "d"},
        {"--timedemo", "--step", "0"},
        {"--filter", "anisotropic"},
        {"--max-texture", "1024"},
    };
    for (const auto& args : bad) {
        // A fresh Options for each line, so that nothing a refused line has already stored can
        // affect the next one.
        Options o;
        EXPECT_EQ(parse(args, o), 2) << args[0];
    }
    Options o;
    EXPECT_EQ(parse({"--version"}, o), 0);
}

// Parses and returns what was printed on standard error.
int parseCapturingErrors(std::vector<const char*> args, Options& options, std::string* errors) {
    // The capture has to start before parsing and be collected after it, which is why the status
    // waits in a variable instead of being returned at once. GoogleTest allows one capture of
    // standard error at a time, so a start without its matching collection would break the next
    // caller.
    testing::internal::CaptureStderr();
    const int status = parse(std::move(args), options);
    *errors = testing::internal::GetCapturedStderr();
    return status;
}

TEST(CommandLine, TimesArePlainDecimalMilliseconds) {
    TempDir dir;
    const std::string out = (dir.path() / "shots").string();
    struct Case {
        std::vector<const char*> args;
        std::vector<int> times;
        int step;
    };
    // The rows sit on the edges of what is accepted: 253000 is the last snapshot time, and 1 and
    // 60000 are the smallest and largest steps. "010" has to read as 10, where an octal reading
    // would give 8. The first row gives no --step and so pins the default of 20.
    const Case cases[] = {
        {{"--snapshot", "010,0,253000"}, {0, 10, 253000}, 20},  // a leading zero is not octal; the show's end
        {{"--snapshot", "5", "--step", "010"}, {5}, 10},
        {{"--snapshot", "7", "--step", "60000"}, {7}, 60000},
        {{"--snapshot", "7", "--step", "1"}, {7}, 1},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        // --snapshot is refused without --out, so the folder is added to a copy of each row, the
        // table itself being const.
        args.insert(args.end(), {"--out", out.c_str()});
        Options o;
        EXPECT_EQ(parse(args, o), -1) << c.args[1];
        EXPECT_EQ(o.snapshotTimes, c.times) << c.args[1];
        EXPECT_EQ(o.stepMs, c.step) << c.args[1];
    }
}

TEST(CommandLine, ABadTimeIsNamedAsTyped) {
    TempDir dir;
    const std::string out = (dir.path() / "shots").string();
    struct Case {
        const char* option;
        const char* value;
        // For a list this is the single bad item and not the whole value: "1000,12a,3000" must be
        // reported as "12a".
        const char* named;  // the item the message must quote
    } cases[] = {
        {"--snapshot", "0x10", "0x10"},
        {"--snapshot", "-5", "-5"},
        {"--snapshot", "+5", "+5"},
        {"--snapshot", "1e3", "1e3"},
        {"--snapshot", "2.5", "2.5"},
        {"--snapshot", "2147483648", "2147483648"},
        // Past the show's end: refused now rather than after the whole show has played.
        {"--snapshot", "253001", "253001"},
        {"--snapshot", "1000,2147483647", "2147483647"},
        {"--snapshot", "99999999999999999999999", "99999999999999999999999"},
        {"--snapshot", "1000,12a,3000", "12a"},
        {"--snapshot", " 5", " 5"},
        {"--step", "0x10", "0x10"},
        {"--step", "0", "0"},
        {"--step", "60001", "60001"},
        {"--step", "-1", "-1"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = {c.option, c.value, "--out", out.c_str()};
        // A --step row gets a valid snapshot time as well, so that the step is the one thing wrong
        // with the line.
        if (std::string(c.option) != "--snapshot") args.insert(args.end(), {"--snapshot", "1"});
        Options o;
        std::string errors;
        EXPECT_EQ(parseCapturingErrors(args, o, &errors), 2) << c.value;
        // The quotation marks are part of the search. For the list with 12a the message must
        // contain --snapshot: "12a", which a message quoting the complete list would not.
        EXPECT_NE(errors.find(std::string(c.option) + ": \"" + c.named + "\""), std::string::npos) << errors;
        // The limits are said as the whole numbers they are, not as a double's range.
        EXPECT_FALSE(std::regex_search(errors, std::regex("[0-9]{24}|e\\+"))) << errors;
    }
}

// A list without times in it is said to be one, rather than the next option being taken for
// a time.
TEST(CommandLine, AnEmptyOrMalformedTimeListIsSaidToBeOne) {
    TempDir dir;
    const std::string out = (dir.path() / "shots").string();
    // The first three lists hold no time at all; the others have an empty item in the middle, at
    // the end or at the start.
    for (const char* list : {",", ",,", "", "1,,2", "1,", ",1"}) {
        Options o;
        std::string errors;
        EXPECT_EQ(parseCapturingErrors({"--snapshot", list, "--out", out.c_str()}, o, &errors), 2) << list;
        // Here the whole list is quoted, unlike a bad time, where just the item is. "1,,2" has to
        // appear in full.
        EXPECT_NE(errors.find(std::string("--snapshot: the time list \"") + list + "\" is empty or malformed"),
                  std::string::npos)
            << errors;
        // A rejected time is quoted in its message, so a quoted "--out" would show that the parser
        // had taken the next option for a time.
        EXPECT_EQ(errors.find("\"--out\""), std::string::npos) << errors;
    }
}

TEST(CommandLine, TheSnapshotFolderIsCheckedBeforeTheShow) {
    TempDir dir;
    // An ordinary file serves twice: as an output name that is not a folder, and as a parent under
    // which no folder can be created.
    const std::string file = dir.write("file.txt", "x").string();
    struct Case {
        std::string out;
        const char* why;
    } cases[] = {
        {"", "the folder name is empty"},
        {file, "it is not a folder"},
        {file + "/shots", "cannot create it"},
        {"/proc/self", "cannot write in it"},  // a folder nobody may add files to, not even root
    };
    for (const Case& c : cases) {
        Options o;
        std::string errors;
        // The snapshot time is valid in each row, so the status 2 has to come from the folder.
        EXPECT_EQ(parseCapturingErrors({"--snapshot", "1000", "--out", c.out.c_str()}, o, &errors), 2) << c.out;
        EXPECT_NE(errors.find("--out: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
    }

    // A missing folder is made, and nothing is left in it.
    const auto nested = dir.path() / "a" / "b";
    Options o;
    EXPECT_EQ(parse({"--snapshot", "1000", "--out", nested.c_str()}, o), -1);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(std::filesystem::is_empty(nested));
}

TEST(CommandLine, ViewerAndCaptureOptions) {
    TempDir dir;
    const std::string video = (dir.path() / "show.mkv").string();
    const std::string frames = (dir.path() / "frames").string();
    struct Case {
        std::vector<const char*> args;
        // What a row leaves out must keep its default: start 0, 60 frames per second and an end of
        // 253000.
        int start, fps, end;
        bool loop, headless;
        std::string capture;
    };
    // A start equal to the end is accepted, both at 253000 for viewing and at 5000 for a capture.
    // "010" and "025" are read as 10 and 25, as snapshot times are. --capture and --timedemo make
    // the run headless, while --start and --loop alone do not.
    const Case cases[] = {
        {{}, 0, 60, 253000, false, false, ""},
        {{"--start", "120000", "--loop"}, 120000, 60, 253000, true, false, ""},
        {{"--start", "253000"}, 253000, 60, 253000, false, false, ""},
        {{"--capture", video.c_str()}, 0, 60, 253000, false, true, video},  // to the show's end
        {{"--capture", video.c_str(), "--start", "010", "--end", "5000", "--fps", "025"},
         10, 25, 5000, false, true, video},
        {{"--capture", frames.c_str(), "--start", "5000", "--end", "5000"}, 5000, 60, 5000, false, true, frames},
        {{"--timedemo", "--start", "60000"}, 60000, 60, 253000, false, true, ""},
        {{"--timedemo", "--start", "94200", "--end", "110200"}, 94200, 60, 110200, false, true, ""},
    };
    for (const Case& c : cases) {
        Options o;
        const std::string label = c.args.empty() ? "none" : c.args[0];
        // ASSERT ends the test here, because the fields of a refused line would say nothing useful
        // about the checks below.
        ASSERT_EQ(parse(c.args, o), -1) << label;
        EXPECT_EQ(o.startMs, c.start) << label;
        EXPECT_EQ(o.captureFps, c.fps) << label;
        EXPECT_EQ(o.endMs, c.end) << label;
        EXPECT_EQ(o.loop, c.loop) << label;
        EXPECT_EQ(o.headless(), c.headless) << label;
        EXPECT_EQ(o.capture, c.capture) << label;
    }
    // The folder of frames is made at once, like the snapshot folder.
    EXPECT_TRUE(std::filesystem::is_directory(frames));
}

TEST(CommandLine, ACaptureTakesAnyFrameSizeTheModesStayModes) {
    TempDir dir;
    const std::string video = (dir.path() / "show.mp4").string();
    const std::string frames = (dir.path() / "frames").string();
    struct Case {
        const char* out;
        const char* size;
        // A size is stored in one of two ways. A listed mode sets its index and leaves the frame
        // size at 0 by 0; another size sets width and height and leaves the index at -1. Thus
        // 1024x768 gives 2, 0, 0 and 1920x1080 gives -1, 1920, 1080. "0640x0480" has the numbers
        // of the first mode but not its text, so it counts as a frame size.
        int resolution, frameWidth, frameHeight;
    } cases[] = {
        {video.c_str(), "1920x1080", -1, 1920, 1080},
        {video.c_str(), "3840x2160", -1, 3840, 2160},
        {video.c_str(), "320x240", -1, 320, 240},
        {video.c_str(), "1080x1920", -1, 1080, 1920},
        {frames.c_str(), "1921x1081", -1, 1921, 1081},  // PNG frames may be odd
        {video.c_str(), "1024x768", 2, 0, 0},           // a mode is the mode
        {video.c_str(), "0640x0480", -1, 640, 480},      // plain decimal, not the mode's text
    };
    for (const Case& c : cases) {
        Options o;
        ASSERT_EQ(parse({"--capture", c.out, "--resolution", c.size}, o), -1) << c.size;
        EXPECT_EQ(o.resolution, c.resolution) << c.size;
        EXPECT_EQ(o.frameWidth, c.frameWidth) << c.size;
        EXPECT_EQ(o.frameHeight, c.frameHeight) << c.size;
    }
}

TEST(CommandLine, ViewerAndCaptureMisusesAreRefused) {
    TempDir dir;
    const std::string video = (dir.path() / "show.mp4").string();
    const std::string file = dir.write("file.txt", "x").string();
    const std::string shots = (dir.path() / "shots").string();
    const std::string nowhere = (dir.path() / "missing" / "show.mp4").string();
    // The complete file name is ".mp4", an extension with nothing before it. The next one repeats
    // this in capitals, and the message has to show the extension as typed.
    const std::string hidden = (dir.path() / ".mp4").string();
    const std::string hiddenMkv = (dir.path() / ".MKV").string();
    const std::string folderVideo = (dir.path() / "folder.mkv").string();
    // The folder must exist before parsing, so that a name ending like a video's turns out to be a
    // folder.
    std::filesystem::create_directories(folderVideo);
    const std::string webm = (dir.path() / "show.webm").string();
    const std::string avi = (dir.path() / "show.AVI").string();
    const std::string mov = (dir.path() / "show.mov").string();
    struct Case {
        std::vector<const char*> args;
        // A fragment is enough to tell which rule refused the line, and leaves the rest of the
        // wording free to change. Several rows lie one step past a limit: 4999 ends a capture that
        // starts at 5000, whereas an end of 5000 is accepted. 1921x1080 is within the size limits
        // and fails only because a video needs even sides; a folder of frames takes odd ones.
        const char* said;  // part of the message
    } cases[] = {
        {{"--start", "253001"}, "--start"},
        {{"--start", "-1"}, "--start"},
        {{"--fps", "30"}, "requires --capture"},
        {{"--end", "3000"}, "requires --capture or --timedemo"},
        {{"--end", "3000", "--loop"}, "requires --capture or --timedemo"},
        {{"--capture", video.c_str(), "--fps", "0"}, "--fps"},
        {{"--capture", video.c_str(), "--fps", "1001"}, "--fps"},
        {{"--capture", video.c_str(), "--start", "5000", "--end", "4999"}, "capture would end before it starts"},
        {{"--timedemo", "--start", "5000", "--end", "4999"}, "timedemo would end before it starts"},
        {{"--capture", video.c_str(), "--loop"}, "excludes"},
        {{"--capture", video.c_str(), "--timedemo"}, "excludes"},
        {{"--capture", video.c_str(), "--snapshot", "1", "--out", shots.c_str()}, "excludes"},
        {{"--loop", "--timedemo"}, "excludes"},
        {{"--start", "5", "--snapshot", "1", "--out", shots.c_str()}, "excludes"},
        {{"--capture", ""}, "the name is empty"},
        {{"--capture", file.c_str()}, "it is not a folder"},
        {{"--capture", nowhere.c_str()}, "does not exist"},
        // Not a hidden folder of frames named like a video.
        {{"--capture", hidden.c_str()}, "a video needs a name before \".mp4\""},
        {{"--capture", hiddenMkv.c_str()}, "a video needs a name before \".MKV\""},
        {{"--capture", folderVideo.c_str()}, "it is a folder"},
        // Videos FFmpeg could make but the capture does not: not a folder of frames either.
        {{"--capture", webm.c_str()}, "a video is a .mp4 or .mkv file"},
        {{"--capture", avi.c_str()}, "a video is a .mp4 or .mkv file"},
        {{"--capture", mov.c_str()}, "a video is a .mp4 or .mkv file"},
        {{"--overwrite"}, "requires --capture"},
        // Any frame size is for a capture only, within 320x240 to 3840x2160, even for a video.
        {{"--resolution", "1920x1080"}, "is a capture size"},
        {{"--resolution", "1920x1080", "--timedemo"}, "is a capture size"},
        {{"--capture", video.c_str(), "--resolution", "3842x2160"}, "nor a capture size"},
        {{"--capture", video.c_str(), "--resolution", "319x240"}, "nor a capture size"},
        {{"--capture", video.c_str(), "--resolution", "320x2161"}, "nor a capture size"},
        {{"--capture", video.c_str(), "--resolution", "0x1920x1080"}, "nor a capture size"},
        {{"--capture", video.c_str(), "--resolution", "1920x+1080"}, "nor a capture size"},
        {{"--capture", video.c_str(), "--resolution", "1920X1080"}, "nor a capture size"},
        {{"--capture", video.c_str(), "--resolution", "1921x1080"}, "must be even"},
        {{"--capture", video.c_str(), "--resolution", "1920x1081"}, "must be even"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string errors;
        // Labelled with the expected text too, since many rows begin with the same option.
        EXPECT_EQ(parseCapturingErrors(c.args, o, &errors), 2) << c.args[0] << " " << c.said;
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
}

// A capture replaces what an earlier one left only when asked to: a video file, or the
// numbered frames and the sound in a folder. Other files are no reason to refuse.
TEST(CommandLine, ACaptureReplacesEarlierOutputOnlyWithOverwrite) {
    TempDir dir;
    // The capital extension shows that the kind of output is recognised whatever the case of its
    // letters.
    const std::string video = dir.write("show.MP4", "earlier").string();
    const std::string link = (dir.path() / "link.mkv").string();
    // The link points to nothing. std::filesystem::exists follows links and would report it as
    // absent, yet the name is taken and has to be refused like an existing video.
    std::filesystem::create_symlink(dir.path() / "nowhere", link);
    // The folder is what gets passed to --capture, so the path of the file just written is cut
    // back to its parent.
    const std::string frames = dir.write("frames/frame-000026.png", "earlier").parent_path().string();
    const std::string sound = dir.write("sound/audio.wav", "earlier").parent_path().string();
    // Seven digits instead of six: a frame number that has outgrown its padding still marks an
    // earlier capture.
    const std::string many = dir.write("many/frame-1000000.png", "earlier").parent_path().string();
    // A number without the zero padding is not taken for a captured frame, so this folder is
    // accepted along with its notes.
    const std::string other = dir.write("other/frame-1.png", "x").parent_path().string();
    dir.write("other/notes.txt", "x");
    struct Case {
        std::string out;
        const char* refusal;  // without --overwrite; empty when accepted
    } cases[] = {
        {video, "it exists; --overwrite replaces it"},
        {link, "it exists; --overwrite replaces it"},
        {frames, "it holds the frames of an earlier capture; --overwrite replaces them"},
        {sound, "it holds the frames of an earlier capture; --overwrite replaces them"},
        {many, "it holds the frames of an earlier capture; --overwrite replaces them"},
        {other, ""},
    };
    for (const Case& c : cases) {
        Options o;
        std::string errors;
        const int status = parseCapturingErrors({"--capture", c.out.c_str()}, o, &errors);
        // Tests the first character, so an empty refusal selects the branch for accepted outputs.
        if (*c.refusal) {
            EXPECT_EQ(status, 2) << c.out;
            EXPECT_NE(errors.find("--capture: cannot put the "), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
        } else {
            EXPECT_EQ(status, -1) << c.out << errors;
        }
        // The same output is tried again with --overwrite and fresh options. It has to be accepted
        // for each row, including the folder that held nothing to replace.
        Options replacing;
        EXPECT_EQ(parse({"--capture", c.out.c_str(), "--overwrite"}, replacing), -1) << c.out;
        EXPECT_TRUE(replacing.overwrite);
    }
    // Checking removes nothing; the capture does, when it starts.
    EXPECT_TRUE(std::filesystem::exists(video));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(frames) / "frame-000026.png"));
}

// A relative output name once the working folder has been removed: a usage error, not an
// exception out of the program.
TEST(CommandLine, ARelativeOutputNameInARemovedWorkingFolderIsRefused) {
    TempDir dir;
    const auto gone = dir.path() / "gone";
    std::filesystem::create_directories(gone);
    // Read before the folder is removed, because current_path() throws once the working folder is
    // gone.
    const auto previous = std::filesystem::current_path();
    // The process first moves into the folder and then deletes it under itself; this order is what
    // leaves relative names with nothing to resolve against.
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    const std::vector<std::vector<const char*>> cases = {
        {"--capture", "show.mp4"},
        {"--capture", "sub/show.mkv"},
        {"--capture", "frames"},
        {"--snapshot", "1000", "--out", "shots"},
    };
    for (const auto& args : cases) {
        Options o;
        std::string errors;
        int status = 0;
        // The assignment sits inside the macro so that both the absence of an exception and the
        // status are checked. If parsing throws, status stays 0 and the next check fails too.
        EXPECT_NO_THROW(status = parseCapturingErrors(args, o, &errors)) << args[1];
        EXPECT_EQ(status, 2) << args[1];
        EXPECT_NE(errors.find("the working folder no longer exists"), std::string::npos) << errors;
    }
    // The working folder belongs to the whole process, so later tests would inherit the removed
    // one. The loop uses EXPECT checks because a failing ASSERT would return before this line.
    std::filesystem::current_path(previous);
}

TEST(CommandLine, HelpNamesTheViewerAndCaptureOptions) {
    Options o;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse({"--help"}, o), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    for (const char* option : {"--start", "--loop", "--capture", "--overwrite", "--fps", "--end"})
        EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
    EXPECT_NE(help.find("Space"), std::string::npos) << help;
}

// Runs the program's --help with PATH set to `path` and returns what it printed; PATH is
// put back however the test ends.
std::string helpWithPath(const std::string& path) {
    // Built before PATH is changed, so it holds the old value. Its destructor runs when the
    // function returns, after the output has been collected.
    struct RestorePath {
        // The value is copied into a string because the later setenv may invalidate the pointer
        // from getenv. The test for null is needed since a std::string cannot be made from a null
        // pointer.
        std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
        ~RestorePath() { setenv("PATH", saved.c_str(), 1); }
    } restore;
    setenv("PATH", path.c_str(), 1);
    Options o;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse({"--help"}, o), 0);
    return testing::internal::GetCapturedStdout();
}

TEST(CommandLine, HelpSaysWhenFfmpegIsMissing) {
    TempDir dir;
    const auto tool = dir.write("bin/ffmpeg", "#!/bin/sh\n");
    // The execute permission lets the little script count as a program found on PATH.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::string missing = "FFmpeg is not installed";
    // The folder "empty" is never created, so PATH leads nowhere. The second check expects npos,
    // meaning that the notice is absent once a program called ffmpeg can be found.
    EXPECT_NE(helpWithPath((dir.path() / "empty").string()).find(missing), std::string::npos);
    EXPECT_EQ(helpWithPath((dir.path() / "bin").string()).find(missing), std::string::npos);
}

}  // namespace
