// The soundtrack as decoders we did not write hear it: its exact length through the
// gapless tag, and the shape of the piece over the show's sections.

#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kRate = 44100;

class Soundtrack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!haveProgram("mpg123") || builtFiles().count("quorvel.mp3") == 0) return;
        dir_ = new TempDir;
        file_ = (dir_->path() / "quorvel.mp3").string();
        writeFile(file_, builtFiles().at("quorvel.mp3"));
        CommandResult r = runCommand("mpg123 -q -s " + shellQuote(file_));
        if (r.exitCode == 0) {
            samples_.resize(r.output.size() / 2);
            std::memcpy(samples_.data(), r.output.data(), samples_.size() * 2);
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!haveProgram("mpg123")) GTEST_SKIP() << "mpg123 is not installed (scripts/deps.sh --test)";
        ASSERT_FALSE(samples_.empty()) << "quorvel.mp3 did not decode";
    }

    // Largest absolute sample (0..1) over [from, to) seconds, both channels.
    static double peak(double from, double to) {
        double p = 0;
        for (std::size_t i = static_cast<std::size_t>(from * kRate) * 2; i < static_cast<std::size_t>(to * kRate) * 2; ++i)
            p = std::max(p, std::fabs(samples_[i] / 32768.0));
        return p;
    }
    static double rms(double from, double to) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = static_cast<std::size_t>(from * kRate) * 2; i < static_cast<std::size_t>(to * kRate) * 2; ++i, ++n)
            sum += (samples_[i] / 32768.0) * (samples_[i] / 32768.0);
        return std::sqrt(sum / std::max<std::size_t>(n, 1));
    }

    static TempDir* dir_;
    static std::string file_;
    static std::vector<std::int16_t> samples_;  // interleaved stereo
};

TempDir* Soundtrack::dir_ = nullptr;
std::string Soundtrack::file_;
std::vector<std::int16_t> Soundtrack::samples_;

TEST_F(Soundtrack, Mpg123DecodesExactly253SecondsOfStereo) {
    EXPECT_EQ(samples_.size(), 253u * kRate * 2);
    CommandResult info = runCommand("mpg123 -t -v -n 2 " + shellQuote(file_) + " 2>&1 | grep -a -m1 -o 'L III.*'");
    EXPECT_NE(info.output.find("L III cbr192 44100 stereo"), std::string::npos) << info.output;
}

TEST_F(Soundtrack, SoxMeasures253SecondsWithinOneFrameOfDecoderDelay) {
    if (!haveProgram("sox")) GTEST_SKIP() << "sox is not installed (scripts/deps.sh --test)";
    // sox decodes MP3 through libmad, which does not apply the gapless trim, so its length
    // carries the encoder delay and padding (under 2 × 1152 samples).
    CommandResult r = runCommand("sox -V1 " + shellQuote(file_) + " -t raw -e signed -b 16 -c 2 - | wc -c");
    ASSERT_EQ(r.exitCode, 0);
    double seconds = std::stod(r.output) / 4.0 / kRate;
    EXPECT_GE(seconds, 253.0);
    EXPECT_LT(seconds, 253.0 + 2 * 1152.0 / kRate);
}

TEST_F(Soundtrack, PeaksBelowFullScaleAndIsSilentOnceTheAudioIsReleased) {
    double loudest = peak(0, 253);
    EXPECT_GT(loudest, 0.8);
    EXPECT_LT(loudest, 0.99);
    EXPECT_LT(peak(246, 253), 0.001);
    EXPECT_GT(rms(240, 242), 0.01) << "the fade should still be sounding at 240 s";
}

TEST_F(Soundtrack, FollowsTheShowsSections) {
    // Build-up: the first seconds are quiet, the groove after the drop at 63.7 s is loud.
    EXPECT_LT(rms(1, 8), 0.5 * rms(30, 40));
    EXPECT_LT(rms(30, 40), 0.6 * rms(64, 79));
    // The break at 178.2 s.
    EXPECT_LT(rms(178.5, 181), 0.4 * rms(160, 166));
    // The swirl's breakdown is softer than the sections around it.
    EXPECT_LT(rms(128, 144), 0.7 * rms(112, 124));
}

TEST_F(Soundtrack, BeatsStandOutWhereThePicturesFollowTheLevel) {
    // Where the blob's streaks (94.2 - 110.2 s) and the level glow (186.2 - 207.2 s) follow
    // the music, the level (peak over 20 ms) must swing with the kick on every beat: high
    // right after it, clearly lower half a beat on.
    for (double start : {96.2, 190.2}) {
        SCOPED_TRACE(start);
        int swings = 0;
        for (int beat = 0; beat < 16; ++beat) {
            double t = start + beat * 0.5;
            double onBeat = peak(t, t + 0.02), between = peak(t + 0.3, t + 0.32);
            if (onBeat > 0.45 && onBeat - between > 0.2) ++swings;
        }
        EXPECT_GE(swings, 14);
    }
}

}  // namespace
