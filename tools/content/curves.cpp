// Stand-alone curves: the four metaball paths of the blob section and the envelope that
// morphs the opening's shape between sphere and torus.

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
        float x = static_cast<float>(0.42 * std::sin(a[ball] * u + phase));
        float y = static_cast<float>(0.36 * std::sin(b[ball] * u + phase * 0.5));
        float z = static_cast<float>(0.42 * std::cos(c[ball] * u + phase));
        CurveShape shape = shapes[ball];
        if (ball == 3 && k % 4 == 2) shape.linear = true;
        curve.keys.push_back(motionKey(k * 60, x, y, z, 0, 0, 0, 1, shape));
    }
    return curve;
}

// Blend weight 0 (sphere) .. 1 (torus) over a 900-frame cycle, played at 30 frames per
// second and repeated: holds, swells with tension, a straight fall and a half-way pause.
EnvelopeCurve morphEnvelope() {
    EnvelopeCurve curve;
    curve.endBehavior = 2;
    curve.keys = {
        {0.0f, 0, {}},
        {0.0f, 120, {1, 0, 0, false}},
        {1.0f, 270, {0, 0, 0.4, false}},
        {1.0f, 420, {1, 0, 0, false}},
        {0.4f, 540, {0, -0.6, 0, false}},
        {0.4f, 600, {0, 0, 0, true}},
        {1.0f, 720, {0.3, 0, 0.5, false}},
        {0.0f, 840, {0, 0, 0, true}},
        {0.0f, 900, {0, 0, 0, false}},
    };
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
