#pragma once
// Sound synthesis building blocks for the soundtrack: band-limited oscillators, a
// state-variable filter, envelopes, noise, and the stereo buses with their delay and
// reverb. Everything is deterministic: noise comes from seeded generators.

#include <cmath>
#include <cstdint>
#include <vector>

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct StereoBuffer {
    std::vector<float> left, right;
    explicit StereoBuffer(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t frames() const { return left.size(); }
    void add(std::size_t i, float l, float r) {  // past the end is dropped
        if (i < left.size()) {
            left[i] += l;
            right[i] += r;
        }
    }
    void mixIn(const StereoBuffer& other, float gain);
};

// A send bus: the effects it feeds are mono in, stereo out.
struct MonoBuffer {
    std::vector<float> samples;
    explicit MonoBuffer(std::size_t frames = 0) : samples(frames, 0.0f) {}
    std::size_t frames() const { return samples.size(); }
    void add(std::size_t i, float v) {
        if (i < samples.size()) samples[i] += v;
    }
};

// Equal-power pan: -1 left .. +1 right.
struct PanGains {
    float left, right;
};
PanGains panGains(float pan);

class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float next() {  // -1..1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(static_cast<std::int32_t>(state_)) * (1.0f / 2147483648.0f);
    }

private:
    std::uint32_t state_;
};

// sin(2 pi turns), accurate to a few millionths and much cheaper than std::sin.
float fastSine(double turns);

// Band-limited sawtooth and square (PolyBLEP) with a phase in 0..1.
class Oscillator {
public:
    explicit Oscillator(double phase = 0) : phase_(phase) {}
    float saw(double hz);
    float square(double hz, double width = 0.5);
    float sine(double hz);

private:
    double phase_;
};

// Zavalishin's topology-preserving state-variable filter.
class Svf {
public:
    void set(double cutoffHz, double resonance);  // resonance 0..~0.95
    float low(float in) {
        step(in);
        return low_;
    }
    float band(float in) {
        step(in);
        return band_;
    }
    float high(float in) {
        step(in);
        return high_;
    }

private:
    void step(float in);
    double a1_ = 0, a2_ = 0, a3_ = 0, k_ = 2;
    double ic1_ = 0, ic2_ = 0;
    float low_ = 0, band_ = 0, high_ = 0;
};

// exp(-t / tau) sampled once per frame by multiplication.
class Decay {
public:
    explicit Decay(double tauSeconds, double start = 1.0)
        : value_(start), factor_(std::exp(-1.0 / (tauSeconds * kSampleRate))) {}
    float next() {
        float v = static_cast<float>(value_);
        value_ *= factor_;
        return v;
    }

private:
    double value_, factor_;
};

// Attack-decay-sustain-release level at time t of a note held for `hold` seconds.
float adsr(double t, double hold, double attack, double decay, double sustain, double release);

// Ping-pong echo with a low-passed feedback path.
void pingPongDelay(const MonoBuffer& send, StereoBuffer& out, double delaySeconds, float feedback, float wet);

// A Freeverb-style plate: eight combs and four all-passes per side, stereo spread.
void reverb(const MonoBuffer& send, StereoBuffer& out, float roomSize, float damping, float wet);
