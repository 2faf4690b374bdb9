// The soundtrack in the browser: decoded by the same libmpg123 as natively, so the sound and
// the music level are the same, and played as one Web Audio buffer. The stream's position is
// the audio context's clock while it plays; without Web Audio, or before the page's first
// click lets the context run, the stream "plays" silently on the program's clock, so the
// level still follows the music.

#include "platform/web/web_audio.h"

#include "platform/clock.h"
#include "platform/pcm_output.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace {

// Module.quorvelAudio holds the context, the soundtrack's buffer and the source playing it.
// The page reads position() as the audio clock.
EM_JS(int, webAudioOpen, (int rate), {
    const state = Module.quorvelAudio || (Module.quorvelAudio = {
        context: null, buffer: null, source: null, startedAt: 0, offset: 0,
        position() {
            if (!this.source) return this.offset;
            return this.offset + (this.context.currentTime - this.startedAt);
        },
        running() { return !!this.context && this.context.state === 'running'; },
    });
    if (!state.context) {
        const AudioContext = window.AudioContext || window.webkitAudioContext;
        if (!AudioContext) return 0;
        try {
            state.context = Module.audioContext || new AudioContext({sampleRate: rate});
        } catch (e) {
            state.context = new AudioContext();
        }
        Module.audioContext = state.context;
    }
    return 1;
});

EM_JS(int, webAudioLoad, (const std::int16_t* samples, int frames, int rate), {
    const state = Module.quorvelAudio;
    if (!state || !state.context || frames <= 0) return 0;
    const buffer = state.context.createBuffer(2, frames, rate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    const pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2);
    for (let i = 0; i < frames; ++i) {
        left[i] = pcm[2 * i] / 32768;
        right[i] = pcm[2 * i + 1] / 32768;
    }
    state.buffer = buffer;
    return 1;
});

EM_JS(void, webAudioStop, (), {
    const state = Module.quorvelAudio;
    if (!state || !state.source) return;
    state.offset = state.position();
    try { state.source.stop(); } catch (e) {}
    state.source.disconnect();
    state.source = null;
});

EM_JS(void, webAudioPlayFrom, (double seconds), {
    const state = Module.quorvelAudio;
    if (!state || !state.context || !state.buffer) return;
    if (state.source) {
        try { state.source.stop(); } catch (e) {}
        state.source.disconnect();
    }
    const source = state.context.createBufferSource();
    source.buffer = state.buffer;
    source.connect(state.context.destination);
    state.offset = seconds;
    state.startedAt = state.context.currentTime;
    // Past the end the stream plays silence: the source simply has nothing left to play.
    if (seconds < state.buffer.duration) source.start(0, seconds);
    state.source = source;
});

EM_JS(double, webAudioPosition, (), {
    const state = Module.quorvelAudio;
    return state && state.running() ? state.position() : -1;
});

EM_JS(void, webAudioForget, (), {
    const state = Module.quorvelAudio;
    if (!state) return;
    if (state.source) {
        try { state.source.stop(); } catch (e) {}
        state.source.disconnect();
    }
    state.source = null;
    state.buffer = null;
    state.offset = 0;
});

class WebAudio final : public Audio {
public:
    WebAudio(const Clock& clock, std::uint32_t longestPlayMs)
        : clock_(clock),
          maxFrames_(static_cast<std::size_t>(std::uint64_t{longestPlayMs} * pcmOutputRate / 1000 + 1)) {}
    ~WebAudio() override { free(); }

    bool init(int) override {
        free();
        initialised_ = true;
        webAudioOpen(pcmOutputRate);  // without Web Audio the stream runs silently on the clock
        return true;
    }
    bool start() override { return initialised_; }

    AudioStream createStreamFromMemory(const std::uint8_t* data, std::size_t size) override {
        if (!initialised_) return 0;
        Pcm pcm = decodeMp3(data, size, maxFrames_);
        if (pcm.frames() == 0 || pcm.frames() > static_cast<std::size_t>(INT32_MAX)) return 0;
        stop();
        pcm_ = std::move(pcm);
        webAudioLoad(pcm_.samples.data(), static_cast<int>(pcm_.frames()), pcm_.rate);
        heldFrame_ = 0;
        stream_ = ++lastStream_;
        return stream_;
    }
    std::size_t longestFrames() const override { return maxFrames_; }

    bool play(AudioStream stream, bool restart) override {
        if (stream == 0 || stream != stream_) return false;
        if (restart) {
            stop();
            heldFrame_ = 0;
        }
        if (playing_) return true;
        startFrom(heldFrame_);
        return true;
    }
    bool pause(AudioStream stream) override {
        if (stream == 0 || stream != stream_) return false;
        stop();
        return true;
    }
    bool setPosition(AudioStream stream, std::uint32_t ms) override {
        if (stream == 0 || stream != stream_) return false;
        const auto frame = static_cast<std::size_t>(std::uint64_t{ms} * pcmOutputRate / 1000);
        if (playing_)
            startFrom(frame);
        else
            heldFrame_ = frame;
        return true;
    }
    std::uint32_t channelLevel(AudioStream stream) override {
        if (stream == 0 || stream != stream_) return 0;
        return peakLevel(pcm_, position());
    }
    void free() override {
        webAudioForget();
        playing_ = false;
        pcm_ = Pcm{};
        stream_ = 0;
        heldFrame_ = 0;
        initialised_ = false;
    }

private:
    void startFrom(std::size_t frame) {
        heldFrame_ = frame;
        playStartMs_ = clock_.nowMs();
        webAudioPlayFrom(static_cast<double>(frame) / pcmOutputRate);
        playing_ = true;
    }
    void stop() {
        if (!playing_) return;
        heldFrame_ = position();
        webAudioStop();
        playing_ = false;
    }
    // The frame playing now: the audio context's clock where it runs, else the program's.
    std::size_t position() const {
        if (!playing_) return heldFrame_;
        const double seconds = webAudioPosition();
        if (seconds >= 0) return static_cast<std::size_t>(seconds * pcmOutputRate);
        const std::uint32_t ms = clock_.nowMs() - playStartMs_;
        return heldFrame_ + static_cast<std::size_t>(std::uint64_t{ms} * pcmOutputRate / 1000);
    }

    const Clock& clock_;
    const std::size_t maxFrames_;
    bool initialised_ = false;
    bool playing_ = false;
    Pcm pcm_;
    AudioStream stream_ = 0;
    AudioStream lastStream_ = 0;
    std::size_t heldFrame_ = 0;
    std::uint32_t playStartMs_ = 0;
};

}  // namespace

std::unique_ptr<Audio> createWebAudio(const Clock& clock, std::uint32_t longestPlayMs) {
    return std::make_unique<WebAudio>(clock, longestPlayMs);
}
