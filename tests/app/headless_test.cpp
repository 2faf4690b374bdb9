#include "app/headless.h"

#include "tests/support/png_size.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mp3.h"
#include "timeline/pause.h"
#include "timeline/sequence.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <turbojpeg.h>
#include <vector>

extern char** environ;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(VirtualSchedule, StepsButNeverSkipsATimeThatMustBeRendered) {
    const std::vector<int> shots = {0, 35, 100};
    struct Case {
        std::uint32_t now, step, next;
    } cases[] = {{0, 20, 20}, {20, 20, 35}, {35, 20, 55}, {95, 20, 100}, {100, 20, 120}, {500, 7, 507}};
    for (const Case& c : cases) EXPECT_EQ(nextVirtualTime(c.now, c.step, shots), c.next) << c.now;
}

// What the report prints, sections named by `name` (or left unnamed).
std::string printed(const TimedemoReport& report, const char* (*name)(int) = nullptr) {
    char buffer[2048] = {};
    std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
    report.print(out, name);
    std::fclose(out);
    return buffer;
}

TEST(TimedemoReport, CountsFramesPerSectionOfTheTrack) {
    Sequence track;
    track.add(std::make_unique<Pause>(), 1000);
    track.add(std::make_unique<Pause>(), 2000);
    TimedemoReport report(track);
    report.addFrame(0, 0.500);  // the show's first frame: counted, but not a spike
    report.addFrame(250, 0.010);
    report.addFrame(500, 0.010);
    report.addFrame(1000, 0.040);  // the first section's window is closed at its end
    report.addFrame(1001, 0.005);
    report.addFrame(9000, 0.005);  // the last section runs on
    report.addFrame(-5, 1.0);      // before the show: not counted
    EXPECT_EQ(report.frames(), 6);
    EXPECT_DOUBLE_EQ(report.seconds(), 0.570);
    EXPECT_DOUBLE_EQ(report.worstSpike(), 4.0);

    const std::string text = printed(report);
    // The first frame's half second went to the section's frames together: none of them ran
    // above their average of 7.1 fps, whatever the others took.
    EXPECT_THAT(text, HasSubstr("4 frames,      7.1 fps average,      7.1 fps minimum,    100.0 fps median, "
                                "slowest frame 4.0x the median at 1.00 s"));
    EXPECT_THAT(text, HasSubstr("2 frames,    200.0 fps average,    200.0 fps minimum,    200.0 fps median, "
                                "slowest frame 1.0x the median at 1.00 s"));
    EXPECT_THAT(text, HasSubstr("timedemo: 6 frames in 0.57 s, 10.5 fps average; "
                                "slowest frame 4.0x its section's median\n"));
}

TEST(TimedemoReport, FindsSectionsCountsWaitsAndPrintsOnlySectionsWithFrames) {
    Sequence track;
    for (int duration : {1000, 2000, 3000}) track.add(std::make_unique<Pause>(), duration);
    TimedemoReport report(track);
    const struct {
        int elapsed, section;
    } cases[] = {{-5, -1}, {0, 0}, {1000, 0}, {1001, 1}, {3000, 1}, {3001, 2}, {99999, 2}};
    for (const auto& c : cases) EXPECT_EQ(report.sectionAt(c.elapsed), c.section) << c.elapsed;

    // A run from --start 1500 to --end 2500.
    report.addFrame(1500, 0.010);
    report.addFrame(2500, 0.010);
    // Waiting for the driver at the section's end: in its total, never a slow frame.
    report.addWait(2500, 0.030);
    EXPECT_DOUBLE_EQ(report.seconds(), 0.050);
    EXPECT_DOUBLE_EQ(report.worstSpike(), 1.0);
    const std::string text = printed(report, [](int i) { return i == 0 ? "first" : i == 1 ? "second" : "third"; });
    EXPECT_THAT(text, HasSubstr("section  2 second"));
    EXPECT_THAT(text, Not(HasSubstr("first")));
    EXPECT_THAT(text, Not(HasSubstr("third")));
    EXPECT_THAT(text, HasSubstr("timedemo: 2 frames in 0.05 s, 40.0 fps average"));
}

TEST(TimedemoReport, ASectionHoldingOnlyTheRunsFirstFrameShowsNoSpreadInsteadOfZeros) {
    Sequence track;
    for (int duration : {1000, 2000}) track.add(std::make_unique<Pause>(), duration);
    TimedemoReport report(track);
    // A run from --start 1000: its first frame is the first section's last.
    report.addFrame(1000, 0.040);
    report.addFrame(1020, 0.010);
    report.addFrame(1040, 0.010);
    const std::string text = printed(report);
    EXPECT_THAT(text, HasSubstr("1 frames,     25.0 fps average,      n/a fps minimum,      n/a fps median, "
                                "slowest frame n/a, fill n/a\n"));
    EXPECT_THAT(text, HasSubstr("2 frames,    100.0 fps average,    100.0 fps minimum,    100.0 fps median, "
                                "slowest frame 1.0x the median at 1.02 s"));
    EXPECT_DOUBLE_EQ(report.worstSpike(), 1.0);
}

// A run of few frames (--step 20000): the time a section spends outside its frames decides
// its average, and the slowest frame is never read as faster than that.
TEST(TimedemoReport, TheMinimumOfAFewFramesIsNeverAboveTheirAverage) {
    struct Case {
        const char* what;
        std::vector<double> frames;  // the section's frames after the run's first, in seconds
        double wait;                 // for the driver at the section's end
        const char* line;            // average, minimum, median
    } cases[] = {
        {"one frame and a long wait", {0.010}, 0.040,
         "1 frames,     20.0 fps average,     20.0 fps minimum,    100.0 fps median"},
        {"two frames and a wait", {0.010, 0.020}, 0.070,
         "2 frames,     20.0 fps average,     20.0 fps minimum,     50.0 fps median"},
        {"no wait: the slowest frame", {0.010, 0.040}, 0,
         "2 frames,     40.0 fps average,     25.0 fps minimum,     25.0 fps median"},
    };
    for (const Case& c : cases) {
        Sequence track;
        for (int duration : {1000, 1000}) track.add(std::make_unique<Pause>(), duration);
        TimedemoReport report(track);
        report.addFrame(0, 0.5);  // the run's first frame, alone in the first section
        int elapsed = 1000;
        for (double seconds : c.frames) report.addFrame(elapsed += 20, seconds);
        report.addWait(elapsed, c.wait);
        EXPECT_THAT(printed(report), HasSubstr(c.line)) << c.what;
    }
}

TEST(TimedemoReport, GivesEachSectionsFillAsScreensPerFrameOrNa) {
    Sequence track;
    for (int duration : {1000, 1000}) track.add(std::make_unique<Pause>(), duration);
    TimedemoReport report(track);
    for (int t : {0, 500, 1500}) report.addFrame(t, 0.010);
    const double pixels = 640 * 480;
    report.addFill(0, 640 * 480 * 3, pixels);
    report.addFill(500, 640 * 480 * 4 + 640 * 240, pixels);  // 4.5 screens
    report.addFill(-5, 1u << 30, pixels);                      // before the show: not counted
    const std::string text = printed(report);
    EXPECT_THAT(text, HasSubstr("0.50 s, fill 3.8x\n"));
    EXPECT_THAT(text, HasSubstr("1.50 s, fill n/a\n"));  // no counts there
}

// Runs the program itself on a small archive the test writes.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::filesystem::path(QUORVEL_BUILD_DIR) / "quorvel";
        ASSERT_TRUE(std::filesystem::exists(program));

        archivePath = dir.path() / "small.vfs";
        int error = 0;
        zip_t* z = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        mp3 = encodeTestMp3(44100);
        zip_file_add(z, "quorvel.mp3", zip_source_buffer(z, mp3.data(), mp3.size(), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }

    // Exit status and standard output (standard error goes to a file).
    int run(const std::string& args, std::string* output) { return runWith("", args, output); }
    int runWith(const std::string& prefix, const std::string& args, std::string* output) {
        std::string command = prefix + program.string() + " " + args + " 2>" + (dir.path() / "stderr.txt").string();
        std::FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 4096> chunk;
        while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) output->append(chunk.data(), n);
        int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const {
        std::ifstream in(dir.path() / "stderr.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempDir dir;
    std::filesystem::path program, archivePath;
    std::vector<std::uint8_t> mp3;
};

// The program started in the background with its output going to files, so a test can
// signal it while it runs.
class Background {
public:
    Background(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& folder)
        : out_(folder / "background-out.txt"), err_(folder / "background-err.txt") {
        std::vector<std::string> all = {program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Background() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }

    // True once the process catches `signal` rather than dying of it, read from its status in
    // /proc; false if it ended or the bound passed first.
    bool waitUntilCatching(int signal) const {
        return waitFor([&] {
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0)
                    return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
            return false;
        });
    }

    // True once the process has ended; `status` is then its exit status, or -1 when a signal
    // killed it.
    bool ended(int* status) {
        int raw = 0;
        if (pid_ <= 0 || waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        pid_ = -1;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return true;
    }

    // The exit status, or -1 when it did not exit on its own within the bound.
    int waitForExit(std::chrono::minutes bound = std::chrono::minutes(2)) {
        int status = -1;
        return waitFor([&] { return ended(&status); }, bound) ? status : -1;
    }

    std::string output() const { return read(out_); }
    std::string errors() const { return read(err_); }

    // Polls a condition until it holds, within a bound for a loaded machine, not an expected
    // duration.
    template <class Condition>
    static bool waitFor(Condition condition, std::chrono::minutes bound = std::chrono::minutes(2)) {
        const auto limit = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
};

struct Interruption {
    int signal;
    int status;
    const char* name;
};
const Interruption interruptions[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};

TEST_F(EndToEnd, AnInterruptedTimedemoSaysSoAndReportsNoResult) {
    for (const Interruption& i : interruptions) {
        // A step of 1 ms makes 253000 frames: the run is far from its end when the signal comes,
        // whether that is still during loading or already while rendering.
        Background run(program, {"--timedemo", "--step", "1", "--data", archivePath.string()}, dir.path());
        ASSERT_GT(run.pid(), 0);
        ASSERT_TRUE(run.waitUntilCatching(i.signal)) << i.name << run.errors();
        kill(run.pid(), i.signal);
        EXPECT_EQ(run.waitForExit(), i.status) << i.name << run.errors();
        EXPECT_NE(run.errors().find(std::string("interrupted by ") + i.name), std::string::npos) << run.errors();
        EXPECT_EQ(run.output().find("timedemo: "), run.output().find("timedemo: loaded"))
            << "a partial report: " << run.output();
        EXPECT_EQ(run.output().find("section "), std::string::npos) << run.output();
    }
}

TEST_F(EndToEnd, AnInterruptedSnapshotRunSaysSoAndWritesNoMore) {
    for (const Interruption& i : interruptions) {
        const auto shots = dir.path() / (std::string("shots-") + i.name);
        std::filesystem::create_directories(shots);
        // The picture at 1000 ms goes into a FIFO nobody reads yet: the program cannot get past
        // it, so the signal finds it mid-show however fast the machine is.
        const auto blocking = shots / "shot-1000.png";
        ASSERT_EQ(mkfifo(blocking.c_str(), 0644), 0);
        Background run(program,
                       {"--snapshot", "0,1000,2000", "--step", "100", "--data", archivePath.string(), "--out",
                        shots.string()},
                       dir.path());
        ASSERT_GT(run.pid(), 0);
        ASSERT_TRUE(Background::waitFor([&] { return std::filesystem::exists(shots / "shot-0.png"); }))
            << run.errors();
        ASSERT_TRUE(run.waitUntilCatching(i.signal)) << run.errors();
        kill(run.pid(), i.signal);

        // Now let the program through the FIFO, if it got there, and drain what it writes.
        const int reader = open(blocking.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        int status = -1;
        ASSERT_TRUE(Background::waitFor([&] {
            char sink[4096];
            while (::read(reader, sink, sizeof sink) > 0) {
            }
            return run.ended(&status);
        }));
        close(reader);
        EXPECT_EQ(status, i.status) << i.name << run.errors();
        EXPECT_NE(run.errors().find(std::string("interrupted by ") + i.name), std::string::npos) << run.errors();
        EXPECT_EQ(run.errors().find("no frame at"), std::string::npos) << run.errors();
        EXPECT_FALSE(std::filesystem::exists(shots / "shot-2000.png"));
    }
}

// The show in its window ends on SIGINT (Ctrl-C) and SIGTERM as the headless runs do: the
// window closed, the sound device given back and the outcome said.
TEST_F(EndToEnd, AnInterruptedShowInItsWindowSaysSoAndExitsWithTheSignalsStatus) {
    for (const Interruption& i : interruptions) {
        Background run(program,
                       {"--windowed", "--no-launcher", "--resolution", "640x480", "--data", archivePath.string()},
                       dir.path());
        ASSERT_GT(run.pid(), 0);
        ASSERT_TRUE(run.waitUntilCatching(i.signal)) << i.name << run.errors();
        kill(run.pid(), i.signal);
        EXPECT_EQ(run.waitForExit(), i.status) << i.name << run.errors();
        EXPECT_NE(run.errors().find(std::string("interrupted by ") + i.name), std::string::npos) << run.errors();
    }
}

TEST_F(EndToEnd, TimedemoPlaysTheWholeShowOnTheVirtualClock) {
    std::string out;
    ASSERT_EQ(run("--timedemo --step 1000 --data " + archivePath.string(), &out), 0) << errors();
    // Show times 0, 1000, ..., 253000; the next frame at 254000 ends the show.
    EXPECT_NE(out.find("timedemo: 254 frames in "), std::string::npos) << out;
    int sections = 0;
    for (std::size_t p = out.find("section "); p != std::string::npos; p = out.find("section ", p + 1)) ++sections;
    EXPECT_EQ(sections, 14);
    // Mesa counts the fragments it shades, so every section has a fill figure.
    const std::regex fill(", fill [0-9]+\\.[0-9]x\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), fill), std::sregex_iterator()), 14) << out;
    EXPECT_NE(out.find("morphing shapes      0.0-   61.7 s:     62 frames"), std::string::npos) << out;

    // A stretch of it: 94200 closes the twin scene's section, 95200 .. 110200 are the blobs'.
    out.clear();
    ASSERT_EQ(run("--timedemo --step 1000 --start 94200 --end 110200 --data " + archivePath.string(), &out), 0)
        << errors();
    EXPECT_NE(out.find("timedemo: 17 frames in "), std::string::npos) << out;
    EXPECT_NE(out.find("twin scene          79.2-   94.2 s:      1 frames"), std::string::npos) << out;
    EXPECT_NE(out.find("blobs               94.2-  110.2 s:     16 frames"), std::string::npos) << out;
    EXPECT_EQ(out.find("morphing shapes"), std::string::npos) << out;
    EXPECT_EQ(out.find("scene 10"), std::string::npos) << out;
}

TEST_F(EndToEnd, SnapshotWritesTheFramesAtTheListedTimes) {
    std::string out;
    const auto shots = dir.path() / "shots";
    ASSERT_EQ(run("--snapshot 1500,0,250 --step 400 --resolution 800x600 --data " + archivePath.string() +
                      " --out " + shots.string(),
                  &out),
              0)
        << errors();
    for (const char* name : {"shot-0.png", "shot-250.png", "shot-1500.png"}) {
        const auto size = pngSize(shots / name);
        ASSERT_TRUE(size) << name;
        EXPECT_EQ(size->width, 800u);
        EXPECT_EQ(size->height, 600u);
    }
    EXPECT_FALSE(std::filesystem::exists(shots / "shot-400.png"));

    // A time after the end cannot be rendered: said before anything is, not after the whole
    // show has played.
    out.clear();
    EXPECT_EQ(run("--snapshot 253000,253001 --step 5000 --data " + archivePath.string() + " --out " + shots.string(),
                  &out),
              2);
    EXPECT_FALSE(std::filesystem::exists(shots / "shot-253000.png"));
    EXPECT_NE(errors().find("\"253001\" is not a number of milliseconds from 0 to 253000"), std::string::npos)
        << errors();
}

// A report that cannot be written is a failure, said on standard error.
TEST_F(EndToEnd, OutputThatCannotBeWrittenEndsInFailure) {
    for (const std::string& args :
         {"--timedemo --step 50000 --data " + archivePath.string(), std::string("--help"), std::string("--version")}) {
        std::string out;
        EXPECT_EQ(run(args + " >/dev/full", &out), 1) << args << errors();
        EXPECT_NE(errors().find("quorvel: cannot write to standard output"), std::string::npos) << args << errors();
    }
}

TEST_F(EndToEnd, BadInputEndsCleanlyWithAStatus) {
    std::string out;
    const std::string missing = (dir.path() / "absent.vfs").string();
    EXPECT_EQ(run("--timedemo --data " + missing, &out), 1);
    EXPECT_NE(errors().find("absent.vfs"), std::string::npos) << errors();
    EXPECT_EQ(run("--frobnicate", &out), 2);

    // Without a display the launcher cannot open: say so and fail, rather than end quietly.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ";
    EXPECT_EQ(runWith(noDisplay, "--data " + archivePath.string(), &out), 1);
    EXPECT_NE(errors().find("cannot open the launcher"), std::string::npos) << errors();

    // Data without a soundtrack still plays, silently, as long as it holds one of the show's
    // files (here one that does not even decode).
    const auto silent = dir.path() / "silent";
    dir.write("silent/clip1.jpg", "not a picture");
    out.clear();
    EXPECT_EQ(run("--timedemo --step 5000 --data " + silent.string(), &out), 0) << errors();
    EXPECT_NE(out.find("timedemo: 51 frames"), std::string::npos) << out;
}


#ifdef QUORVEL_SHOW_ARCHIVE

// The real show from its first frame to its end on the virtual clock, in the build the test
// command makes (with AddressSanitizer, UndefinedBehaviorSanitizer and the leak check): it
// ends by itself after 253000 ms, with status 0 and nothing reported on the way.
TEST_F(EndToEnd, TheRealShowPlaysToItsEndAndQuits) {
    std::string out;
    ASSERT_EQ(run("--timedemo --step 2000 --data " QUORVEL_SHOW_ARCHIVE, &out), 0) << errors();
    // Show times 0, 2000, ..., 252000; the frame at 254000 ends the show.
    EXPECT_NE(out.find("timedemo: 127 frames in "), std::string::npos) << out;
    EXPECT_NE(out.find("section 14 end"), std::string::npos) << out;
    EXPECT_EQ(errors().find("ERROR"), std::string::npos) << errors();
    EXPECT_EQ(errors().find("runtime error"), std::string::npos) << errors();
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    double mean(int x0, int y0, int x1, int y1, int channel) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + channel];
        return sum / ((x1 - x0) * (y1 - y0));
    }
};

Picture readPng(const std::filesystem::path& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        p.width = static_cast<int>(image.width);
        p.height = static_cast<int>(image.height);
    }
    return p;
}

// A JPEG of the show's archive, decoded here with libjpeg-turbo rather than by the player.
Picture pictureInTheArchive(const char* name) {
    Picture p;
    int error = 0;
    zip_t* z = zip_open(QUORVEL_SHOW_ARCHIVE, ZIP_RDONLY, &error);
    if (!z) return p;
    zip_stat_t st;
    std::vector<unsigned char> bytes;
    if (zip_stat(z, name, 0, &st) == 0) {
        bytes.resize(st.size);
        zip_file_t* f = zip_fopen(z, name, 0);
        if (f && zip_fread(f, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
        if (f) zip_fclose(f);
    }
    zip_close(z);
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colours = 0;
    if (!bytes.empty() &&
        tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &width, &height, &subsampling, &colours) == 0) {
        p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        if (tjDecompress2(decoder, bytes.data(), bytes.size(), p.rgb.data(), width, 0, height, TJPF_RGB, 0) == 0) {
            p.width = width;
            p.height = height;
        }
    }
    tjDestroy(decoder);
    return p;
}

// A rectangle of the screen in the overlays' coordinates: (0, 0) top left, (1, 1) bottom right.
struct Area {
    double x0, y0, x1, y1;
};
constexpr Area wholeScreen = {0, 0, 1, 1};

// The real show, played once on the archive the build wrote, photographed at the times the
// tests below look at. Where the scene track holds a pause, whatever is not an overlay is
// black; where it plays a scene, the overlays are checked over the scene.
class ShowPictures : public ::testing::Test {
protected:
    static constexpr int width = 640, height = 480;

    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        std::string times;
        for (int t : shotTimes) times += (times.empty() ? "" : ",") + std::to_string(t);
        Background run(std::filesystem::path(QUORVEL_BUILD_DIR) / "quorvel",
                       {"--snapshot", times, "--step", "1000", "--resolution", "640x480", "--data",
                        QUORVEL_SHOW_ARCHIVE, "--out", folder->path().string()},
                       folder->path());
        status = run.waitForExit(std::chrono::minutes(10));
        errors = run.errors();
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override { ASSERT_EQ(status, 0) << errors; }

    static Picture shot(int time) {
        Picture p = readPng(folder->path() / ("shot-" + std::to_string(time) + ".png"));
        EXPECT_EQ(p.width, width) << time;
        EXPECT_EQ(p.height, height) << time;
        return p;
    }

    // The area of the shot at `time` holds `picture` at opacity `alpha` over black: the mean
    // colours of an 8 × 6 grid of cells agree within a few levels (texture filtering and
    // rounding). Everything outside the area is black.
    static void expectPicture(int time, const Picture& picture, Area area, double alpha) {
        const Picture s = shot(time);
        ASSERT_FALSE(s.rgb.empty() || picture.rgb.empty()) << time;
        const int sx0 = static_cast<int>(area.x0 * width), sy0 = static_cast<int>(area.y0 * height);
        const int sx1 = static_cast<int>(area.x1 * width), sy1 = static_cast<int>(area.y1 * height);
        constexpr int columns = 8, rows = 6;
        double worst = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    const double seen = s.mean(sx0 + (sx1 - sx0) * c / columns, sy0 + (sy1 - sy0) * r / rows,
                                               sx0 + (sx1 - sx0) * (c + 1) / columns, sy0 + (sy1 - sy0) * (r + 1) / rows, ch);
                    const double meant = alpha * picture.mean(picture.width * c / columns, picture.height * r / rows,
                                                              picture.width * (c + 1) / columns,
                                                              picture.height * (r + 1) / rows, ch);
                    worst = std::max(worst, std::abs(seen - meant));
                }
        EXPECT_LE(worst, 5.0) << "at " << time << " ms";
        expectBlackOutside(s, time, sx0, sy0, sx1, sy1);
    }

    // `picture` at opacity `alpha` over a scene: each cell holds at least the picture's part
    // and at most that plus what the scene can still add through the rest of the opacity.
    static void expectPictureOverScene(int time, const Picture& picture, double alpha) {
        const Picture s = shot(time);
        ASSERT_FALSE(s.rgb.empty() || picture.rgb.empty()) << time;
        constexpr int columns = 8, rows = 6;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    const double seen = s.mean(width * c / columns, height * r / rows, width * (c + 1) / columns,
                                               height * (r + 1) / rows, ch);
                    const double meant = alpha * picture.mean(picture.width * c / columns, picture.height * r / rows,
                                                              picture.width * (c + 1) / columns,
                                                              picture.height * (r + 1) / rows, ch);
                    EXPECT_GE(seen, meant - 5.0) << "at " << time << " ms, cell " << c << "," << r;
                    EXPECT_LE(seen, meant + (1.0 - alpha) * 255.0 + 5.0) << "at " << time << " ms, cell " << c << "," << r;
                }
    }

    // `picture` added at opacity `alpha` to a scene in `area`: each cell at least the picture's
    // part (the scene only adds to it).
    static void expectPictureAddedOverScene(int time, const Picture& picture, Area area, double alpha) {
        const Picture s = shot(time);
        ASSERT_FALSE(s.rgb.empty() || picture.rgb.empty()) << time;
        constexpr int columns = 8, rows = 6;
        const double sx0 = area.x0 * width, sy0 = area.y0 * height;
        const double sw = (area.x1 - area.x0) * width, sh = (area.y1 - area.y0) * height;
        const auto x = [&](int c) { return static_cast<int>(sx0 + sw * c / columns); };
        const auto y = [&](int r) { return static_cast<int>(sy0 + sh * r / rows); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    const double seen = s.mean(x(c), y(r), x(c + 1), y(r + 1), ch);
                    const double meant = alpha * picture.mean(picture.width * c / columns, picture.height * r / rows,
                                                              picture.width * (c + 1) / columns,
                                                              picture.height * (r + 1) / rows, ch);
                    EXPECT_GE(seen, std::min(255.0, meant) - 5.0) << "at " << time << " ms, cell " << c << "," << r;
                }
    }

    // The mean level of all three channels over an area of the shot at `time`.
    static double meanLevel(int time, Area a) {
        const Picture s = shot(time);
        double sum = 0;
        const int x0 = static_cast<int>(a.x0 * width), y0 = static_cast<int>(a.y0 * height);
        const int x1 = static_cast<int>(a.x1 * width), y1 = static_cast<int>(a.y1 * height);
        for (int ch = 0; ch < 3; ++ch) sum += s.mean(x0, y0, x1, y1, ch);
        return sum / 3;
    }

    // How much the mean level of `area` would rise if `picture` were added to the shot at
    // `time` in it, where the frame buffer saturates at 255.
    static double addedLevel(int time, const Picture& picture, Area a) {
        const Picture s = shot(time);
        const int x0 = static_cast<int>(a.x0 * width), y0 = static_cast<int>(a.y0 * height);
        const int x1 = static_cast<int>(a.x1 * width), y1 = static_cast<int>(a.y1 * height);
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int px = (x - x0) * picture.width / (x1 - x0), py = (y - y0) * picture.height / (y1 - y0);
                for (int ch = 0; ch < 3; ++ch) {
                    const int seen = s.rgb[(static_cast<std::size_t>(y) * s.width + x) * 3 + ch];
                    const int added = picture.rgb[(static_cast<std::size_t>(py) * picture.width + px) * 3 + ch];
                    sum += std::min(255, seen + added) - seen;
                }
            }
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }

    // A scene fills the frame: most of the picture is lit, and not in one flat colour.
    static void expectScene(int time) {
        const Picture s = shot(time);
        ASSERT_FALSE(s.rgb.empty()) << time;
        std::size_t lit = 0;
        double sum = 0, sumSquares = 0;
        const std::size_t pixels = static_cast<std::size_t>(s.width) * s.height;
        for (std::size_t i = 0; i < pixels; ++i) {
            const double luma = (s.rgb[i * 3] + s.rgb[i * 3 + 1] + s.rgb[i * 3 + 2]) / 3.0;
            if (luma > 12) ++lit;
            sum += luma;
            sumSquares += luma * luma;
        }
        const double mean = sum / pixels, spread = std::sqrt(std::max(0.0, sumSquares / pixels - mean * mean));
        EXPECT_GT(lit, pixels / 2) << "at " << time << " ms, a scene leaves most of the frame dark";
        EXPECT_GT(spread, 8.0) << "at " << time << " ms, the frame is one flat colour";
    }

    static void expectBlack(int time) {
        const Picture s = shot(time);
        expectBlackOutside(s, time, 0, 0, 0, 0);
    }

    static void expectBlackOutside(const Picture& s, int time, int x0, int y0, int x1, int y1) {
        int brightest = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
                for (int ch = 0; ch < 3; ++ch)
                    brightest = std::max<int>(brightest, s.rgb[(static_cast<std::size_t>(y) * s.width + x) * 3 + ch]);
            }
        EXPECT_LE(brightest, 2) << "at " << time << " ms, where nothing should be drawn";
    }

    static inline std::unique_ptr<TempDir> folder;
    static inline int status = -1;
    static inline std::string errors;
    static const std::vector<int> shotTimes;
};

struct Flash {
    const char* picture;
    int start;
    Area quarter;
};
// The seven picture clips, 1000 ms each, in the quarters the script gives them.
const Flash flashes[] = {
    {"clip1.jpg", 9200, {0, 0, 0.5, 0.5}},   {"clip2.jpg", 13200, {0.5, 0, 1, 0.5}},
    {"clip3.jpg", 17200, {0.5, 0.5, 1, 1}},  {"clip4.jpg", 20200, {0, 0.5, 0.5, 1}},
    {"clip5.jpg", 43200, {0, 0, 0.5, 0.5}},  {"clip6.jpg", 48200, {0.5, 0, 1, 0.5}},
    {"clip7.jpg", 53200, {0.5, 0.5, 1, 1}},
};

// Show times and the opacity the overlay has then.
struct Moment {
    int time;
    double alpha;
};
// babe.jpg pulses from 67200 ms with alpha sin(6.28 / 7000 × t) × 1.1, clamped to 0..1, over
// the hall scene.
const Moment babePulse[] = {{67200 + 875, 0.7777}, {67200 + 1750, 1.0}, {67200 + 3500, 0.0}, {67200 + 5250, 0.0}};
// ZDQ_for_bloby_512.jpg from 96200 ms: sin(6.28 / 4000 × t) − 0.2, over the blob section.
const Moment blobyPulse[] = {{96200, 0.0}, {96200 + 500, 0.5067}, {96200 + 1000, 0.8}, {96200 + 2000, 0.0}};
// The logo from 247000 ms: in over 1000 ms, held until 3000, out over the next 3000.
const Moment logo[] = {{247250, 0.25}, {247500, 0.5}, {249000, 1.0}, {250000, 1.0}, {251500, 0.5}, {253000, 0.0}};
// The relief section, the scene track's last, ends here.
constexpr int reliefEnd = 248200;
// Times when no overlay and no scene is drawn: the start of the fade from black.
const int blackTimes[] = {0};
// Times inside the 3D sections with no overlay over them (or the credits over the break), in
// show order: the opening, its zoom glow, the hall, the twin scene, the blob before its
// picture starts pulsing, scene ten, the swirl, the tunnel under its periodic glow (plain and
// glowing), the credits over the break, the shards and their level glow, the montage, the
// relief.
const int sceneTimes[] = {5000,   30000,  60000,  62700,  64000,  71000,  78900,  85000,  92500,
                          94500,  95500,  110500, 118000, 124500, 128200, 133200, 141200, 147000,
                          150500, 152500, 164000, 181500, 183200, 185000, 190000, 211000, 219000,
                          231500, 236200, 243200};

const std::vector<int> ShowPictures::shotTimes = [] {
    std::vector<int> times(std::begin(blackTimes), std::end(blackTimes));
    times.insert(times.end(), std::begin(sceneTimes), std::end(sceneTimes));
    for (const Flash& f : flashes)
        for (int t : {f.start + 250, f.start + 500, f.start + 1100}) times.push_back(t);
    for (const auto* moments : {&babePulse, &blobyPulse})
        for (const Moment& m : *moments) times.push_back(m.time);
    for (const Moment& m : logo) times.push_back(m.time);
    return times;
}();

// The clips flash over the opening: added to the scene in their quarter, gone 100 ms after
// their second; the other quarters show the scene as it goes on.
TEST_F(ShowPictures, EachPictureFlashLightsItsQuarterAndNothingElse) {
    const Area quarters[] = {{0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}, {0.5, 0.5, 1, 1}, {0, 0.5, 0.5, 1}};
    for (const Flash& f : flashes) {
        SCOPED_TRACE(f.picture);
        const Picture picture = pictureInTheArchive(f.picture);
        expectPictureAddedOverScene(f.start + 250, picture, f.quarter, 0.5);
        expectPictureAddedOverScene(f.start + 500, picture, f.quarter, 1.0);
        for (const Area& q : quarters) {
            SCOPED_TRACE("quarter (" + std::to_string(q.x0) + ", " + std::to_string(q.y0) + ")");
            const double change = meanLevel(f.start + 500, q) - meanLevel(f.start + 1100, q);
            if (q.x0 == f.quarter.x0 && q.y0 == f.quarter.y0) {
                // A dark clip over a bright part of the scene adds too little to tell from the
                // scene's own motion over the 600 ms.
                const double added = addedLevel(f.start + 1100, picture, q);
                if (added >= 10.0) EXPECT_GT(change, 0.5 * added) << "the flash is still there at its end";
            } else
                EXPECT_LT(std::abs(change), 15.0) << "a flash reaches outside its quarter";
        }
    }
}

TEST_F(ShowPictures, ThePulsePicturesCoverTheScreenAtTheirSineWavesOpacity) {
    const Picture babe = pictureInTheArchive("babe.jpg");
    for (const Moment& m : babePulse) expectPictureOverScene(m.time, babe, m.alpha);
    const Picture bloby = pictureInTheArchive("ZDQ_for_bloby_512.jpg");
    for (const Moment& m : blobyPulse) expectPictureOverScene(m.time, bloby, m.alpha);
}

// The logo fades in over the end of the relief section and holds over black.
TEST_F(ShowPictures, TheLogoFadesInHoldsAndHasFadedOutWhenTheShowEnds) {
    const Picture picture = pictureInTheArchive("ZDQ_velmar_logo1.jpg");
    for (const Moment& m : logo) {
        if (m.time <= reliefEnd)
            expectPictureOverScene(m.time, picture, m.alpha);
        else
            expectPicture(m.time, picture, wholeScreen, m.alpha);
    }
}

TEST_F(ShowPictures, NothingIsDrawnWhereNoOverlayIsActive) {
    for (int t : blackTimes) expectBlack(t);
}

TEST_F(ShowPictures, TheLightWaveSectionsFillTheFrame) {
    for (int t : sceneTimes) expectScene(t);
}

#endif  // QUORVEL_SHOW_ARCHIVE

}  // namespace
