#include "app/headless.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_mp3.h"
#include "timeline/pause.h"
#include "timeline/sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

TEST(VirtualSchedule, StepsButNeverSkipsATimeThatMustBeRendered) {
    const std::vector<int> shots = {0, 35, 100};
    struct Case {
        std::uint32_t now, step, next;
    } cases[] = {{0, 20, 20}, {20, 20, 35}, {35, 20, 55}, {95, 20, 100}, {100, 20, 120}, {500, 7, 507}};
    for (const Case& c : cases) EXPECT_EQ(nextVirtualTime(c.now, c.step, shots), c.next) << c.now;
}

TEST(TimedemoReport, CountsFramesPerSectionOfTheTrack) {
    Sequence track;
    track.add(std::make_unique<Pause>(), 1000);
    track.add(std::make_unique<Pause>(), 2000);
    TimedemoReport report(track);
    report.addFrame(0, 0.010);
    report.addFrame(1000, 0.020);  // the first section's window is closed at its end
    report.addFrame(1001, 0.005);
    report.addFrame(9000, 0.005);  // the last section runs on
    report.addFrame(-5, 1.0);      // before the show: not counted
    EXPECT_EQ(report.frames(), 4);
    EXPECT_DOUBLE_EQ(report.seconds(), 0.040);

    char buffer[1024] = {};
    std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
    report.print(out, nullptr);
    std::fclose(out);
    const std::string text = buffer;
    EXPECT_NE(text.find("2 frames,     66.7 fps average,     50.0 fps minimum"), std::string::npos) << text;
    EXPECT_NE(text.find("2 frames,    200.0 fps average,    200.0 fps minimum"), std::string::npos) << text;
    EXPECT_NE(text.find("timedemo: 4 frames in 0.04 s, 100.0 fps average\n"), std::string::npos) << text;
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
    int waitForExit() {
        int status = -1;
        return waitFor([&] { return ended(&status); }) ? status : -1;
    }

    std::string output() const { return read(out_); }
    std::string errors() const { return read(err_); }

    // Polls a condition until it holds, for at most two minutes: a bound for a loaded machine,
    // not an expected duration.
    template <class Condition>
    static bool waitFor(Condition condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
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

TEST_F(EndToEnd, TimedemoPlaysTheWholeShowOnTheVirtualClock) {
    std::string out;
    ASSERT_EQ(run("--timedemo --step 1000 --data " + archivePath.string(), &out), 0) << errors();
    // Show times 0, 1000, ..., 253000; the next frame at 254000 ends the show.
    EXPECT_NE(out.find("timedemo: 254 frames in "), std::string::npos) << out;
    int sections = 0;
    for (std::size_t p = out.find("section "); p != std::string::npos; p = out.find("section ", p + 1)) ++sections;
    EXPECT_EQ(sections, 14);
    EXPECT_NE(out.find("morphing shapes      0.0-   61.7 s:     62 frames"), std::string::npos) << out;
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
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (shots / name).c_str())) << name;
        EXPECT_EQ(image.width, 800u);
        EXPECT_EQ(image.height, 600u);
        png_image_free(&image);
    }
    EXPECT_FALSE(std::filesystem::exists(shots / "shot-400.png"));

    // A time after the end cannot be rendered: the frames before it are still written.
    out.clear();
    EXPECT_EQ(run("--snapshot 253000,253001 --step 5000 --data " + archivePath.string() + " --out " + shots.string(),
                  &out),
              1);
    EXPECT_TRUE(std::filesystem::exists(shots / "shot-253000.png"));
    EXPECT_NE(errors().find("no frame at 253001 ms"), std::string::npos) << errors();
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

    // An archive without a soundtrack still plays, silently.
    const auto silent = dir.path() / "silent";
    std::filesystem::create_directories(silent / "textures");
    out.clear();
    EXPECT_EQ(run("--timedemo --step 5000 --data " + silent.string(), &out), 0) << errors();
    EXPECT_NE(out.find("timedemo: 51 frames"), std::string::npos) << out;
}

}  // namespace
