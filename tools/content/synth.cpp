#include "tools/content/synth.h"

#include <algorithm>
#include <array>

void StereoBuffer::mixIn(const StereoBuffer& other, float gain) {
    std::size_t n = std::min(frames(), other.frames());
    for (std::size_t i = 0; i < n; ++i) {
        left[i] += other.left[i] * gain;
        right[i] += other.right[i] * gain;
    }
}

PanGains panGains(float pan) {
    double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kPi / 4.0;
    return {static_cast<float>(std::cos(angle) * std::sqrt(2.0)), static_cast<float>(std::sin(angle) * std::sqrt(2.0))};
}

namespace {

double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

float fastSine(double turns) {
    // sin(2 pi x) for any x: reduce to -0.5..0.5 turns, then an odd polynomial
    // (error below 2e-6, far under the 16-bit noise floor).
    double x = turns - std::nearbyint(turns);
    double z = x * 2.0 * kPi;
    if (z > kPi / 2) z = kPi - z;
    else if (z < -kPi / 2) z = -kPi - z;
    double z2 = z * z;
    return static_cast<float>(z * (1.0 + z2 * (-1.0 / 6 + z2 * (1.0 / 120 + z2 * (-1.0 / 5040 + z2 * (1.0 / 362880))))));
}

float Oscillator::saw(double hz) {
    double dt = hz / kSampleRate;
    double value = 2.0 * phase_ - 1.0 - polyBlep(phase_, dt);
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(value);
}

float Oscillator::square(double hz, double width) {
    double dt = hz / kSampleRate;
    double value = (phase_ < width ? 1.0 : -1.0) + polyBlep(phase_, dt);
    double shifted = phase_ + 1.0 - width;
    shifted -= std::floor(shifted);
    value -= polyBlep(shifted, dt);
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(value);
}

float Oscillator::sine(double hz) {
    float value = fastSine(phase_);
    phase_ += hz / kSampleRate;
    if (phase_ >= 1.0) phase_ -= std::floor(phase_);
    return value;
}

void Svf::set(double cutoffHz, double resonance) {
    cutoffHz = std::clamp(cutoffHz, 20.0, kSampleRate * 0.45);
    double g = std::tan(kPi * cutoffHz / kSampleRate);
    k_ = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.98);
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

void Svf::step(float in) {
    double v3 = in - ic2_;
    double v1 = a1_ * ic1_ + a2_ * v3;
    double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    low_ = static_cast<float>(v2);
    band_ = static_cast<float>(v1);
    high_ = static_cast<float>(in - k_ * v1 - v2);
}

float adsr(double t, double hold, double attack, double decay, double sustain, double release) {
    if (t < 0) return 0;
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < hold) return static_cast<float>(held(t));
    double level = held(hold);
    double r = (t - hold) / release;
    return r >= 1 ? 0.0f : static_cast<float>(level * (1.0 - r) * (1.0 - r));
}

void pingPongDelay(const MonoBuffer& send, StereoBuffer& out, double delaySeconds, float feedback, float wet) {
    const std::size_t d = static_cast<std::size_t>(delaySeconds * kSampleRate);
    std::vector<float> lineL(d, 0.0f), lineR(d, 0.0f);
    float lowL = 0, lowR = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < send.frames(); ++i) {
        float echoL = lineL[at], echoR = lineR[at];
        out.left[i] += echoL * wet;
        out.right[i] += echoR * wet;
        lowL += 0.35f * (echoL - lowL);
        lowR += 0.35f * (echoR - lowR);
        // The input enters on the left only; the feedback crosses sides, so echoes alternate.
        lineL[at] = 0.5f * send.samples[i] + lowR * feedback;
        lineR[at] = lowL * feedback;
        if (++at == d) at = 0;
    }
}

namespace {

class Comb {
public:
    explicit Comb(std::size_t size) : buffer_(size, 0.0f) {}
    float process(float in, float feedback, float damp) {
        float out = buffer_[at_];
        store_ = out * (1 - damp) + store_ * damp;
        buffer_[at_] = in + store_ * feedback;
        if (++at_ == buffer_.size()) at_ = 0;
        return out;
    }

private:
    std::vector<float> buffer_;
    std::size_t at_ = 0;
    float store_ = 0;
};

class AllPass {
public:
    explicit AllPass(std::size_t size) : buffer_(size, 0.0f) {}
    float process(float in) {
        float buffered = buffer_[at_];
        float out = buffered - in;
        buffer_[at_] = in + buffered * 0.5f;
        if (++at_ == buffer_.size()) at_ = 0;
        return out;
    }

private:
    std::vector<float> buffer_;
    std::size_t at_ = 0;
};

}  // namespace

void reverb(const MonoBuffer& send, StereoBuffer& out, float roomSize, float damping, float wet) {
    static const std::array<std::size_t, 8> combSizes{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const std::array<std::size_t, 4> allPassSizes{556, 441, 341, 225};
    constexpr std::size_t kSpread = 23;
    std::vector<Comb> combsL, combsR;
    std::vector<AllPass> passesL, passesR;
    for (std::size_t s : combSizes) {
        combsL.emplace_back(s);
        combsR.emplace_back(s + kSpread);
    }
    for (std::size_t s : allPassSizes) {
        passesL.emplace_back(s);
        passesR.emplace_back(s + kSpread);
    }
    const float feedback = 0.7f + 0.28f * roomSize;
    for (std::size_t i = 0; i < send.frames(); ++i) {
        float in = send.samples[i] * 0.015f;
        float l = 0, r = 0;
        for (std::size_t c = 0; c < combsL.size(); ++c) {
            l += combsL[c].process(in, feedback, damping);
            r += combsR[c].process(in, feedback, damping);
        }
        for (std::size_t a = 0; a < passesL.size(); ++a) {
            l = passesL[a].process(l);
            r = passesR[a].process(r);
        }
        out.left[i] += l * wet;
        out.right[i] += r * wet;
    }
}
