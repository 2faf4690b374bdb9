#pragma once
// Sound synthesis building blocks for the soundtrack: band-limited oscillators, a
// state-variable filter, envelopes, noise, and the stereo buses with their delay and
// reverb. Everything is deterministic: noise comes from seeded generators.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include <sys/mman.h>

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Allocates the long sample buffers on 2 MiB boundaries and asks the kernel for huge pages:
// minutes of audio at 44.1 kHz are hundreds of megabytes, and faulting them in 4 KiB pages
// costs more than the synthesis itself.
template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) {}
    T* allocate(std::size_t n) {
        constexpr std::size_t kHuge = 2u << 20;
        std::size_t bytes = (n * sizeof(T) + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, bytes);
        if (!p) throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    bool operator==(const BigAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const BigAllocator<U>&) const { return false; }
};

using Samples = std::vector<float, BigAllocator<float>>;

struct StereoBuffer {
    Samples left, right;
    explicit StereoBuffer(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t frames() const { return left.size(); }
    void add(std::size_t i, float l, float r) {  // past the end is dropped
        if (i < left.size()) {
            left[i] += l;
            right[i] += r;
        }
    }
};

// A send bus: the effects it feeds are mono in, stereo out.
struct MonoBuffer {
    Samples samples;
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
inline float fastSine(double turns) {
    // Reduce to -0.5..0.5 turns, fold into -pi/2..pi/2, then an odd polynomial (error
    // below 2e-6, far under the 16-bit noise floor).
    double x = turns - std::nearbyint(turns);
    double z = x * 2.0 * kPi;
    if (z > kPi / 2) z = kPi - z;
    else if (z < -kPi / 2) z = -kPi - z;
    double z2 = z * z;
    return static_cast<float>(z * (1.0 + z2 * (-1.0 / 6 + z2 * (1.0 / 120 + z2 * (-1.0 / 5040 + z2 * (1.0 / 362880))))));
}

// Band-limited sawtooth and square (PolyBLEP) with a phase in 0..1. Defined here so the
// per-sample calls inline into the instrument loops.
class Oscillator {
public:
    explicit Oscillator(double phase = 0) : phase_(phase) {}
    float saw(double hz) {
        double dt = hz / kSampleRate;
        double value = 2.0 * phase_ - 1.0 - polyBlep(phase_, dt);
        advance(dt);
        return static_cast<float>(value);
    }
    float square(double hz, double width = 0.5) {
        double dt = hz / kSampleRate;
        double value = (phase_ < width ? 1.0 : -1.0) + polyBlep(phase_, dt);
        double shifted = phase_ + 1.0 - width;
        if (shifted >= 1.0) shifted -= 1.0;
        value -= polyBlep(shifted, dt);
        advance(dt);
        return static_cast<float>(value);
    }
    float sine(double hz) {
        float value = fastSine(phase_);
        advance(hz / kSampleRate);
        return value;
    }

private:
    static double polyBlep(double t, double dt) {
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
    void advance(double dt) {
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= std::floor(phase_);
    }
    double phase_;
};

// Zavalishin's topology-preserving state-variable filter.
class Svf {
public:
    void set(double cutoffHz, double resonance) {  // resonance 0..~0.95
        cutoffHz = std::min(std::max(cutoffHz, 20.0), kSampleRate * 0.45);
        double g = std::tan(kPi * cutoffHz / kSampleRate);
        k_ = 2.0f - 2.0f * static_cast<float>(std::min(std::max(resonance, 0.0), 0.98));
        a1_ = static_cast<float>(1.0 / (1.0 + g * (g + k_)));
        a2_ = static_cast<float>(g) * a1_;
        a3_ = static_cast<float>(g) * a2_;
    }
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
    void step(float in) {
        float v3 = in - ic2_;
        float v1 = a1_ * ic1_ + a2_ * v3;
        float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        low_ = v2;
        band_ = v1;
        high_ = in - k_ * v1 - v2;
    }
    float a1_ = 0, a2_ = 0, a3_ = 0, k_ = 2;
    float ic1_ = 0, ic2_ = 0;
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

// A control signal evaluated every 16 frames and interpolated in between, for envelopes
// and modulation that need not be computed per sample.
template <class F>
class Control {
public:
    explicit Control(F f) : f_(std::move(f)) {}
    float next() {
        if (step_ == 0) {
            double t0 = static_cast<double>(frame_) / kSampleRate;
            value_ = f_(t0);
            slope_ = (f_(t0 + 16.0 / kSampleRate) - value_) / 16.0f;
            step_ = 16;
        }
        --step_;
        ++frame_;
        float v = value_;
        value_ += slope_;
        return v;
    }

private:
    F f_;
    std::size_t frame_ = 0;
    int step_ = 0;
    float value_ = 0, slope_ = 0;
};

// Attack-decay-sustain-release level at time t of a note held for `hold` seconds.
float adsr(double t, double hold, double attack, double decay, double sustain, double release);

// Ping-pong echo with a low-passed feedback path. process() adds the echoes of
// send[from, to) into out[from, to); calls must follow each other without gaps.
class PingPongDelay {
public:
    PingPongDelay(double delaySeconds, float feedback, float wet);
    void process(const MonoBuffer& send, StereoBuffer& out, std::size_t from, std::size_t to);

private:
    std::vector<float> lineL_, lineR_;
    std::size_t at_ = 0;
    float lowL_ = 0, lowR_ = 0, feedback_, wet_;
};

// A Freeverb-style plate: eight combs and four all-passes per side, stereo spread; used
// like PingPongDelay. It runs at half the sample rate (pairs of samples in, the tail
// interpolated back out): a dark plate loses nothing audible and costs half as much.
// Calls must cover an even number of frames, except the last.
class Reverb {
public:
    Reverb(float roomSize, float damping, float wet);
    void process(const MonoBuffer& send, StereoBuffer& out, std::size_t from, std::size_t to);

private:
    struct Filter {
        std::vector<float> buffer;
        std::size_t at = 0;
        float store = 0;
    };
    Filter combs_[2][8], passes_[2][4];
    float feedback_, damping_, wet_;
    float lastL_ = 0, lastR_ = 0;  // the previous half-rate output, for interpolation
};
