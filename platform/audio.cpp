#include "platform/audio.h"

#include "platform/clock.h"
#include "platform/diagnostics.h"

#include <SDL2/SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>

Audio* audio = nullptr;
AudioStream musicStream = 0;

namespace {

constexpr int outputRate = 44100;
constexpr std::size_t levelWindowFrames = outputRate / 50;  // 20 ms

// Converts whatever mpg123 delivered to 16-bit stereo at the output rate.
bool convertToOutput(std::vector<std::int16_t>& samples, int channels, int rate, Pcm& out) {
    out.rate = outputRate;
    if (channels == 2 && rate == outputRate) {
        out.samples = std::move(samples);
        return true;
    }
    if (samples.size() * 2 > static_cast<std::size_t>(INT32_MAX)) return false;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate,
                                                 AUDIO_S16SYS, 2, outputRate);
    if (!stream) return false;
    bool ok = SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * 2)) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        out.samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / 2);
        int got = SDL_AudioStreamGet(stream, out.samples.data(), static_cast<int>(out.samples.size() * 2));
        out.samples.resize(got > 0 ? static_cast<std::size_t>(got) / 2 & ~std::size_t{1} : 0);
    }
    SDL_FreeAudioStream(stream);
    return ok;
}

class SdlAudio final : public Audio {
public:
    SdlAudio(const Clock& clock, AudioOutput output, std::uint32_t longestPlayMs)
        : clock_(clock), output_(output),
          maxFrames_(static_cast<std::size_t>(std::uint64_t{longestPlayMs} * outputRate / 1000 + 1)) {}
    ~SdlAudio() override { free(); }

    bool init(int frequency) override {
        free();
        initialised_ = true;
        if (output_ == AudioOutput::Silent) return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return true;  // runs silently on the clock
        subsystemUp_ = true;
        SDL_AudioSpec want{};
        want.freq = frequency > 0 ? frequency : outputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudio::fill;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
        const char* driver = SDL_GetCurrentAudioDriver();
        // The dummy driver plays nothing: its position is the clock's, not its read cursor.
        dummyDriver_ = device_ != 0 && driver && SDL_strcmp(driver, "dummy") == 0;
        if (device_ == 0) {
            // No usable sound device: the dummy driver still consumes samples in real time.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp_ = false;
            if (SDL_AudioInit("dummy") == 0) {
                dummyDriver_ = true;
                device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
            }
        }
        return true;
    }

    bool start() override {
        if (!initialised_) return false;
        if (device_) SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    AudioStream createStreamFromMemory(const std::uint8_t* data, std::size_t size) override {
        if (!initialised_) return 0;
        return createStreamFromPcm(decodeMp3(data, size, maxFrames_));
    }

    bool takesPcm() const override { return true; }
    std::size_t longestFrames() const override { return maxFrames_; }

    AudioStream createStreamFromPcm(Pcm decoded) override {
        if (!initialised_ || decoded.samples.empty()) return 0;
        reportProblem(decoded);
        if (decoded.frames() > maxFrames_) decoded.samples.resize(maxFrames_ * 2);
        lockDevice();
        pcm_ = std::move(decoded);
        playing_ = false;
        moveTo(0);
        unlockDevice();
        return ++lastStream_;
    }

    // Here, on the thread that loads the show, rather than where the sound was decoded: a
    // message box is shown from the thread that owns the window.
    static void reportProblem(const Pcm& pcm) {
        if (!pcm.problem) return;
        const double seconds = static_cast<double>(pcm.frames()) / pcm.rate;
        if (pcm.promisedSeconds > 0)
            showMessage("The soundtrack is %s: it holds %.1f s of the %.1f s its header gives; the show plays on "
                        "without sound after that.\n",
                        pcm.problem, seconds, pcm.promisedSeconds);
        else
            showMessage("The soundtrack is %s: only its first %.1f s play; the show plays on without sound after "
                        "that.\n",
                        pcm.problem, seconds);
    }

    bool play(AudioStream stream, bool restart) override {
        if (!knownStream(stream)) return false;
        lockDevice();
        if (restart) moveTo(0);
        if (!playing_) {
            playStartMs_ = clock_.nowMs();
            playing_ = true;
        }
        unlockDevice();
        return true;
    }

    bool pause(AudioStream stream) override {
        if (!knownStream(stream)) return false;
        lockDevice();
        if (playing_) {
            heldFrame_ = currentFrame();
            cursor_ = heldFrame_;
            playing_ = false;
        }
        unlockDevice();
        return true;
    }

    bool setPosition(AudioStream stream, std::uint32_t ms) override {
        if (!knownStream(stream)) return false;
        lockDevice();
        moveTo(static_cast<std::size_t>(std::uint64_t{ms} * outputRate / 1000));
        unlockDevice();
        return true;
    }

    std::uint32_t channelLevel(AudioStream stream) override {
        if (!knownStream(stream)) return 0;
        return peakLevel(pcm_, currentFrame());
    }

    void free() override {
        if (device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        if (dummyDriver_ && !subsystemUp_) SDL_AudioQuit();
        dummyDriver_ = false;
        if (subsystemUp_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp_ = false;
        }
        initialised_ = false;
        playing_ = false;
        pcm_ = Pcm{};
        moveTo(0);
    }

private:
    bool knownStream(AudioStream stream) const { return initialised_ && stream != 0 && stream == lastStream_; }

    // The frame being heard: the device's read position when a real device plays,
    // otherwise the held position plus the clock's time since play() went on from it.
    std::size_t currentFrame() const {
        if (device_ && !dummyDriver_) return cursor_.load();
        if (!playing_) return heldFrame_;
        std::uint64_t ms = static_cast<std::uint32_t>(clock_.nowMs() - playStartMs_);
        return heldFrame_ + static_cast<std::size_t>(ms * outputRate / 1000);
    }

    // With the device locked.
    void moveTo(std::size_t frame) {
        heldFrame_ = frame;
        cursor_ = frame;
        playStartMs_ = clock_.nowMs();
    }

    void lockDevice() {
        if (device_) SDL_LockAudioDevice(device_);
    }
    void unlockDevice() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }

    static void fill(void* user, Uint8* out, int length) {
        auto* self = static_cast<SdlAudio*>(user);
        std::memset(out, 0, static_cast<std::size_t>(length));
        if (!self->playing_) return;
        const std::size_t wanted = static_cast<std::size_t>(length) / 4;
        const std::size_t cursor = self->cursor_.load();
        const std::size_t total = self->pcm_.frames();
        const std::size_t n = cursor < total ? std::min(wanted, total - cursor) : 0;
        if (n) std::memcpy(out, self->pcm_.samples.data() + cursor * 2, n * 4);
        self->cursor_.store(cursor + n);
    }

    const Clock& clock_;
    AudioOutput output_;
    std::size_t maxFrames_;
    bool initialised_ = false;
    bool subsystemUp_ = false;
    bool dummyDriver_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    Pcm pcm_;
    bool playing_ = false;
    std::atomic<std::size_t> cursor_{0};
    std::size_t heldFrame_ = 0;       // the position when play() went on, or while it is held
    std::uint32_t playStartMs_ = 0;  // the clock when the stream went on from heldFrame_
    AudioStream lastStream_ = 0;
};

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

std::unique_ptr<Audio> createSdlAudio(const Clock& clock, AudioOutput output, std::uint32_t longestPlayMs) {
    return std::make_unique<SdlAudio>(clock, output, longestPlayMs);
}
