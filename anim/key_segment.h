#pragma once
// The LightWave 5 Hermite scheme shared by envelopes and motions: where a time falls among
// the keys, and the weights and tangent factors of that segment. Both curve types compute
// this once per evaluation and then apply it to each of their channels.

#include <cstdint>

// Cubic Hermite weights at u: h1 and h2 for the two end values, h3 and h4 for the two end
// tangents.
struct HermiteWeights {
    double h1, h2, h3, h4;
};
HermiteWeights hermiteBasis(double u);

// The timing of one key, as the segment search needs it.
struct KeyTiming {
    double tens, cont, bias;
    std::int32_t linear;
    std::int32_t frame;
};

struct KeySegment {
    enum class Kind {
        Keep,     // no keys: the current value(s) stay
        HoldKey,  // the value(s) of key `k0` are the result
        Linear,   // straight line from k0 to k1 at u
        Hermite,  // the cubic below
    };
    Kind kind = Kind::Keep;
    int k0 = 0, k1 = 0, kprev = 0, knext = 0;
    double u = 0;
    HermiteWeights weights{};
    // Tangent factors; the averaged forms are used when the segment starts at frame 0
    // (startsAtZero) or ends on the curve's last frame (endsAtSteps).
    double dd0a = 0, dd0b = 0, ds1a = 0, ds1b = 0, adj0 = 0, adj1 = 0;
    bool startsAtZero = false, endsAtSteps = false;

    // One channel's result from its values in k0, k1, kprev and knext (Linear and Hermite).
    double channel(double y0, double y1, double yprev, double ynext) const;
};

// Places time t (frames) among the keys. `timing(i)` returns key i's KeyTiming. Applies the
// end behaviour: 0 and 1 clamp just below the last frame, 2 repeats. Past the last key with
// any other end behaviour, or with repeat on a curve whose last frame is not positive, the
// last key's value is held, so no search runs past the last key and no loop runs forever.
template <typename TimingOf>
KeySegment findKeySegment(int numkeys, int steps, int endBehavior, double t, TimingOf timing);

// The end-behaviour step alone: the adjusted time, or holdLast set when the last key's
// value is to be held.
double applyEndBehavior(int steps, int endBehavior, double t, bool* holdLast);
// The segment from key k0 to key k0 + 1, with its neighbours kprev and knext. Two keys on
// one frame have no curve between them: the later one's value holds (HoldKey at k0 + 1).
KeySegment buildKeySegment(int k0, int kprev, int knext, int steps, double t, const KeyTiming& key0,
                           const KeyTiming& key1, const KeyTiming& prev, const KeyTiming& next);

template <typename TimingOf>
KeySegment findKeySegment(int numkeys, int steps, int endBehavior, double t, TimingOf timing) {
    KeySegment s;
    if (numkeys <= 0) return s;
    if (numkeys == 1) {
        s.kind = KeySegment::Kind::HoldKey;
        return s;
    }
    bool holdLast = false;
    t = applyEndBehavior(steps, endBehavior, t, &holdLast);
    if (holdLast) {
        s.kind = KeySegment::Kind::HoldKey;
        s.k0 = numkeys - 1;
        return s;
    }
    // Keys that share a frame make a step: from that frame on the later key holds, so the
    // search passes a key whose successor stands on the same frame once t reaches it.
    int i = 0;
    while (i + 1 < numkeys - 1 &&
           (t > timing(i + 1).frame || (t == timing(i + 1).frame && timing(i + 2).frame == timing(i + 1).frame)))
        ++i;
    // i + 1 is now at most the last key, so the segment always has two keys.
    int prev = i > 0 ? i - 1 : 0;
    int next = i + 2 < numkeys ? i + 2 : i + 1;
    return buildKeySegment(i, prev, next, steps, t, timing(i), timing(i + 1), timing(prev), timing(next));
}
