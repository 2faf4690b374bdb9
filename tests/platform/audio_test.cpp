#include "platform/audio.h"

#include "platform/clock.h"
#include "tests/support/test_mp3.h"

#include <gtest/gtest.h>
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

}  // namespace
