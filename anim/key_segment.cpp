#include "anim/key_segment.h"

#include <cmath>

HermiteWeights hermiteBasis(double u) {
    double q = u * u;
    double r = q * u;
    HermiteWeights w;
    w.h2 = 3.0 * q - 2.0 * r;
    w.h1 = 1.0 - w.h2;
    w.h4 = r - q;
    w.h3 = w.h4 - q + u;
    return w;
}

double applyEndBehavior(int steps, int endBehavior, double t, bool* holdLast) {
    *holdLast = false;
    if (!(t > steps)) return t;
    if (endBehavior == 0 || endBehavior == 1) return steps - 0.0001;
    if (endBehavior == 2 && steps > 0) {
        // Same result as subtracting steps until t no longer exceeds it, in constant time:
        // the remainder lies in (0, steps], a whole multiple landing exactly on steps.
        double r = std::fmod(t, static_cast<double>(steps));
        return r > 0.0 ? r : static_cast<double>(steps);
    }
    *holdLast = true;
    return t;
}

KeySegment buildKeySegment(int k0, int kprev, int knext, int steps, double t, const KeyTiming& key0,
                           const KeyTiming& key1, const KeyTiming& prev, const KeyTiming& next) {
    KeySegment s;
    s.k0 = k0;
    s.k1 = k0 + 1;
    s.kprev = kprev;
    s.knext = knext;
    // Frame differences in double: file frames may lie anywhere in the int range.
    double f0 = key0.frame, f1 = key1.frame;
    double span = f1 - f0;
    if (span == 0.0) {
        s.kind = KeySegment::Kind::HoldKey;
        s.k0 = k0 + 1;
        return s;
    }
    s.u = (t - f0) / span;
    if (key1.linear) {
        s.kind = KeySegment::Kind::Linear;
        return s;
    }
    s.kind = KeySegment::Kind::Hermite;
    s.weights = hermiteBasis(s.u);
    s.dd0a = (1.0 - key0.tens) * (1.0 + key0.cont) * (1.0 + key0.bias);
    s.dd0b = (1.0 - key0.tens) * (1.0 - key0.cont) * (1.0 - key0.bias);
    s.ds1a = (1.0 - key1.tens) * (1.0 - key1.cont) * (1.0 + key1.bias);
    s.ds1b = (1.0 - key1.tens) * (1.0 + key1.cont) * (1.0 - key1.bias);
    // These test frame numbers, not key positions: a first key away from frame 0 takes the
    // general form with itself as its predecessor.
    s.startsAtZero = key0.frame == 0;
    s.endsAtSteps = key1.frame == steps;
    // Only keys out of frame order can make these spans zero (equal neighbours span at
    // least this segment); such a tangent is dropped rather than made infinite.
    const double before = f1 - static_cast<double>(prev.frame), after = static_cast<double>(next.frame) - f0;
    if (!s.startsAtZero) s.adj0 = before != 0.0 ? span / before : 0.0;
    if (!s.endsAtSteps) s.adj1 = after != 0.0 ? span / after : 0.0;
    return s;
}

double KeySegment::channel(double y0, double y1, double yprev, double ynext) const {
    double d10 = y1 - y0;
    if (kind == Kind::Linear) return y0 + d10 * u;
    double dd0 = startsAtZero ? 0.5 * (dd0a + dd0b) * d10 : adj0 * (dd0a * (y0 - yprev) + dd0b * d10);
    double ds1 = endsAtSteps ? 0.5 * (ds1a + ds1b) * d10 : adj1 * (ds1a * d10 + ds1b * (ynext - y1));
    return weights.h1 * y0 + weights.h2 * y1 + weights.h3 * dd0 + weights.h4 * ds1;
}
