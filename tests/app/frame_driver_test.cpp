#include "app/frame_driver.h"

#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "tests/support/temp_dir.h"
#include "timeline/show.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the driver asks of the audio library.
class FakeAudio : public Audio {
public:
    bool init(int) override { return log("init"); }
    bool start() override { return log("start"); }
    AudioStream createStreamFromMemory(const std::uint8_t* data, std::size_t size) override {
        log("stream " + std::string(reinterpret_cast<const char*>(data), size));
        return size ? 7 : 0;
    }
    bool play(AudioStream s, bool) override { return log("play " + std::to_string(s)); }
    std::uint32_t channelLevel(AudioStream) override { return 0; }
    void free() override { ++frees; }

    bool log(const std::string& call) {
        calls.push_back(call);
        return true;
    }
    std::vector<std::string> calls;
    int frees = 0;
};

// A show that remembers the times it was drawn at.
class RecordingShow : public Show {
public:
    explicit RecordingShow(std::vector<int>* times, bool* destroyed) : times_(times), destroyed_(destroyed) {}
    ~RecordingShow() override { *destroyed_ = true; }
    void render(int t) override { times_->push_back(t); }

private:
    std::vector<int>* times_;
    bool* destroyed_;
};

class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("quorvel.mp3", "MUSIC");
        FrameDriver::Services s;
        s.clock = &clock;
        s.audio = &fakeAudio;
        s.archive = &data;
        s.dataPath = dir.path().string();
        s.buildShow = [this] {
            ++builds;
            clock.advance(3000);  // loading takes a while
            return std::make_unique<RecordingShow>(&rendered, &destroyed);
        };
        s.swapBuffers = [this] { ++swaps; };
        s.postClose = [this] { ++closes; };
        s.writeScreenshot = [this](int counter) { screenshots.push_back(counter); };
        driver = std::make_unique<FrameDriver>(s);
        clock.set(500);
    }

    // The start-up frame, after which show time 0 is the clock's 3500.
    void startShow() {
        driver->setReady();
        driver->runFrame();
    }
    void frameAt(std::uint32_t showTime) {
        clock.set(3500 + showTime);
        driver->runFrame();
    }

    TempDir dir;
    VirtualClock clock;
    FakeAudio fakeAudio;
    Archive data;
    std::unique_ptr<FrameDriver> driver;
    std::vector<int> rendered;
    std::vector<int> screenshots;
    bool destroyed = false;
    int builds = 0, swaps = 0, closes = 0;
};

TEST_F(FrameDriverTest, NothingHappensBeforeTheWindowIsReady) {
    driver->runFrame();
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(swaps, 0);
    EXPECT_EQ(driver->frameCount(), 0);
}

TEST_F(FrameDriverTest, FirstFrameBuildsTheShowStartsTheMusicAndDrawsNothing) {
    startShow();
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(rendered.empty());
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(fakeAudio.calls, (std::vector<std::string>{"init", "start", "stream MUSIC", "play 7"}));
    EXPECT_EQ(musicStream, 7u);
    EXPECT_TRUE(driver->audioActive());
    EXPECT_EQ(driver->startTime(), 3500u);  // taken after loading, when the music starts
    EXPECT_FALSE(data.isMounted());        // the archive is released after loading
    frameAt(0);
    frameAt(40);
    EXPECT_EQ(rendered, (std::vector<int>{0, 40}));
}

TEST_F(FrameDriverTest, AudioIsReleasedJustAfter246Seconds) {
    startShow();
    frameAt(246000);
    EXPECT_EQ(fakeAudio.frees, 0);
    EXPECT_TRUE(driver->audioActive());
    frameAt(246001);
    frameAt(246002);
    EXPECT_EQ(fakeAudio.frees, 2);  // released on every frame after that; the second does nothing
    EXPECT_FALSE(driver->audioActive());
    EXPECT_EQ(rendered.back(), 246002);
    driver->shutdown();
    EXPECT_EQ(fakeAudio.frees, 2);
}

TEST_F(FrameDriverTest, ShowEndsJustAfter253Seconds) {
    startShow();
    frameAt(253000);
    EXPECT_EQ(rendered.back(), 253000);
    EXPECT_FALSE(destroyed);
    const int swapsBefore = swaps;
    frameAt(253001);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(swaps, swapsBefore);  // the last call neither draws nor swaps
    frameAt(253002);                // before the close is handled: still nothing
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(swaps, swapsBefore);
    EXPECT_EQ(rendered.back(), 253000);
}

TEST_F(FrameDriverTest, EscapeDuringLoadingEndsTheShowBeforeItEverDraws) {
    startShow();         // the key waits in the queue while the show loads
    driver->escape();    // and is handled once the first frame returns
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(closes, 1);
    frameAt(100);
    EXPECT_TRUE(rendered.empty());
}

TEST_F(FrameDriverTest, AfterInactivityTheNextFrameUsesTheFullWallTime) {
    startShow();
    frameAt(1000);
    // No frames while inactive; the clock goes on.
    frameAt(61000);
    EXPECT_EQ(rendered, (std::vector<int>{1000, 61000}));
}

TEST_F(FrameDriverTest, ScreenshotsAreNumberedOnePerFrameThatSeesTheRequest) {
    startShow();
    driver->requestScreenshot();
    driver->requestScreenshot();  // two presses before one frame
    frameAt(10);
    frameAt(20);
    driver->requestScreenshot();
    frameAt(30);
    EXPECT_EQ(screenshots, (std::vector<int>{0, 1}));
    EXPECT_EQ(driver->screenshotCounter(), 2);
}

TEST_F(FrameDriverTest, MissingSoundtrackPlaysSilentlyOnTheClock) {
    TempDir empty;
    empty.write("other.txt", "x");
    FrameDriver::Services s;
    s.clock = &clock;
    s.audio = &fakeAudio;
    s.archive = &data;
    s.dataPath = empty.path().string();
    s.buildShow = [this] { return std::make_unique<RecordingShow>(&rendered, &destroyed); };
    FrameDriver silent(s);
    silent.setReady();
    silent.runFrame();
    EXPECT_EQ(musicStream, 0u);
    clock.advance(5000);
    silent.runFrame();
    EXPECT_EQ(rendered, (std::vector<int>{5000}));
}

}  // namespace
