// Stand-alone curves: the four metaball paths of the blob section and the envelope that
// switches the opening's shape between sphere and torus.

#include "tools/content/production.h"

#include <cmath>

namespace {

// One ball of the blob: a closed Lissajous path of 480 frames (16 s at 30 frames per
// second, the length of the blob section), keyed every 60 frames. The player repeats it.
MotionCurve ballPath(int ball) {
    const double kTurn = 6.283185307179586;
    const double a[4] = {1, 2, 1, 3}, b[4] = {2, 1, 3, 1}, c[4] = {1, 1, 2, 2};
    const double phase = ball * 1.7;
    // Each ball gets its own feel: smooth, tight, overshooting, and one with straight runs.
    const CurveShape shapes[4] = {{0, 0, 0, false}, {0.4, 0, 0, false}, {-0.3, 0.2, 0.3, false}, {0, -0.4, -0.2, false}};
    MotionCurve curve;
    curve.endBehavior = 2;
    for (int k = 0; k <= 8; ++k) {
        double u = kTurn * k / 8.0;
        // Close enough that the four melt into one lumpy body most of the time: apart, each
        // ball is a sphere of under two grid cells and shows its facets.
        float x = static_cast<float>(0.3 * std::sin(a[ball] * u + phase));
        float y = static_cast<float>(0.24 * std::sin(b[ball] * u + phase * 0.5));
        float z = static_cast<float>(0.3 * std::cos(c[ball] * u + phase));
        CurveShape shape = shapes[ball];
        if (ball == 3 && k % 4 == 2) shape.linear = true;
        curve.keys.push_back(motionKey(k * 60, x, y, z, 0, 0, 0, 1, shape));
    }
    return curve;
}

// The weight of the opening's blob: below 0 the sphere alone, 1 and above the torus alone.
// In between the two grids blend point for point, and the sphere's poles open into rings
// and its sides fold through the torus's hole: a torn sheet, not a shape. So the curve only
// ever holds at -1 (sphere) or 2 (torus) and jumps between them within one frame, on the
// peak of a picture flash and its bell, or on a phrase; every segment is straight, so
// nothing overshoots into the blend. The section and its fade run to frame 1911.
EnvelopeCurve morphEnvelope() {
    constexpr float kSphere = -1.0f, kTorus = 2.0f;
    // Flash peaks at 9.7, 13.7, 17.7, 20.7, 43.7, 48.7 and 53.7 s; the phrase at 32.2 s.
    const int changes[] = {291, 411, 531, 621, 966, 1311, 1461, 1611};
    const CurveShape straight{0, 0, 0, true};
    EnvelopeCurve curve;
    curve.endBehavior = 1;
    float shape = kSphere;
    curve.keys.push_back({shape, 0, straight});
    for (int frame : changes) {
        curve.keys.push_back({shape, frame - 1, straight});
        shape = shape == kSphere ? kTorus : kSphere;
        curve.keys.push_back({shape, frame, straight});
    }
    curve.keys.push_back({shape, 1911, straight});
    return curve;
}

}  // namespace

std::vector<NamedMotion> productionMotions() {
    std::vector<NamedMotion> motions;
    for (int ball = 0; ball < 4; ++ball) motions.push_back({"blob" + std::to_string(ball + 1) + ".mot", ballPath(ball)});
    return motions;
}

std::vector<NamedEnvelope> productionEnvelopes() { return {{"motions/morph1.env", morphEnvelope()}}; }

ContentPack buildCurves() {
    ContentPack pack;
    for (const NamedMotion& m : productionMotions()) pack.add(m.path, toBytes(motionFileText(m.curve)));
    for (const NamedEnvelope& e : productionEnvelopes()) pack.add(e.path, toBytes(envelopeFileText(e.curve)));
    return pack;
}
