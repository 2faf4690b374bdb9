#include "tools/content/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

Bytes encodeMp3(const float* left, const float* right, std::size_t frames, const Mp3Settings& settings) {
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) throw std::runtime_error("LAME failed to start");
    lame_set_num_channels(lame.get(), 2);
    lame_set_in_samplerate(lame.get(), settings.sampleRate);
    lame_set_out_samplerate(lame.get(), settings.sampleRate);
    lame_set_mode(lame.get(), STEREO);  // at 192 kbit/s plain stereo sounds as good and encodes faster
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), settings.bitrateKbps);
    lame_set_quality(lame.get(), settings.quality);
    lame_set_bWriteVbrTag(lame.get(), 1);   // reserves the first frame for the Info tag
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("LAME rejected the settings");

    Bytes out;
    constexpr int kBlock = 1152 * 32;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(kBlock) * 5 / 4 + 7200);
    for (std::size_t at = 0; at < frames; at += kBlock) {
        int count = static_cast<int>(std::min<std::size_t>(kBlock, frames - at));
        int written = lame_encode_buffer_ieee_float(lame.get(), left + at, right + at, count,
                                                    buffer.data(), static_cast<int>(buffer.size()));
        if (written < 0) throw std::runtime_error("LAME encoding failed");
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    int written = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) throw std::runtime_error("LAME flush failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);

    std::vector<unsigned char> tag(8192);
    std::size_t tagSize = lame_get_lametag_frame(lame.get(), tag.data(), tag.size());
    if (tagSize == 0 || tagSize > out.size()) throw std::runtime_error("LAME gave no Info tag");
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), out.begin());
    return out;
}
