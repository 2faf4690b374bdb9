#pragma once
// One keyed scalar channel (light intensity, cone angle, morph weight ...), evaluated at a
// time in frames with LightWave 5's Kochanek-Bartels Hermite scheme. Owners call evaluate
// once per drawn frame and read `value`.

#include <cstdint>
#include <vector>

struct EnvelopeKey {
    double tens = 0;
    double cont = 0;
    double bias = 0;
    std::int32_t linear = 0;  // nonzero: the segment ending at this key is a straight line
    float value = 0;
    std::int32_t frame = 0;
};

class Envelope {
public:
    // Key slots: `num_allocated_frames` of them, the first `numkeys` used, in the order added.
    // Keys are expected in ascending, distinct frames; nothing sorts or checks them.
    std::vector<EnvelopeKey> keys;
    std::int32_t numkeys = 0;
    std::int32_t steps = 0;         // frame of the key added last
    std::int32_t end_behavior = 0;  // 0 and 1 hold the last value, 2 repeats
    std::int32_t num_allocated_frames = 0;
    float value = 0;                // result of the latest evaluate

    // Makes n empty key slots (none for n <= 0); earlier keys are not kept.
    void reserveKeys(int n);
    // Drops the key without notice when every slot is taken.
    void addKey(float keyValue, double tens, double cont, double bias, int linear, int frame);
    void setEndBehavior(int n) { end_behavior = n; }
    // Writes the value at time t (frames) to `value`; an envelope without keys keeps its value.
    // Allocates nothing.
    void evaluate(double t);
    void copyFrom(const Envelope& other);
    void clear();
    // One key at frame 0 holding v: the same value at every time.
    void makeConstant(float v);
    // The envelope's fields and keys, one logDebug call per line.
    void dumpToLog() const;
};
