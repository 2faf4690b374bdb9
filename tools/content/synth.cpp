/*
 * Supplies the panning, envelope and send effects for instrument voices. panGains and adsr are
 * pure functions, while PingPongDelay and Reverb read a mono send and add their wet signal to a
 * stereo buffer, leaving what is already there. Both effects keep their delay lines, positions and
 * filter memory between calls, so a piece can be processed in slices, provided the ranges run in
 * order without gaps.
 */
#include "tools/content/synth.h"

#include <algorithm>
#include <array>

PanGains panGains(float pan) {
    // Maps pan to 0..pi/2. The factor sqrt(2) makes the centre exactly neutral: pan 0 gives 1 and
    // 1, pan -1 gives about 1.414 and 0, and the squared gains add up to 2 throughout.
    double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kPi / 4.0;
    return {static_cast<float>(std::cos(angle) * std::sqrt(2.0)), static_cast<float>(std::sin(angle) * std::sqrt(2.0))};
}

float adsr(double t, double hold, double attack, double decay, double sustain, double release) {
    if (t < 0) return 0;
    auto held = [&](double u) {
        // The strict comparisons skip a stage of zero length, so neither division sees a zero
        // attack or decay.
        if (u < attack) return u / attack;
        if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < hold) return static_cast<float>(held(t));
    // Release starts from the level reached at hold, even mid-attack, which avoids a jump. With
    // attack 0.1 and hold 0.05 the level is 0.5, and halfway through the release it is 0.125.
    double level = held(hold);
    double r = (t - hold) / release;
    return r >= 1 ? 0.0f : static_cast<float>(level * (1.0 - r) * (1.0 - r));
}

PingPongDelay::PingPongDelay(double delaySeconds, float feedback, float wet)
    : lineL_(static_cast<std::size_t>(delaySeconds * kSampleRate), 0.0f),
      lineR_(lineL_.size(), 0.0f),
      feedback_(feedback),
      wet_(wet) {}

void PingPongDelay::process(const MonoBuffer& send, StereoBuffer& out, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        // Both lines share one index. Reading a slot before overwriting it makes the delay exactly
        // one line length.
        float echoL = lineL_[at_], echoR = lineR_[at_];
        out.left[i] += echoL * wet_;
        out.right[i] += echoR * wet_;
        lowL_ += 0.35f * (echoL - lowL_);
        lowR_ += 0.35f * (echoR - lowR_);
        // The input enters on the left only; the feedback crosses sides, so echoes alternate.
        lineL_[at_] = 0.5f * send.samples[i] + lowR_ * feedback_;
        lineR_[at_] = lowL_ * feedback_;
        if (++at_ == lineL_.size()) at_ = 0;
    }
}

namespace {

// Freeverb's comb and all-pass filters, run block by block: each filter walks a whole
// block with its state in registers, which is several times faster than stepping all
// filters sample by sample.
void combBlock(const float* in, float* out, std::size_t count, std::vector<float>& buffer, std::size_t& at, float& store,
               float feedback, float damp) {
    const std::size_t size = buffer.size();
    for (std::size_t i = 0; i < count; ++i) {
        float y = buffer[at];
        store = y * (1 - damp) + store * damp;
        buffer[at] = in[i] + store * feedback;
        if (++at == size) at = 0;
        // Adds rather than assigns, because the eight combs run in parallel into one output; the
        // caller must clear it first.
        out[i] += y;
    }
}

void allPassBlock(float* io, std::size_t count, std::vector<float>& buffer, std::size_t& at) {
    const std::size_t size = buffer.size();
    for (std::size_t i = 0; i < count; ++i) {
        float buffered = buffer[at];
        float y = buffered - io[i];
        buffer[at] = io[i] + buffered * 0.5f;
        if (++at == size) at = 0;
        // Works in place, so successive all-passes form a series chain.
        io[i] = y;
    }
}

}  // namespace

Reverb::Reverb(float roomSize, float damping, float wet)
    : feedback_(0.7f + 0.28f * roomSize), damping_(damping), wet_(wet) {
    // Freeverb's tunings (in samples at 44.1 kHz), halved for the half rate.
    static const std::size_t combSizes[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const std::size_t allPassSizes[4] = {556, 441, 341, 225};
    constexpr std::size_t kSpread = 23;
    for (int side = 0; side < 2; ++side) {
        for (int c = 0; c < 8; ++c) combs_[side][c].buffer.assign((combSizes[c] + side * kSpread) / 2, 0.0f);
        for (int a = 0; a < 4; ++a) passes_[side][a].buffer.assign((allPassSizes[a] + side * kSpread) / 2, 0.0f);
    }
}

void Reverb::process(const MonoBuffer& send, StereoBuffer& out, std::size_t from, std::size_t to) {
    constexpr std::size_t kBlock = 1024;  // half-rate samples
    float in[kBlock], wetOut[2][kBlock];
    for (std::size_t start = from; start < to; start += 2 * kBlock) {
        const std::size_t frames = std::min(2 * kBlock, to - start);
        const std::size_t count = (frames + 1) / 2;
        for (std::size_t i = 0; i < count; ++i) {
            // An odd final frame is paired with itself.
            std::size_t a = start + 2 * i, b = std::min(a + 1, to - 1);
            in[i] = (send.samples[a] + send.samples[b]) * 0.0075f;
        }
        for (int side = 0; side < 2; ++side) {
            std::fill(wetOut[side], wetOut[side] + count, 0.0f);
            for (Filter& c : combs_[side]) combBlock(in, wetOut[side], count, c.buffer, c.at, c.store, feedback_, damping_);
            for (Filter& a : passes_[side]) allPassBlock(wetOut[side], count, a.buffer, a.at);
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t a = start + 2 * i;
            // Even frames take the midpoint between the previous and current half-rate outputs,
            // odd frames the current one. lastL_ and lastR_ carry this across blocks and calls.
            out.left[a] += 0.5f * (lastL_ + wetOut[0][i]) * wet_;
            out.right[a] += 0.5f * (lastR_ + wetOut[1][i]) * wet_;
            if (a + 1 < to) {
                out.left[a + 1] += wetOut[0][i] * wet_;
                out.right[a + 1] += wetOut[1][i] * wet_;
            }
            lastL_ = wetOut[0][i];
            lastR_ = wetOut[1][i];
        }
    }
}
