// SDL's resampler, the one the sound device would use.

#include "platform/pcm_output.h"

#include <SDL2/SDL.h>

#include <cstdint>

// Samples already in the output format are moved, not copied; the rest pass through a temporary
// SDL stream.
bool convertToOutput(std::vector<std::int16_t>& samples, int channels, int rate, Pcm& out) {
    out.rate = pcmOutputRate;
    if (channels == 2 && rate == pcmOutputRate) {
        out.samples = std::move(samples);
        return true;
    }
    // SDL takes the length as an int count of bytes, two per sample.
    if (samples.size() * 2 > static_cast<std::size_t>(INT32_MAX)) return false;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate,
                                                 AUDIO_S16SYS, 2, pcmOutputRate);
    if (!stream) return false;
    // The flush releases what the resampler still holds back, or the end of the sound would be
    // missing.
    bool ok = SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * 2)) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        out.samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / 2);
        int got = SDL_AudioStreamGet(stream, out.samples.data(), static_cast<int>(out.samples.size() * 2));
        // Clearing the lowest bit keeps whole stereo frames: 10 bytes are 5 samples, cut to 4.
        out.samples.resize(got > 0 ? static_cast<std::size_t>(got) / 2 & ~std::size_t{1} : 0);
    }
    SDL_FreeAudioStream(stream);
    return ok;
}
