// The browser build has no SDL resampler. The show's soundtrack is stereo at the output rate
// already and passes through untouched, as natively; anything else is converted linearly,
// which is plenty for a soundtrack the viewer supplied in another format.

#include "platform/pcm_output.h"

#include <cmath>
#include <cstddef>

bool convertToOutput(std::vector<std::int16_t>& samples, int channels, int rate, Pcm& out) {
    out.rate = pcmOutputRate;
    if (channels == 2 && rate == pcmOutputRate) {
        out.samples = std::move(samples);
        return true;
    }
    if (channels < 1 || channels > 2 || rate <= 0) return false;
    const std::size_t inFrames = samples.size() / static_cast<std::size_t>(channels);
    if (inFrames == 0) return false;
    const double step = static_cast<double>(rate) / pcmOutputRate;
    const auto outFrames = static_cast<std::size_t>(std::floor((inFrames - 1) / step)) + 1;
    out.samples.resize(outFrames * 2);
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double at = i * step;
        const auto left = static_cast<std::size_t>(at);
        const std::size_t right = left + 1 < inFrames ? left + 1 : left;
        const double t = at - static_cast<double>(left);
        for (int c = 0; c < 2; ++c) {
            const int source = channels == 2 ? c : 0;
            const double a = samples[left * channels + source];
            const double b = samples[right * channels + source];
            out.samples[i * 2 + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * t));
        }
    }
    return true;
}
