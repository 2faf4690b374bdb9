/*
 * Plays one soundtrack at a time through SDL, or lets it run silently against a clock. Sound given
 * as an MP3 or as decoded samples ends in the same buffer, which SDL's audio thread copies out
 * while the stream plays; play, pause and seeking change the shared state with the device locked.
 * The position heard is the callback's cursor on a real device and elapsed clock time otherwise,
 * and the level is measured at that position. init has to come before a stream is created.
 */
#include "platform/audio.h"

#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/pcm_output.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

constexpr int outputRate = pcmOutputRate;

class SdlAudio final : public Audio {
public:
    // The extra frame keeps the limit above zero even for 0 ms; at 44100 Hz, 1000 ms gives 44101
    // frames. The 64-bit product holds even the default UINT32_MAX ms.
    SdlAudio(const Clock& clock, AudioOutput output, std::uint32_t longestPlayMs)
        : clock_(clock), output_(output),
          maxFrames_(static_cast<std::size_t>(std::uint64_t{longestPlayMs} * outputRate / 1000 + 1)) {}
    ~SdlAudio() override { free(); }

    // Lack of a sound device is not a failure: it returns true and the stream runs on the clock.
    // Calling it again first frees the earlier device and stream.
    bool init(int frequency) override {
        free();
        initialised_ = true;
        if (output_ == AudioOutput::Silent) return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {  // runs silently on the clock
            sayNoDevice();
            return true;
        }
        subsystemUp_ = true;
        SDL_AudioSpec want{};
        want.freq = frequency > 0 ? frequency : outputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudio::fill;
        want.userdata = this;
        // With 0 as the allowed changes, SDL converts to the hardware's format itself, so fill()
        // gets the 16-bit stereo asked for here.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
        const char* driver = SDL_GetCurrentAudioDriver();
        // The dummy driver plays nothing: its position is the clock's, not its read cursor.
        dummyDriver_ = device_ != 0 && driver && SDL_strcmp(driver, "dummy") == 0;
        if (device_ == 0) {
            // No usable sound device: the dummy driver still consumes samples in real time.
            sayNoDevice();
            // Comes after the message, since these calls can replace the text SDL_GetError gives.
            // With subsystemUp_ cleared, free() knows that the dummy driver was started by
            // SDL_AudioInit and ends it with SDL_AudioQuit.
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
        // Done before locking, as the message box blocks and would hold up the audio callback.
        reportProblem(decoded);
        // Two samples make a frame, hence the doubling.
        if (decoded.frames() > maxFrames_) decoded.samples.resize(maxFrames_ * 2);
        // fill() reads pcm_ on SDL's thread, so the old samples may only be replaced while the
        // callback is kept out.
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
        // A stream already playing keeps its start time; setting it again would throw away the
        // time elapsed since, and jump back to heldFrame_ when running on the clock.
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
            // The position is taken before playing_ is cleared, because on the clock
            // currentFrame() gives the old heldFrame_ once the stream is not playing.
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
        // 1500 ms at 44100 Hz is frame 66150. A frame past the end is kept as it is, and fill()
        // then copies nothing.
        moveTo(static_cast<std::size_t>(std::uint64_t{ms} * outputRate / 1000));
        unlockDevice();
        return true;
    }

    std::uint32_t channelLevel(AudioStream stream) override {
        if (!knownStream(stream)) return 0;
        return peakLevel(pcm_, currentFrame());
    }

    void free() override {
        // The device closes before pcm_ is emptied, so that no callback can still be reading the
        // samples.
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
    // A show that plays without its music is not what the viewer asked for; said once, not
    // at every start of a loop.
    void sayNoDevice() {
        if (!toldNoDevice_)
            std::fprintf(stderr, "quorvel: no sound device (%s); the show plays without sound\n", SDL_GetError());
        toldNoDevice_ = true;
    }

    // Only the newest handle is accepted: creating a stream replaces the samples of the one before
    // it.
    bool knownStream(AudioStream stream) const { return initialised_ && stream != 0 && stream == lastStream_; }

    // The frame being heard: the device's read position when a real device plays,
    // otherwise the held position plus the clock's time since play() went on from it.
    std::size_t currentFrame() const {
        if (device_ && !dummyDriver_) return cursor_.load();
        if (!playing_) return heldFrame_;
        // The 32-bit subtraction stays right when the clock wraps: from 4294967000 to 704 is 1000
        // ms, or 44100 frames at 44100 Hz.
        std::uint64_t ms = static_cast<std::uint32_t>(clock_.nowMs() - playStartMs_);
        return heldFrame_ + static_cast<std::size_t>(ms * outputRate / 1000);
    }

    // With the device locked.
    void moveTo(std::size_t frame) {
        // All three change together, so the position is the same whether it is then read from the
        // cursor or worked out from the clock.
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

    // SDL calls this on its audio thread with the device lock held. The buffer is zeroed first, so
    // whatever is not copied is silence: with 300 frames left and 1024 wanted, 1200 of the 4096
    // bytes are filled and the cursor stops at the end.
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

    // Kept by reference and read even during destruction, through free() and moveTo(), so the
    // clock must outlive the player.
    const Clock& clock_;
    AudioOutput output_;
    std::size_t maxFrames_;
    bool initialised_ = false;
    bool subsystemUp_ = false;
    bool dummyDriver_ = false;
    bool toldNoDevice_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    Pcm pcm_;
    bool playing_ = false;
    // Atomic because channelLevel() reads it without locking the device while fill() moves it on.
    std::atomic<std::size_t> cursor_{0};
    std::size_t heldFrame_ = 0;       // the position when play() went on, or while it is held
    std::uint32_t playStartMs_ = 0;  // the clock when the stream went on from heldFrame_
    AudioStream lastStream_ = 0;
};

}  // namespace

std::unique_ptr<Audio> createSdlAudio(const Clock& clock, AudioOutput output, std::uint32_t longestPlayMs) {
    return std::make_unique<SdlAudio>(clock, output, longestPlayMs);
}
