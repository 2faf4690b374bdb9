#include "platform/audio.h"

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "tests/support/test_mp3.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

int left(std::uint32_t level) { return static_cast<int>(level & 0xffff); }
int right(std::uint32_t level) { return static_cast<int>(level >> 16); }

Pcm constantPcm(std::size_t frames, std::int16_t l, std::int16_t r) {
    Pcm pcm;
    for (std::size_t i = 0; i < frames; ++i) {
        pcm.samples.push_back(l);
        pcm.samples.push_back(r);
    }
    return pcm;
}

TEST(PeakLevel, ScalesFullScaleTo128PerChannel) {
    struct Case {
        std::int16_t l, r;
        int expectLeft, expectRight;
    } cases[] = {
        {0, 0, 0, 0},           {32767, 0, 128, 0},    {-32768, 32767, 128, 128},
        {16384, -8192, 64, 32}, {256, 255, 1, 1},
    };
    for (const Case& c : cases) {
        std::uint32_t level = peakLevel(constantPcm(2000, c.l, c.r), 1500);
        EXPECT_EQ(left(level), c.expectLeft) << c.l;
        EXPECT_EQ(right(level), c.expectRight) << c.r;
        // The effects read (low + high) / 256 as "about 1" at full scale.
    }
}

TEST(PeakLevel, LooksOnlyAtTheLast20Milliseconds) {
    Pcm pcm = constantPcm(44100, 0, 0);
    pcm.samples[2 * 1000] = 32767;  // a click at frame 1000
    EXPECT_EQ(left(peakLevel(pcm, 1001)), 128);
    EXPECT_EQ(left(peakLevel(pcm, 1000 + 882)), 128);
    EXPECT_EQ(left(peakLevel(pcm, 1000 + 883)), 0);
    EXPECT_EQ(left(peakLevel(pcm, 1000)), 0);  // not yet played
    EXPECT_EQ(peakLevel(pcm, 0), 0u);
    EXPECT_EQ(peakLevel(pcm, 10'000'000), 0u);  // past the end
}

TEST(DecodeMp3, TaggedFileDecodesToItsExactLength) {
    std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);
    Pcm pcm = decodeMp3(mp3.data(), mp3.size());
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_EQ(pcm.frames(), 44100u);
    std::uint32_t level = peakLevel(pcm, 22050);
    EXPECT_NEAR(left(level), 64, 4);
    EXPECT_NEAR(right(level), 32, 3);
}

TEST(DecodeMp3, StopsAtTheFramesAskedFor) {
    std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);
    struct Case {
        std::size_t maxFrames, frames;
    } cases[] = {{4410, 4410}, {1, 1}, {44100, 44100}, {100000, 44100}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(decodeMp3(mp3.data(), mp3.size(), c.maxFrames).frames(), c.frames) << c.maxFrames;
}

TEST(DecodeMp3, GarbageGivesNothing) {
    std::vector<std::uint8_t> junk(5000, 0x5a);
    EXPECT_TRUE(decodeMp3(junk.data(), junk.size()).samples.empty());
    EXPECT_TRUE(decodeMp3(nullptr, 0).samples.empty());
    std::vector<std::uint8_t> mp3 = encodeTestMp3(4410);
    mp3.resize(700);  // cut inside the first frames: whatever decodes is kept, nothing crashes
    EXPECT_LE(decodeMp3(mp3.data(), mp3.size()).frames(), 4410u);
}

// mpg123 knows a tagged file's length: one that ends early is cut short, and its sound is
// kept; a whole file, or one decoded only to the frames asked for, has no problem.
TEST(DecodeMp3, ACutShortFileSaysSoAndKeepsItsSound) {
    const std::vector<std::uint8_t> whole = encodeTestMp3(44100);
    struct Case {
        const char* what;
        std::size_t bytes;
        std::size_t maxFrames;
        const char* problem;
    };
    const Case cases[] = {
        {"whole", whole.size(), SIZE_MAX, nullptr},
        {"whole, stopped early", whole.size(), 4410, nullptr},
        {"halved", whole.size() / 2, SIZE_MAX, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pcm pcm = decodeMp3(whole.data(), c.bytes, c.maxFrames);
        ASSERT_FALSE(pcm.samples.empty());
        EXPECT_STREQ(pcm.problem ? pcm.problem : "none", c.problem ? c.problem : "none");
        if (c.problem) {
            EXPECT_NEAR(pcm.promisedSeconds, 1.0, 0.01);
            EXPECT_LT(pcm.frames(), 30000u);
        }
    }
}

TEST(SilentAudio, ACutShortSoundtrackIsNamedOnceAndStillPlays) {
    std::vector<std::string> messages;
    setMessageSink([&](const std::string& text) { messages.push_back(text); });
    VirtualClock clock;
    auto player = createSdlAudio(clock, AudioOutput::Silent);
    ASSERT_TRUE(player->init(44100));
    std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);
    mp3.resize(mp3.size() / 2);
    EXPECT_NE(player->createStreamFromMemory(mp3.data(), mp3.size()), 0u);
    setMessageSink(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("soundtrack is cut short"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("of the 1.0 s"), std::string::npos) << messages[0];
}

TEST(SilentAudio, LevelFollowsTheMusicOnTheClock) {
    VirtualClock clock;
    clock.set(1000);
    auto player = createSdlAudio(clock, AudioOutput::Silent);
    std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);

    EXPECT_EQ(player->createStreamFromMemory(mp3.data(), mp3.size()), 0u);  // not initialised
    ASSERT_TRUE(player->init(44100));
    ASSERT_TRUE(player->start());
    AudioStream stream = player->createStreamFromMemory(mp3.data(), mp3.size());
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(player->channelLevel(stream), 0u);  // not playing yet
    ASSERT_TRUE(player->play(stream, true));
    EXPECT_EQ(player->channelLevel(stream), 0u);  // nothing played at the start
    clock.set(1500);
    EXPECT_NEAR(left(player->channelLevel(stream)), 64, 4);
    clock.set(3000);  // past the end: silence
    EXPECT_EQ(player->channelLevel(stream), 0u);
    EXPECT_EQ(player->channelLevel(stream + 1), 0u);

    player->free();
    EXPECT_EQ(player->channelLevel(stream), 0u);
    player->free();  // releasing twice does nothing
    EXPECT_FALSE(player->play(stream, true));
}

TEST(SilentAudio, NothingPastTheLongestPlayIsDecoded) {
    VirtualClock clock;
    auto player = createSdlAudio(clock, AudioOutput::Silent, 250);
    std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);  // one second of tone
    ASSERT_TRUE(player->init(44100));
    AudioStream stream = player->createStreamFromMemory(mp3.data(), mp3.size());
    ASSERT_TRUE(player->play(stream, true));
    clock.set(200);
    EXPECT_NEAR(left(player->channelLevel(stream)), 64, 4);
    clock.set(400);  // the tone goes on in the file, but was never decoded
    EXPECT_EQ(player->channelLevel(stream), 0u);
}

TEST(DeviceAudio, PlaysThroughTheDummyDriverOnTheClock) {
    VirtualClock clock;
    auto player = createSdlAudio(clock, AudioOutput::Device);
    std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);
    ASSERT_TRUE(player->init(44100));
    player->start();
    AudioStream stream = player->createStreamFromMemory(mp3.data(), mp3.size());
    ASSERT_TRUE(player->play(stream, true));
    clock.set(500);
    EXPECT_NEAR(left(player->channelLevel(stream)), 64, 4);
    player->free();
    player->free();
}

// A sound driver that cannot start, or a device that cannot be opened: the show plays on the
// clock, and the viewer is told once why nothing is heard.
TEST(DeviceAudio, AMissingSoundDeviceIsSaidOnce) {
    struct Case {
        const char* driver;
        const char* diskFile;  // for SDL's "disk" driver, which writes the sound to a file
    } cases[] = {{"no-such-driver", nullptr}, {"disk", "/nonexistent/folder/sound.raw"}};
    const std::string saved = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    for (const Case& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.diskFile) setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
        VirtualClock clock;
        auto player = createSdlAudio(clock, AudioOutput::Device);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(player->init(44100));
        player->free();
        ASSERT_TRUE(player->init(44100));  // a second start, as when the show loops
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string expected = "quorvel: no sound device (";
        EXPECT_NE(said.find(expected), std::string::npos) << c.driver << ": " << said;
        EXPECT_EQ(said.find(expected), said.rfind(expected)) << c.driver << ": " << said;
        EXPECT_NE(said.find("the show plays without sound"), std::string::npos) << said;
        // The music still follows the clock.
        std::vector<std::uint8_t> mp3 = encodeTestMp3(44100);
        player->start();
        AudioStream stream = player->createStreamFromMemory(mp3.data(), mp3.size());
        ASSERT_TRUE(player->play(stream, true));
        clock.set(500);
        EXPECT_NEAR(left(player->channelLevel(stream)), 64, 4) << c.driver;
        player->free();
        unsetenv("SDL_DISKAUDIOFILE");
    }
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

// Two seconds of a 440 Hz tone whose loudness steps every 100 ms (from 1/20 to 20/20 of
// full scale on the left, half that on the right), so the level tells where the music is.
std::vector<std::uint8_t> encodeSteppedMp3() {
    constexpr int frames = 2 * 44100;
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    std::vector<std::uint8_t> mp3;
    if (lame_init_params(lame) == 0) {
        std::vector<short> pcm;
        for (int i = 0; i < frames; ++i) {
            const double loudness = (i / 4410 + 1) / 20.0;
            const double s = loudness * std::sin(2 * M_PI * 440 * i / 44100.0);
            pcm.push_back(static_cast<short>(30000 * s));
            pcm.push_back(static_cast<short>(15000 * s));
        }
        mp3.resize(static_cast<std::size_t>(1.25 * frames + 7200) + 16384);
        int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
        n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
        mp3.resize(static_cast<std::size_t>(std::max(n, 0)));
    }
    lame_close(lame);
    return mp3;
}

// The level of the stream where the music is at `ms`, from the decoded music itself.
std::uint32_t levelAt(const Pcm& pcm, std::uint32_t ms) { return peakLevel(pcm, std::size_t{ms} * 441 / 10); }

class SilentAudioPosition : public ::testing::Test {
protected:
    void SetUp() override {
        mp3 = encodeSteppedMp3();
        music = decodeMp3(mp3.data(), mp3.size());
        ASSERT_GT(music.frames(), 44100u);
        clock.set(5000);
        ASSERT_TRUE(player->init(44100));
        stream = player->createStreamFromMemory(mp3.data(), mp3.size());
        ASSERT_NE(stream, 0u);
        // The levels of the steps differ, so a level names its place.
        ASSERT_NE(levelAt(music, 350), levelAt(music, 450));
    }

    VirtualClock clock;
    std::unique_ptr<Audio> player = createSdlAudio(clock, AudioOutput::Silent);
    std::vector<std::uint8_t> mp3;
    Pcm music;
    AudioStream stream = 0;
};

TEST_F(SilentAudioPosition, TheLevelFollowsTheMusicFromWhereverItIsSet) {
    ASSERT_TRUE(player->play(stream, true));
    for (std::uint32_t ms : {50u, 350u, 450u, 1234u, 1950u, 120u}) {
        ASSERT_TRUE(player->setPosition(stream, ms));
        EXPECT_EQ(player->channelLevel(stream), levelAt(music, ms)) << ms;
        clock.advance(100);  // and goes on from there
        EXPECT_EQ(player->channelLevel(stream), levelAt(music, ms + 100)) << ms;
    }
    ASSERT_TRUE(player->setPosition(stream, 60000));  // past the end: silence
    EXPECT_EQ(player->channelLevel(stream), 0u);
    EXPECT_FALSE(player->setPosition(stream + 1, 100));
}

TEST_F(SilentAudioPosition, PauseHoldsThePositionAndPlayGoesOnFromIt) {
    ASSERT_TRUE(player->play(stream, true));
    clock.advance(330);
    ASSERT_TRUE(player->pause(stream));
    clock.advance(5000);
    EXPECT_EQ(player->channelLevel(stream), levelAt(music, 330));  // held, not silent
    ASSERT_TRUE(player->pause(stream));  // twice changes nothing
    ASSERT_TRUE(player->setPosition(stream, 1500));  // a paused stream moves and stays paused
    clock.advance(200);
    EXPECT_EQ(player->channelLevel(stream), levelAt(music, 1500));
    ASSERT_TRUE(player->play(stream, false));
    clock.advance(250);
    EXPECT_EQ(player->channelLevel(stream), levelAt(music, 1750));
    ASSERT_TRUE(player->play(stream, false));  // already playing: it goes on
    clock.advance(100);
    EXPECT_EQ(player->channelLevel(stream), levelAt(music, 1850));
    ASSERT_TRUE(player->play(stream, true));  // a restart goes back to the beginning
    clock.advance(420);
    EXPECT_EQ(player->channelLevel(stream), levelAt(music, 420));

    player->free();
    EXPECT_FALSE(player->pause(stream));
    EXPECT_FALSE(player->setPosition(stream, 100));
}

}  // namespace
