#pragma once
// The one format every player plays and the music level is read from: 16-bit stereo at
// pcmOutputRate. Each target converts the decoder's output with a resampler of its own.

#include "platform/audio.h"

#include <cstdint>
#include <vector>

constexpr int pcmOutputRate = 44100;

// Converts interleaved samples of `channels` channels at `rate` into `out`; `samples` may be
// moved from. False when it cannot.
bool convertToOutput(std::vector<std::int16_t>& samples, int channels, int rate, Pcm& out);
