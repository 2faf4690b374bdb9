#pragma once
// MP3 encoding with LAME, written with its Info/LAME tag (encoder delay and padding), so a
// gapless decoder gives back exactly the samples that went in.

#include "tools/content/byte_buffer.h"

#include <vector>

struct Mp3Settings {
    int sampleRate = 44100;
    int bitrateKbps = 192;   // constant bit rate
    int quality = 7;         // LAME's algorithm quality, 0 best and slowest .. 9 fastest
};

// Stereo samples in -1..1, `frames` in each channel.
Bytes encodeMp3(const float* left, const float* right, std::size_t frames, const Mp3Settings& settings = {});
