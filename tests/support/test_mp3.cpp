/*
 * Synthesises a sine tone, encodes it with LAME in one call plus a flush, and writes the finished
 * tag over the start of the stream. The result is empty if LAME rejects the settings.
 */
#include "tests/support/test_mp3.h"

#include <lame/lame.h>

#include <cmath>
#include <cstring>

std::vector<std::uint8_t> encodeTestMp3(int frames) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 7);
    lame_set_write_id3tag_automatic(lame, 0);
    lame_set_bWriteVbrTag(lame, 1);
    std::vector<std::uint8_t> mp3;
    if (lame_init_params(lame) != 0) {
        lame_close(lame);
        return mp3;
    }
    std::vector<short> pcm;
    for (int i = 0; i < frames; ++i) {
        double s = std::sin(2 * M_PI * 440 * i / 44100.0);
        pcm.push_back(static_cast<short>(16384 * s));
        pcm.push_back(static_cast<short>(8192 * s));
    }
    // LAME's worst case for one encode call, counted in samples per channel, plus room for the
    // flush.
    mp3.resize(static_cast<std::size_t>(1.25 * frames + 7200) + 16384);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
    mp3.resize(static_cast<std::size_t>(n));
    // The first frame was written as a placeholder for the tag that knows the length.
    std::uint8_t tag[2880];
    // The tag is complete only after the flush, when the number of encoded samples is known.
    std::size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tagSize <= mp3.size()) std::memcpy(mp3.data(), tag, tagSize);
    lame_close(lame);
    return mp3;
}
