#include "platform/audio.h"

#include "platform/pcm_output.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Audio* audio = nullptr;
AudioStream musicStream = 0;

namespace {

constexpr int outputRate = pcmOutputRate;
constexpr std::size_t levelWindowFrames = outputRate / 50;  // 20 ms

// Lets mpg123 read the file from memory; knowing the length lets it trim the encoder's
// padding at the end.
struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;

    static ssize_t read(void* handle, void* buffer, std::size_t count) {
        auto* s = static_cast<MemorySource*>(handle);
        std::size_t n = std::min(count, s->size - s->position);
        std::memcpy(buffer, s->data + s->position, n);
        s->position += n;
        return static_cast<ssize_t>(n);
    }
    static off_t seek(void* handle, off_t offset, int whence) {
        auto* s = static_cast<MemorySource*>(handle);
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off_t>(s->position)
                   : whence == SEEK_END ? static_cast<off_t>(s->size) : -1;
        if (base < 0 || base + offset < 0 || base + offset > static_cast<off_t>(s->size)) return -1;
        s->position = static_cast<std::size_t>(base + offset);
        return static_cast<off_t>(s->position);
    }
};

}  // namespace

Pcm decodeMp3(const std::uint8_t* data, std::size_t size, std::size_t maxFrames) {
    Pcm result;
    if (!data || size == 0 || maxFrames == 0) return result;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) return result;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    std::vector<std::int16_t> samples;
    long rate = 0;
    int channels = 0, encoding = 0;
    MemorySource source{data, size, 0};
    bool ok = mpg123_replace_reader_handle(mh, &MemorySource::read, &MemorySource::seek, nullptr) == MPG123_OK &&
              mpg123_open_handle(mh, &source) == MPG123_OK;
    // Samples at the source's rate and channel count that make maxFrames at the output,
    // with a little to spare for the resampler; known once the first format arrives.
    std::size_t sourceLimit = SIZE_MAX;
    unsigned char chunk[16384];
    int status = MPG123_OK;
    // The length mpg123 reads from the header before decoding: at the end of a short file
    // it gives what was decoded instead.
    off_t promisedLength = 0;
    while (ok && samples.size() < sourceLimit) {
        std::size_t done = 0;
        status = mpg123_read(mh, chunk, sizeof chunk, &done);
        if (done) samples.insert(samples.end(), reinterpret_cast<std::int16_t*>(chunk),
                                 reinterpret_cast<std::int16_t*>(chunk) + done / 2);
        if (status == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (rate > 0 && channels > 0 && maxFrames != SIZE_MAX) {
                const long double frames = static_cast<long double>(maxFrames) * rate / outputRate + 1024;
                sourceLimit = static_cast<std::size_t>(std::min<long double>(frames * channels, SIZE_MAX / 4));
            }
            // Room for the whole decoded stream at once where the file says how long it is: a
            // soundtrack is tens of megabytes, and growing to it step by step copies it over
            // and over.
            const off_t length = mpg123_length(mh);
            promisedLength = length;
            if (length > 0 && channels > 0) {
                const std::size_t wanted = static_cast<std::size_t>(length) * static_cast<std::size_t>(channels);
                samples.reserve(std::min(wanted, std::min<std::size_t>(sourceLimit, std::size_t{1} << 28)));
            }
        } else if (status != MPG123_OK) {
            break;  // MPG123_DONE at the end; anything else is an error, keep what was decoded
        }
    }
    // Judged only where decoding ran to its own end, not to maxFrames. The length is exact
    // where the file has an Info tag (as the show's has); otherwise mpg123 estimates it from
    // the file's size, and a file that is merely shorter goes unremarked. A frame's worth of
    // slack covers a last frame the encoder padded.
    const char* problem = nullptr;
    double promisedSeconds = 0;
    if (ok && channels > 0 && rate > 0 && samples.size() < sourceLimit) {
        const off_t length = promisedLength;
        const std::size_t decodedFrames = samples.size() / static_cast<std::size_t>(channels);
        if (status != MPG123_DONE && status != MPG123_OK) {
            problem = "damaged";
        } else if (length > 0 && decodedFrames + 1152 < static_cast<std::size_t>(length)) {
            problem = "cut short";
            promisedSeconds = static_cast<double>(length) / static_cast<double>(rate);
        }
    }
    mpg123_delete(mh);
    if (channels < 1 || channels > 2 || rate <= 0 || samples.empty()) return result;
    if (samples.size() > sourceLimit) samples.resize(sourceLimit / static_cast<std::size_t>(channels) * channels);
    if (!convertToOutput(samples, channels, static_cast<int>(rate), result)) result.samples.clear();
    if (result.frames() > maxFrames) result.samples.resize(maxFrames * 2);
    if (!result.samples.empty()) {
        result.problem = problem;
        result.promisedSeconds = promisedSeconds;
    }
    return result;
}

std::uint32_t peakLevel(const Pcm& pcm, std::size_t frame) {
    const std::size_t begin = frame > levelWindowFrames ? frame - levelWindowFrames : 0;
    const std::size_t end = std::min(frame, pcm.frames());
    int peak[2] = {0, 0};
    for (std::size_t i = begin; i < end; ++i)
        for (int c = 0; c < 2; ++c) peak[c] = std::max(peak[c], std::abs(int{pcm.samples[i * 2 + c]}));
    auto scale = [](int p) { return static_cast<std::uint32_t>(std::min(128, (p * 128 + 16383) / 32767)); };
    return scale(peak[0]) | scale(peak[1]) << 16;
}
