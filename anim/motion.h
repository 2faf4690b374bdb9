#pragma once
// Nine keyed channels that place an item: position x, y, z; heading, pitch, bank (degrees);
// scale x, y, z. Evaluated like an Envelope, with one segment search for all nine channels.

#include <cstdint>
#include <vector>

constexpr int motionChannelCount = 9;

struct MotionKey {
    float values[motionChannelCount] = {};
    double tens = 0;
    double cont = 0;
    double bias = 0;
    std::int32_t linear = 0;
    std::int32_t frame = 0;
};

class Motion {
public:
    Motion() = default;
    // Reads a motion file (".mot") from the archive; a file that cannot be opened gives a
    // motion without keys.
    explicit Motion(const char* motionFile);

    std::vector<MotionKey> keys;  // `num_allocated_frames` slots, the first `numkeys` used
    std::int32_t numkeys = 0;
    std::int32_t steps = 0;
    std::int32_t num_allocated_frames = 0;
    std::int32_t end_behavior = 0;
    float values[motionChannelCount] = {};  // result of the latest evaluate

    void reserveKeys(int n);
    void addKey(const float keyValues[motionChannelCount], double tens, double cont, double bias, int linear,
                int frame);
    void setEndBehavior(int n) { end_behavior = n; }
    // Writes the nine values at time t (frames); a motion without keys keeps them. Allocates
    // nothing.
    void evaluate(double t);
    void copyFrom(const Motion& other);
    void clear();
};
