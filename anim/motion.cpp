/*
 * Holds the keys of a nine-channel curve and works out its values at a time. A motion is filled
 * through reserveKeys and then addKey, either by its owner or by the curve reader that the file
 * constructor calls; evaluate then finds one segment and applies it to each channel.
 */
#include "anim/motion.h"

#include "anim/curve_reader.h"
#include "anim/key_segment.h"

#include <algorithm>

Motion::Motion(const char* motionFile) { readMotionFileInto(motionFile, *this); }

void Motion::reserveKeys(int n) {
    if (n < 0) n = 0;
    keys.assign(static_cast<std::size_t>(n), MotionKey{});
    keys.shrink_to_fit();
    num_allocated_frames = n;
    numkeys = 0;
}

void Motion::addKey(const float keyValues[motionChannelCount], double tens, double cont, double bias, int linear,
                    int frame) {
    // With no free slot the key is dropped and steps stays as it was.
    if (numkeys >= num_allocated_frames) return;
    MotionKey& k = keys[static_cast<std::size_t>(numkeys)];
    std::copy(keyValues, keyValues + motionChannelCount, k.values);
    k.tens = tens;
    k.cont = cont;
    k.bias = bias;
    k.linear = linear;
    k.frame = frame;
    steps = frame;
    ++numkeys;
}

void Motion::evaluate(double t) {
    const MotionKey* k = keys.data();
    KeySegment s = findKeySegment(numkeys, steps, end_behavior, t, [k](int i) {
        return KeyTiming{k[i].tens, k[i].cont, k[i].bias, k[i].linear, k[i].frame};
    });
    switch (s.kind) {
    case KeySegment::Kind::Keep:
        return;
    case KeySegment::Kind::HoldKey:
        std::copy(k[s.k0].values, k[s.k0].values + motionChannelCount, values);
        return;
    case KeySegment::Kind::Linear:
    case KeySegment::Kind::Hermite:
        // u, the weights and the tangent factors in s are shared; just the four key values differ
        // from channel to channel.
        for (int c = 0; c < motionChannelCount; ++c)
            values[c] = static_cast<float>(
                s.channel(k[s.k0].values[c], k[s.k1].values[c], k[s.kprev].values[c], k[s.knext].values[c]));
        return;
    }
}

void Motion::copyFrom(const Motion& other) {
    if (&other == this) return;
    clear();
    numkeys = other.numkeys;
    steps = other.steps;
    end_behavior = other.end_behavior;
    std::copy(other.values, other.values + motionChannelCount, values);
    keys.assign(static_cast<std::size_t>(other.num_allocated_frames), MotionKey{});
    num_allocated_frames = other.num_allocated_frames;
    // Slots past numkeys are left as empty keys in the copy.
    for (int i = 0; i < numkeys; ++i) keys[static_cast<std::size_t>(i)] = other.keys[static_cast<std::size_t>(i)];
}

// The end behaviour and the current values go back to zero too.
void Motion::clear() { *this = Motion{}; }
