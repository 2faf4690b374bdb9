#pragma once
// MP3 encoding with LAME, written with its Info/LAME tag (encoder delay and padding), so a
// gapless decoder gives back exactly the samples that went in.

#include "tools/content/byte_buffer.h"

#include <memory>
#include <vector>

struct lame_global_struct;  // LAME's encoder state

struct Mp3Settings {
    int sampleRate = 44100;
    int bitrateKbps = 192;   // constant bit rate
    int quality = 7;         // LAME's algorithm quality, 0 best and slowest .. 9 fastest
};

// Encodes stereo samples in -1..1 handed over block by block, so encoding can run while
// later samples are still being made.
class Mp3Encoder {
public:
    explicit Mp3Encoder(const Mp3Settings& settings = {});
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    void add(const float* left, const float* right, std::size_t frames);
    // Flushes, writes the Info tag into the first frame and returns the file.
    Bytes finish();

private:
    struct Closer {
        void operator()(lame_global_struct* lame) const;
    };
    std::unique_ptr<lame_global_struct, Closer> lame_;
    Bytes out_;
    std::vector<unsigned char> buffer_;
};

// The whole file at once.
Bytes encodeMp3(const float* left, const float* right, std::size_t frames, const Mp3Settings& settings = {});
