#include "app/frame_driver.h"

#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/settings.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mp3.h"
#include "timeline/show.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records what the driver asks of the audio library. A stream is made from anything but
// an empty buffer or one that starts with "JUNK".
class FakeAudio : public Audio {
public:
    bool init(int) override { return log("init"); }
    bool start() override { return log("start"); }
    AudioStream createStreamFromMemory(const std::uint8_t* data, std::size_t size) override {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        log("stream " + bytes);
        return size && bytes.rfind("JUNK", 0) != 0 ? 7 : 0;
    }
    bool play(AudioStream s, bool) override { return log("play " + std::to_string(s)); }
    bool pause(AudioStream s) override { return log("pause " + std::to_string(s)); }
    bool setPosition(AudioStream s, std::uint32_t ms) override {
        return log("position " + std::to_string(s) + " " + std::to_string(ms));
    }
    std::uint32_t channelLevel(AudioStream) override { return 0; }
    void free() override { ++frees; }

    bool log(const std::string& call) {
        calls.push_back(call);
        return true;
    }
    std::vector<std::string> calls;
    int frees = 0;
};

// A player that takes sound decoded elsewhere, keeping at most 30000 frames of it.
class PcmAudio : public FakeAudio {
public:
    bool takesPcm() const override { return true; }
    std::size_t longestFrames() const override { return 30000; }
    AudioStream createStreamFromPcm(Pcm pcm) override {
        log("pcm " + std::to_string(pcm.frames()));
        received = std::move(pcm);
        return received.samples.empty() ? 0 : 7;
    }
    Pcm received;
};

// A show that remembers the times it was drawn at. Like the real one, it reads its files
// from the archive while it is built.
class RecordingShow : public Show {
public:
    explicit RecordingShow(std::vector<int>* times, bool* destroyed) : times_(times), destroyed_(destroyed) {
        int handle = -1;
        if (archive && archive->open("scene.lws", &handle) == 0) archive->close(handle);
    }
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
        dir.write("scene.lws", "LWSC 1");
        archive = &data;
        audio = &fakeAudio;
        musicStream = 0;
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
        driver = makeDriver(dir.path().string());
        clock.set(500);
    }
    void TearDown() override {
        setMessageSink({});
        archive = nullptr;
        audio = nullptr;
        musicStream = 0;
    }

    std::unique_ptr<FrameDriver> makeDriver(const std::string& dataPath,
                                            const std::function<void(FrameDriver::Services&)>& adjust = {}) {
        FrameDriver::Services s;
        s.clock = &clock;
        s.dataPath = dataPath;
        s.buildShow = [this] {
            ++builds;
            clock.advance(3000);  // loading takes a while
            return std::make_unique<RecordingShow>(&rendered, &destroyed);
        };
        s.swapBuffers = [this] { ++swaps; };
        s.postClose = [this] { ++closes; };
        s.writeScreenshot = [this](int counter) { screenshots.push_back(counter); };
        if (adjust) adjust(s);
        return std::make_unique<FrameDriver>(s);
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
    std::vector<std::string> messages;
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
    EXPECT_FALSE(driver->dataMissing());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(driver->startTime(), 3500u);  // taken after loading, when the music starts
    EXPECT_FALSE(data.isMounted());        // the archive is released after loading
    frameAt(0);
    frameAt(40);
    EXPECT_EQ(rendered, (std::vector<int>{0, 40}));
}

// One frame at each show time, in order, after the start-up frame.
TEST_F(FrameDriverTest, TheAudioIsReleasedAndTheShowEndsJustAfterTheirMoments) {
    struct Case {
        std::uint32_t showTime;
        bool drawn, audioActive, showDestroyed;
        int frees, closes;
    } cases[] = {
        {246000, true, true, false, 0, 0},
        {246001, true, false, false, 1, 0},
        {246002, true, false, false, 2, 0},  // released on every frame; the library ignores repeats
        {253000, true, false, false, 3, 0},
        {253001, false, false, true, 4, 1},  // neither draws nor swaps
        {253002, false, false, true, 5, 1},  // before the close is handled: still nothing
    };
    startShow();
    for (const Case& c : cases) {
        const int swapsBefore = swaps;
        const std::size_t drawnBefore = rendered.size();
        frameAt(c.showTime);
        EXPECT_EQ(rendered.size() > drawnBefore, c.drawn) << c.showTime;
        if (c.drawn) {
            EXPECT_EQ(rendered.back(), static_cast<int>(c.showTime));
        }
        EXPECT_EQ(swaps - swapsBefore, c.drawn ? 1 : 0) << c.showTime;
        EXPECT_EQ(driver->audioActive(), c.audioActive) << c.showTime;
        EXPECT_EQ(destroyed, c.showDestroyed) << c.showTime;
        EXPECT_EQ(fakeAudio.frees, c.frees) << c.showTime;
        EXPECT_EQ(closes, c.closes) << c.showTime;
    }
    driver->shutdown();
    EXPECT_EQ(fakeAudio.frees, 5);  // already released: window destruction adds nothing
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

TEST_F(FrameDriverTest, ASoundtrackThatCannotBePlayedIsToldAndTheShowRunsSilentlyOnTheClock) {
    struct Case {
        const char* name;
        const char* soundtrack;  // null: no such file
        AudioStream stream;
        const char* message;     // null: none
    } cases[] = {
        {"playable", "MUSIC", 7, nullptr},
        {"missing", nullptr, 0, "cannot be read"},
        {"undecodable", "JUNK", 0, "cannot be decoded"},
        {"empty", "", 0, "cannot be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir source;
        source.write("scene.lws", "LWSC 1");
        if (c.soundtrack) source.write("quorvel.mp3", c.soundtrack);
        messages.clear();
        rendered.clear();
        clock.set(0);
        auto silent = makeDriver(source.path().string());
        silent->setReady();
        silent->runFrame();
        EXPECT_EQ(musicStream, c.stream);
        EXPECT_FALSE(silent->dataMissing());
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("quorvel.mp3"), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty());
        }
        const std::uint32_t start = silent->startTime();
        clock.set(start + 5000);
        silent->runFrame();
        EXPECT_EQ(rendered, (std::vector<int>{5000}));
    }
}

// Data in which not one file of the show can be read ends the show at start-up instead of
// playing it black and silent; the caller reports it.
TEST_F(FrameDriverTest, DataWithNoneOfTheShowsFilesEndsTheShowAtStartUp) {
    TempDir other;
    other.write("readme.txt", "not the show");
    other.write("quorvel.mp3", "");
    driver = makeDriver(other.path().string());
    startShow();
    EXPECT_TRUE(driver->dataMissing());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(fakeAudio.calls.empty());  // no music starts for a show that will not play
    EXPECT_FALSE(data.isMounted());
    frameAt(100);
    EXPECT_TRUE(rendered.empty());
}

// The audio calls made since the last look.
std::vector<std::string> takeCalls(FakeAudio& a) {
    std::vector<std::string> calls = std::move(a.calls);
    a.calls.clear();
    return calls;
}

TEST_F(FrameDriverTest, AShowStartedLaterRendersFromThereWithTheMusicMovedThere) {
    driver = makeDriver(dir.path().string(), [](FrameDriver::Services& s) { s.startMs = 120000; });
    startShow();
    EXPECT_EQ(takeCalls(fakeAudio),
              (std::vector<std::string>{"init", "start", "stream MUSIC", "position 7 120000", "play 7"}));
    frameAt(0);
    frameAt(40);
    EXPECT_EQ(rendered, (std::vector<int>{120000, 120040}));
    // The moments of the audio's release and of the end are show times, not times since start.
    frameAt(126001);
    EXPECT_EQ(fakeAudio.frees, 1);
    frameAt(133000);
    EXPECT_EQ(rendered.back(), 253000);
    EXPECT_FALSE(destroyed);
    frameAt(133001);
    EXPECT_TRUE(destroyed);
}

TEST_F(FrameDriverTest, ALoopingShowPlaysAgainFromTheStartWithItsMusic) {
    driver = makeDriver(dir.path().string(), [](FrameDriver::Services& s) { s.loop = true; });
    startShow();
    takeCalls(fakeAudio);
    struct Case {
        std::uint32_t clockAfterStart;
        int drawn;
        std::vector<std::string> calls;
    } cases[] = {
        {246000, 246000, {}},
        {246001, 246001, {"pause 7"}},  // silenced, not released: it will play again
        {250000, 250000, {}},
        {253000, 253000, {}},
        {253001, 0, {"position 7 0", "play 7"}},  // instead of the end
        {253041, 40, {}},
        {499042, 246041, {"pause 7"}},  // and round again
        {506043, 0, {"position 7 0", "play 7"}},
    };
    for (const Case& c : cases) {
        frameAt(c.clockAfterStart);
        EXPECT_EQ(rendered.back(), c.drawn) << c.clockAfterStart;
        EXPECT_EQ(takeCalls(fakeAudio), c.calls) << c.clockAfterStart;
    }
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(fakeAudio.frees, 0);
    EXPECT_EQ(builds, 1);  // nothing is built again
    driver->shutdown();
    EXPECT_EQ(fakeAudio.frees, 1);
}

// Space and the arrows as the interactive loop passes them on; the clock is the wall clock
// since start-up.
TEST_F(FrameDriverTest, TheViewerPausesAndSeeksPictureAndMusicTogether) {
    driver = makeDriver(dir.path().string(), [](FrameDriver::Services& s) { s.seekable = true; });
    driver->togglePause();  // before the show plays: nothing to pause
    driver->seekBy(5000);
    EXPECT_FALSE(driver->paused());
    startShow();
    takeCalls(fakeAudio);

    struct Step {
        std::uint32_t clock;       // ms since start-up
        const char* key;           // "space", "left", "right", "f11" or "" for a frame
        bool wantsFrame;           // afterwards
        std::vector<std::string> calls;
        int drawn;                 // the frame drawn at this step, -1 when not a frame
    } steps[] = {
        {1000, "", true, {}, 1000},
        {1500, "space", false, {"pause 7"}, -1},
        {9000, "", false, {}, 1500},  // a frame drawn anyway shows the same moment
        {9000, "right", true, {"position 7 6500"}, -1},
        {9100, "", false, {}, 6500},  // the one frame after a seek, still paused
        {9150, "f11", true, {}, -1},  // a screenshot of the paused picture needs a frame too
        {9160, "", false, {}, 6500},
        {9200, "space", true, {"play 7"}, -1},
        {9300, "", true, {}, 6600},
        {9300, "left", true, {"position 7 1600"}, -1},
        {9300, "left", true, {"position 7 0"}, -1},  // not before the start
        {9340, "", true, {}, 40},
    };
    for (const Step& s : steps) {
        clock.set(3500 + s.clock);
        const std::string key = s.key;
        if (key.empty()) driver->runFrame();
        if (key == "space") driver->togglePause();
        if (key == "left") driver->seekBy(-5000);
        if (key == "right") driver->seekBy(5000);
        if (key == "f11") driver->requestScreenshot();
        EXPECT_EQ(driver->wantsFrame(), s.wantsFrame) << s.clock << " " << key;
        EXPECT_EQ(takeCalls(fakeAudio), s.calls) << s.clock << " " << key;
        if (s.drawn >= 0) EXPECT_EQ(rendered.back(), s.drawn) << s.clock;
    }
    EXPECT_EQ(screenshots, (std::vector<int>{0}));
}

// Past the audio's end the music holds; seeking back before it plays it again, and seeking
// forward never goes past the end of the show.
TEST_F(FrameDriverTest, SeekingAcrossTheAudiosEndSilencesAndRestoresTheMusic) {
    driver = makeDriver(dir.path().string(), [](FrameDriver::Services& s) { s.seekable = true; });
    startShow();
    frameAt(244000);
    takeCalls(fakeAudio);
    driver->seekBy(5000);
    EXPECT_EQ(takeCalls(fakeAudio), (std::vector<std::string>{"position 7 249000", "pause 7"}));
    driver->seekBy(5000);
    EXPECT_EQ(driver->showTime(), 253000u);
    EXPECT_EQ(takeCalls(fakeAudio), (std::vector<std::string>{"position 7 253000"}));
    driver->seekBy(-10000);
    EXPECT_EQ(takeCalls(fakeAudio), (std::vector<std::string>{"position 7 243000", "play 7"}));
    // Paused past the end and seeking back: the music stays held until the show resumes.
    driver->seekBy(5000);
    driver->togglePause();
    driver->seekBy(-5000);
    driver->togglePause();
    EXPECT_EQ(takeCalls(fakeAudio), (std::vector<std::string>{"position 7 248000", "pause 7", "position 7 243000",
                                                              "play 7"}));
    EXPECT_EQ(fakeAudio.frees, 0);
    // Without a loop the show still ends after its last moment.
    driver->seekBy(20000);
    clock.advance(1);
    driver->runFrame();
    EXPECT_TRUE(destroyed);
}

// "Show FPS at the end" divides the frames the viewer saw played by the show time they took:
// not the show time before a later start, nor what a seek skipped or went back over, nor
// frames drawn while paused. Every case plays 100 frames 20 ms apart: 50 fps.
TEST_F(FrameDriverTest, TheFrameRateReportCountsOnlyTheFramesAndTimePlayed) {
    TestGlContext gl(8, 8);
    ASSERT_TRUE(gl.ok());
    settings.showFps = 1;
    const auto play = [this](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(20);
            driver->runFrame();
        }
    };
    struct Case {
        const char* name;
        std::uint32_t startMs;
        bool loop;
        std::function<void()> act;
    } cases[] = {
        {"from the start", 0, false, [&] { play(100); }},
        {"from a later start", 120000, false, [&] { play(100); }},
        {"over a seek forward", 0, false, [&] { play(50); driver->seekBy(5000); play(50); }},
        {"over a seek back", 0, false, [&] { play(50); driver->seekBy(-5000); play(50); }},
        {"over a pause with a seek and a screenshot", 60000, false,
         [&] {
             play(50);
             driver->togglePause();
             clock.advance(10000);
             driver->seekBy(5000);
             driver->runFrame();
             driver->requestScreenshot();
             driver->runFrame();
             driver->togglePause();
             play(50);
         }},
        // 50 frames to the end, 50 from the start again (the first of them at 0).
        {"round the loop", 252000, true, [&] { play(100); }},
    };
    for (const Case& c : cases) {
        driver = makeDriver(dir.path().string(), [&](FrameDriver::Services& s) {
            s.buildShow = [] { return std::make_unique<Show>(); };
            s.startMs = c.startMs;
            s.loop = c.loop;
            s.seekable = true;
        });
        messages.clear();
        startShow();
        c.act();
        driver->escape();
        EXPECT_EQ(messages, (std::vector<std::string>{"Average fps: 50\n"})) << c.name;
    }
    settings = Settings{};
}

}  // namespace

// The soundtrack decodes on a thread of its own while the show is built, and reaches a
// player that takes decoded sound exactly as decodeMp3 makes it, up to the player's length.
TEST_F(FrameDriverTest, APlayerThatTakesDecodedSoundGetsTheSoundtrackDecodedDuringLoading) {
    PcmAudio pcmAudio;
    audio = &pcmAudio;
    const std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);
    dir.write("quorvel.mp3", std::string(mp3.begin(), mp3.end()));
    startShow();
    const Pcm expected = decodeMp3(mp3.data(), mp3.size(), 30000);
    ASSERT_EQ(expected.frames(), 30000u);
    EXPECT_EQ(pcmAudio.calls, (std::vector<std::string>{"init", "start", "pcm 30000", "play 7"}));
    EXPECT_EQ(pcmAudio.received.samples, expected.samples);
    EXPECT_EQ(musicStream, 7u);
    EXPECT_TRUE(messages.empty());

    // A file that does not decode: the show plays without sound and says so.
    PcmAudio silent;
    audio = &silent;
    dir.write("quorvel.mp3", "JUNK, not an MP3");
    auto second = makeDriver(dir.path().string());
    second->setReady();
    second->runFrame();
    EXPECT_EQ(silent.calls, (std::vector<std::string>{"init", "start", "pcm 0"}));
    EXPECT_EQ(musicStream, 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be decoded"), std::string::npos) << messages[0];
}
