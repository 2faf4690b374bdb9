#include "app/launcher.h"

#include "app/launcher_picture.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(Launcher, ButtonsEndTheLauncherOrOpenTheConfiguration) {
    const struct {
        int command, result;
        bool configOpen;
    } cases[] = {{launcherRunId, 1, false}, {launcherExitId, 0, false}, {launcherAdvancedId, -1, true}, {999, -1, false}};
    for (const auto& c : cases) {
        LauncherState state;
        launcherCommand(state, c.command);
        EXPECT_EQ(state.result, c.result) << c.command;
        EXPECT_EQ(state.configOpen, c.configOpen) << c.command;
    }
}

TEST(Launcher, IgnoresEverythingWhileTheConfigurationIsOpen) {
    LauncherState state;
    launcherCommand(state, launcherAdvancedId);
    launcherCommand(state, launcherRunId);
    launcherCommand(state, launcherExitId);
    EXPECT_EQ(state.result, -1);
    EXPECT_TRUE(state.configOpen);
    launcherConfigClosed(state);
    launcherCommand(state, launcherRunId);
    EXPECT_EQ(state.result, 1);
    launcherCommand(state, launcherExitId);  // the first answer stands
    EXPECT_EQ(state.result, 1);
}

TEST(Launcher, PictureIsDarkBlueAndVioletAndOpaque) {
    const int w = 384, h = 332;
    const auto picture = makeLauncherPicture(w, h);
    ASSERT_EQ(picture.size(), std::size_t(w) * h * 4);
    double r = 0, g = 0, b = 0;
    int opaque = 0;
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        r += picture[i];
        g += picture[i + 1];
        b += picture[i + 2];
        opaque += picture[i + 3] == 255;
    }
    const double n = double(w) * h;
    EXPECT_EQ(opaque, w * h);
    EXPECT_LT((r + g + b) / n / 3, 110);  // dark
    EXPECT_GT(b, r);                        // blue over red over green: violet
    EXPECT_GT(r, g);
    EXPECT_EQ(picture, makeLauncherPicture(w, h));  // the same picture every run
    EXPECT_TRUE(makeLauncherPicture(0, 10).empty());
}

// ---- End to end under Xvfb, driven by xdotool ----

bool hasProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

// An Xvfb server on a free display, stopped with the test.
class XvfbServer {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) return false;
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~XvfbServer() { stop(); }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(LauncherOnX, AdvancedThenResolutionThenEscThenRun) {
    if (!hasProgram("Xvfb") || !hasProgram("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    XvfbServer server;
    ASSERT_TRUE(server.start());
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    // SDL's X11 start-up would otherwise try to launch a session bus, which can hang without one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    // Window pixels are dialog units times two. The configuration dialog is centred in the
    // 384 x 332 launcher with a 19-pixel title bar; its resolution list opens below the box.
    const std::string script =
        "for i in $(seq 100); do w=$(xdotool search --name '^Quorvel by Velmar$' | head -n1); "
        "[ -n \"$w\" ] && break; sleep 0.1; done; sleep 2; "
        "click() { xdotool mousemove --window $w $1 $2; sleep 0.5; xdotool click 1; sleep 1.2; }; "
        "click 319 303; "  // Advanced ...
        "click 266 51; "   // the resolution box
        "click 266 100; "  // its third item, 1024x768
        "xdotool key Escape; sleep 1.2; "
        "click 63 303";    // Run!
    std::atomic<bool> done{false};
    std::thread driver([&] {
        std::system(script.c_str());
        // A launcher still up long after the last click fails the test instead of hanging it.
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fputs("the launcher did not close after the clicks\n", stderr);
            server.stop();
            std::_Exit(1);
        }
    });

    settings = Settings{};
    const int result = runLauncher();
    done = true;
    driver.join();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(settings.resolution, 2);
    const ScreenMode mode = screenModeFor(settings.resolution);
    EXPECT_EQ(mode.width, 1024);
    EXPECT_EQ(mode.height, 768);
    settings = Settings{};
}

// SIGINT and SIGTERM while the launcher is up end the program as they end the show: with
// 128 + the signal's number and a word on standard error, not as if Exit were clicked.
TEST(LauncherOnX, SigintAndSigtermEndTheLauncherAsTheyEndTheShow) {
    if (!hasProgram("Xvfb") || !hasProgram("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    XvfbServer server;
    ASSERT_TRUE(server.start());
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const struct {
        int signal, status;
        const char* name;
    } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};
    const std::string errors = ::testing::TempDir() + "launcher-signal.err";
    for (const auto& c : cases) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::freopen(errors.c_str(), "w", stderr);
            const std::string program = std::string(QUORVEL_BUILD_DIR) + "/quorvel";
            execl(program.c_str(), program.c_str(), "--windowed", nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Signalled once its window is up, so the launcher's own loop has to see it. The bounds
        // are for a loaded machine, not expected durations.
        const bool shown = std::system("for i in $(seq 600); do xdotool search --name '^Quorvel by Velmar$' "
                                       ">/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1") == 0;
        kill(pid, c.signal);
        int raw = 0;
        bool ended = false;
        for (int i = 0; i < 1200 && !ended; ++i) {
            ended = waitpid(pid, &raw, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
        }
        std::FILE* said = std::fopen(errors.c_str(), "r");
        std::string text;
        for (int ch; said && (ch = std::fgetc(said)) != EOF;) text += static_cast<char>(ch);
        if (said) std::fclose(said);
        EXPECT_TRUE(shown) << c.name << ": " << text;
        EXPECT_TRUE(ended) << c.name << ": the launcher is still up";
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.name << ": " << text;
        EXPECT_NE(text.find(std::string("quorvel: interrupted by ") + c.name + " in the launcher"), std::string::npos)
            << text;
    }
}

}  // namespace
