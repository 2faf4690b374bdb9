#pragma once
// An audio player whose output level the test sets: stream 7 plays at `level`, any other
// stream is silent.

#include "platform/audio.h"

#include <cstdint>

class FixedLevelAudio : public Audio {
public:
    std::uint32_t level = 0;
    bool init(int) override { return true; }
    bool start() override { return true; }
    AudioStream createStreamFromMemory(const std::uint8_t*, std::size_t) override { return 1; }
    bool play(AudioStream, bool) override { return true; }
    std::uint32_t channelLevel(AudioStream stream) override { return stream == 7 ? level : 0; }
    void free() override {}
};
