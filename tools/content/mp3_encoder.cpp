/*
 * Feeds float samples to LAME and gathers the finished MP3 in memory. The constructor fixes the
 * settings, add may be called any number of times, and finish comes once at the end. All calls
 * share one scratch buffer, whose filled part is appended to the output each time.
 */
#include "tools/content/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <stdexcept>

namespace {

// 36864 samples per channel, which is 32 MPEG-1 Layer III frames of 1152.
constexpr int kBlock = 1152 * 32;

}  // namespace

void Mp3Encoder::Closer::operator()(lame_global_struct* lame) const { lame_close(lame); }

// LAME's worst case for one call is 1.25 times the samples plus 7200 bytes, here 46080 + 7200 =
// 53280. If a check below throws, lame_ is already a complete member and closes the encoder.
Mp3Encoder::Mp3Encoder(const Mp3Settings& settings) : lame_(lame_init()), buffer_(kBlock * 5 / 4 + 7200) {
    lame_global_flags* lame = lame_.get();
    if (!lame) throw std::runtime_error("LAME failed to start");
    lame_set_num_channels(lame, 2);
    lame_set_in_samplerate(lame, settings.sampleRate);
    lame_set_out_samplerate(lame, settings.sampleRate);
    lame_set_mode(lame, STEREO);  // at 192 kbit/s plain stereo sounds as good and encodes faster
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, settings.bitrateKbps);
    lame_set_quality(lame, settings.quality);
    lame_set_bWriteVbrTag(lame, 1);  // reserves the first frame for the Info tag
    if (lame_init_params(lame) < 0) throw std::runtime_error("LAME rejected the settings");
}

void Mp3Encoder::add(const float* left, const float* right, std::size_t frames) {
    // 80000 frames go in as 36864, 36864 and 6272; zero frames do nothing. A call may well give 0
    // bytes, as LAME holds samples back until finish flushes them.
    for (std::size_t at = 0; at < frames; at += kBlock) {
        int count = static_cast<int>(std::min<std::size_t>(kBlock, frames - at));
        int written = lame_encode_buffer_ieee_float(lame_.get(), left + at, right + at, count, buffer_.data(),
                                                    static_cast<int>(buffer_.size()));
        if (written < 0) throw std::runtime_error("LAME encoding failed");
        out_.insert(out_.end(), buffer_.begin(), buffer_.begin() + written);
    }
}

Bytes Mp3Encoder::finish() {
    int written = lame_encode_flush(lame_.get(), buffer_.data(), static_cast<int>(buffer_.size()));
    if (written < 0) throw std::runtime_error("LAME flush failed");
    out_.insert(out_.end(), buffer_.begin(), buffer_.begin() + written);
    std::vector<unsigned char> tag(8192);
    std::size_t tagSize = lame_get_lametag_frame(lame_.get(), tag.data(), tag.size());
    if (tagSize == 0 || tagSize > out_.size()) throw std::runtime_error("LAME gave no Info tag");
    // Overwrites the reserved frame in place, so the audio behind it does not shift.
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), out_.begin());
    // A member is not moved on return by itself; without std::move the whole file would be copied.
    return std::move(out_);
}

Bytes encodeMp3(const float* left, const float* right, std::size_t frames, const Mp3Settings& settings) {
    Mp3Encoder encoder(settings);
    encoder.add(left, right, frames);
    return encoder.finish();
}
