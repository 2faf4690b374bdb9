// Evaluation of envelopes and motions: the Hermite scheme, the tangent rules at frame 0 and
// at the last frame, extrapolation before the first key, and the end behaviours.

#include "anim/envelope.h"
#include "anim/key_segment.h"
#include "anim/motion.h"
#include "platform/diagnostics.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Key {
    float value;
    int frame;
    double tens = 0, cont = 0, bias = 0;
    int linear = 0;
};

Envelope makeEnvelope(const std::vector<Key>& keys, int endBehavior) {
    Envelope e;
    e.reserveKeys(static_cast<int>(keys.size()));
    for (const Key& k : keys) e.addKey(k.value, k.tens, k.cont, k.bias, k.linear, k.frame);
    e.setEndBehavior(endBehavior);
    return e;
}

const std::vector<Key> ramp = {{0, 0}, {1, 30}};
const std::vector<Key> peak = {{0, 0}, {1, 10}, {0, 30}};
const std::vector<Key> peakTense = {{0, 0, 1}, {1, 10, 1}, {0, 30, 1}};
const std::vector<Key> peakLinearMiddle = {{0, 0}, {1, 10, 0, 0, 0, 1}, {0, 30}};
const std::vector<Key> lateRamp = {{0, 10}, {1, 20}};
const std::vector<Key> softRamp = {{0, 0, 0.5}, {1, 30, 0.5}};
const std::vector<Key> peakBiasedMiddle = {{0, 0}, {1, 10, 0, 0, 0.5}, {0, 30}};
const std::vector<Key> peakContinuousMiddle = {{0, 0}, {1, 10, 0, 0.5, 0}, {0, 30}};

struct Case {
    const char* what;
    const std::vector<Key>* keys;
    int endBehavior;
    double t;
    double expected;
};

// The hand derivations below use hermiteBasis(u): h2 = 3u² − 2u³, h1 = 1 − h2,
// h4 = u³ − u², h3 = h4 − u² + u, and result = h1·y0 + h2·y1 + h3·dd0 + h4·ds1.
const Case cases[] = {
    {"ramp middle", &ramp, 1, 15, 0.5},
    {"ramp on last key", &ramp, 1, 30, 1.0},
    {"peak rising half", &peak, 1, 5, 0.625},
    {"peak on middle key", &peak, 1, 10, 1.0},
    {"peak falling half", &peak, 1, 20, 0.625},
    {"peak falling three quarters", &peak, 1, 25, 0.296875},
    {"tension 1 flattens every tangent (rising)", &peakTense, 1, 5, 0.5},
    {"tension 1 flattens every tangent (falling)", &peakTense, 1, 20, 0.5},
    {"linear flag straightens its own segment", &peakLinearMiddle, 1, 5, 0.5},
    {"linear flag leaves the next segment", &peakLinearMiddle, 1, 20, 0.625},
    {"first key off frame 0", &lateRamp, 1, 15, 0.5},
    {"extrapolates before a late first key", &lateRamp, 1, 5, -0.5},
    {"extrapolates before frame 0", &ramp, 1, -10, -1.0 / 3.0},
    {"repeat folds 45 onto 15", &ramp, 2, 45, 0.5},
    {"repeat stops on the last frame", &ramp, 2, 60, 1.0},
    // Segment 1 of the peak, u = 0.25: h1 = 27/32, h2 = 5/32, h3 = 9/64, h4 = −3/64.
    // k0 (frame 10) is not at 0: adj0 = 20/30, dd0 = 2/3·((1 − 0) + (0 − 1)) = 0.
    // k1 is the last frame: ds1 = 0.5·(1 + 1)·(0 − 1) = −1.
    // 27/32·1 + 5/32·0 + 0 + (−3/64)(−1) = 57/64.
    {"peak falling quarter (derived)", &peak, 1, 15, 57.0 / 64.0},
    // Tension 0.5 halves both averaged tangents: dd0 = ds1 = 0.5. At u = 1/3:
    // h1 = 20/27, h2 = 7/27, h3 = 4/27, h4 = −2/27 → 7/27 + 0.5·4/27 − 0.5·2/27 = 8/27.
    {"tension 0.5 on a ramp (derived)", &softRamp, 1, 10, 8.0 / 27.0},
    // Bias 0.5 on the middle key changes its incoming tangent: ds1a = 1.5, ds1b = 0.5,
    // adj1 = 10/30, ds1 = 1/3·(1.5·1 + 0.5·(0 − 1)) = 1/3; dd0 = 1 (frame 0).
    // u = 0.5: 0.5·1 + 0.125·1 − 0.125·1/3 = 7/12.
    {"bias on the middle key (derived)", &peakBiasedMiddle, 1, 5, 7.0 / 12.0},
    // Continuity 0.5 on the middle key changes its outgoing tangent: dd0a = 1.5, dd0b = 0.5,
    // adj0 = 20/30, dd0 = 2/3·(1.5·(1 − 0) + 0.5·(0 − 1)) = 2/3; ds1 = −1 (last frame).
    // u = 0.5: 0.5·1 + 0.125·2/3 + (−0.125)(−1) = 17/24.
    {"continuity on the middle key (derived)", &peakContinuousMiddle, 1, 20, 17.0 / 24.0},
};

TEST(EnvelopeEvaluate, MatchesTheHermiteScheme) {
    for (const Case& c : cases) {
        Envelope e = makeEnvelope(*c.keys, c.endBehavior);
        e.evaluate(c.t);
        EXPECT_NEAR(e.value, c.expected, 1e-6) << c.what << " at t = " << c.t;
    }
}

// An independent Kochanek–Bartels evaluator in the textbook's notation, for the cases below.
// For key i with neighbours P(i−1), P(i+1):
//   outgoing (source) tangent   TS = (1−t)(1+c)(1+b)/2·(P(i) − P(i−1)) + (1−t)(1−c)(1−b)/2·(P(i+1) − P(i))
//   incoming (destination)      TD = (1−t)(1−c)(1+b)/2·(P(i) − P(i−1)) + (1−t)(1+c)(1−b)/2·(P(i+1) − P(i))
// each scaled to the segment's frames by 2·N(i)/(N(i−1) + N(i)) (outgoing, N the frames of a
// segment) or 2·N(i)/(N(i) + N(i+1)) (incoming at the segment's end). At a key on frame 0
// (outgoing) and at the last key (incoming) both differences are the segment's own chord.
// The segment is the standard cubic Hermite p(u) = h00·P0 + h10·TS0 + h01·P1 + h11·TD1.
struct TcbKey {
    int frame;
    double value, tens = 0, cont = 0, bias = 0;
};

double textbookKochanekBartels(const std::vector<TcbKey>& k, double time) {
    const int last = static_cast<int>(k.size()) - 1;
    int i = 0;
    while (i + 1 < last && time > k[static_cast<std::size_t>(i + 1)].frame) ++i;
    const TcbKey& p0 = k[static_cast<std::size_t>(i)];
    const TcbKey& p1 = k[static_cast<std::size_t>(i + 1)];
    const TcbKey& before = k[static_cast<std::size_t>(std::max(i - 1, 0))];
    const TcbKey& after = k[static_cast<std::size_t>(std::min(i + 2, last))];
    const double chord = p1.value - p0.value;
    const double frames = p1.frame - p0.frame;

    const double in0 = p0.frame == 0 ? chord : p0.value - before.value;  // arriving at p0
    const double out0 = chord;                                           // leaving p0
    const double ts = (1 - p0.tens) * (1 + p0.cont) * (1 + p0.bias) / 2 * in0 +
                      (1 - p0.tens) * (1 - p0.cont) * (1 - p0.bias) / 2 * out0;
    const double ts0 = p0.frame == 0 ? ts : ts * 2 * frames / (p1.frame - before.frame);

    const double in1 = chord;                                                 // arriving at p1
    const double out1 = i + 1 == last ? chord : after.value - p1.value;       // leaving p1
    const double td = (1 - p1.tens) * (1 - p1.cont) * (1 + p1.bias) / 2 * in1 +
                      (1 - p1.tens) * (1 + p1.cont) * (1 - p1.bias) / 2 * out1;
    const double td1 = i + 1 == last ? td : td * 2 * frames / (after.frame - p0.frame);

    const double u = (time - p0.frame) / frames;
    const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
    const double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
    return h00 * p0.value + h10 * ts0 + h01 * p1.value + h11 * td1;
}

// The evaluator reproduces the values derived by hand above, so it can stand as the reference.
TEST(EnvelopeEvaluate, TextbookReferenceMatchesTheHandDerivations) {
    EXPECT_NEAR(textbookKochanekBartels({{0, 0}, {10, 1}, {30, 0}}, 15), 57.0 / 64.0, 1e-12);
    EXPECT_NEAR(textbookKochanekBartels({{0, 0, 0.5}, {30, 1, 0.5}}, 10), 8.0 / 27.0, 1e-12);
    EXPECT_NEAR(textbookKochanekBartels({{0, 0}, {10, 1, 0, 0, 0.5}, {30, 0}}, 5), 7.0 / 12.0, 1e-12);
    EXPECT_NEAR(textbookKochanekBartels({{0, 0}, {10, 1, 0, 0.5, 0}, {30, 0}}, 20), 17.0 / 24.0, 1e-12);
    EXPECT_NEAR(textbookKochanekBartels({{0, 0}, {10, 1}, {30, 0}}, 25), 0.296875, 1e-12);
}

// Tension, continuity and bias on one key at a time, on both of its sides: the segment that
// ends at the key uses its incoming tangent, the segment that starts there its outgoing one.
// Keys 1 and 2 take the general form with their neighbours; key 0 (frame 0) and key 3 (the
// last frame) take the averaged form. Unequal steps between the values and unequal segment
// lengths keep every term of both tangents visible in the result.
struct TcbCase {
    const char* what;
    int key;
    double tens, cont, bias;
};

const TcbCase tcbCases[] = {
    {"plain", 0, 0, 0, 0},
    {"tension on key 1", 1, 0.4, 0, 0},
    {"negative tension on key 1", 1, -0.6, 0, 0},
    {"continuity on key 1", 1, 0, 0.5, 0},
    {"negative continuity on key 1", 1, 0, -0.7, 0},
    {"bias on key 1", 1, 0, 0, 0.6},
    {"negative bias on key 1", 1, 0, 0, -0.4},
    {"all three on key 1", 1, 0.2, -0.3, 0.5},
    {"tension on key 2", 2, 0.4, 0, 0},
    {"continuity on key 2", 2, 0, 0.5, 0},
    {"negative continuity on key 2", 2, 0, -0.7, 0},
    {"bias on key 2", 2, 0, 0, 0.6},
    {"negative bias on key 2", 2, 0, 0, -0.4},
    {"all three on key 2", 2, -0.3, 0.6, -0.2},
    {"continuity and bias on key 0 (frame 0)", 0, 0.1, 0.5, -0.6},
    {"continuity and bias on key 3 (last frame)", 3, -0.2, 0.4, 0.7},
};

TEST(EnvelopeEvaluate, TensionContinuityAndBiasShapeBothTangentsOfAKey) {
    for (const TcbCase& c : tcbCases) {
        std::vector<TcbKey> reference = {{0, 0}, {10, 1}, {25, 3}, {40, 2}};
        TcbKey& changed = reference[static_cast<std::size_t>(c.key)];
        changed.tens = c.tens;
        changed.cont = c.cont;
        changed.bias = c.bias;
        Envelope e;
        e.reserveKeys(4);
        for (const TcbKey& k : reference) e.addKey(static_cast<float>(k.value), k.tens, k.cont, k.bias, 0, k.frame);
        e.setEndBehavior(1);
        for (double t : {3.0, 7.0, 14.0, 21.0, 29.0, 36.0}) {
            e.evaluate(t);
            EXPECT_NEAR(e.value, textbookKochanekBartels(reference, t), 2e-6) << c.what << " at t = " << t;
        }
    }
}

TEST(EnvelopeEvaluate, ClampsJustBelowTheLastFrame) {
    Envelope e = makeEnvelope(ramp, 1);
    e.evaluate(40);
    float clamped = e.value;
    e.evaluate(29.9999);
    EXPECT_FLOAT_EQ(clamped, e.value);
    EXPECT_LT(clamped, 1.0f);
    EXPECT_GT(clamped, 0.9999f);

    Envelope zero = makeEnvelope(ramp, 0);
    zero.evaluate(1000);
    EXPECT_FLOAT_EQ(zero.value, clamped);
}

TEST(EnvelopeEvaluate, ConstantHoldsAtEveryTime) {
    Envelope e;
    e.makeConstant(0.75f);
    EXPECT_EQ(e.numkeys, 1);
    EXPECT_EQ(e.num_allocated_frames, 1);
    EXPECT_EQ(e.steps, 0);
    EXPECT_EQ(e.keys[0].frame, 0);
    for (double t : {-100.0, 0.0, 0.5, 31.0, 1e9}) {
        e.value = 0;
        e.evaluate(t);
        EXPECT_FLOAT_EQ(e.value, 0.75f) << t;
    }
}

TEST(EnvelopeEvaluate, WithoutKeysKeepsTheCurrentValue) {
    Envelope e;
    e.value = 3.5f;
    e.evaluate(12);
    EXPECT_FLOAT_EQ(e.value, 3.5f);
}

// Past the last key, an end behaviour outside 0..2 and repeat over a non-positive length
// hold the last key's value instead of searching past the keys or looping forever.
TEST(EnvelopeEvaluate, UnknownEndBehaviourAndEmptyRepeatHoldTheLastValue) {
    struct HoldCase {
        std::vector<Key> keys;
        int endBehavior;
        double t;
        float expected;
    };
    const HoldCase holds[] = {
        {ramp, 3, 40, 1.0f},
        {ramp, -1, 1e12, 1.0f},
        {{{2, -20}, {5, 0}}, 2, 5, 5.0f},      // repeat with steps 0
        {{{2, -20}, {7, -10}}, 2, 0, 7.0f},    // repeat with negative steps
        {{{2, -20}, {7, -10}}, 2, 1e300, 7.0f},
    };
    for (const HoldCase& h : holds) {
        Envelope e = makeEnvelope(h.keys, h.endBehavior);
        e.evaluate(h.t);
        EXPECT_FLOAT_EQ(e.value, h.expected) << "end " << h.endBehavior << " t " << h.t;
    }
    // Unknown end behaviours still evaluate normally inside the keys.
    Envelope e = makeEnvelope(peak, 7);
    e.evaluate(5);
    EXPECT_NEAR(e.value, 0.625, 1e-6);
}

// Keys on one frame are a step: before it the curve runs towards the first of them, from it
// on the later key's value holds until the curve leaves it; never NaN.
TEST(EnvelopeEvaluate, KeysOnOneFrameStepToTheLaterKey) {
    struct StepCase {
        const char* what;
        std::vector<Key> keys;
        double t;
        float expected;
    };
    const StepCase steps[] = {
        {"two keys, one frame, at it", {{2, 10}, {5, 10}}, 10, 5},
        {"two keys, one frame, before it", {{2, 10}, {5, 10}}, 3, 5},
        {"linear step, before", {{0, 0}, {4, 10, 0, 0, 0, 1}, {8, 10, 0, 0, 0, 1}, {8, 20, 0, 0, 0, 1}}, 5, 2},
        {"linear step, at it", {{0, 0}, {4, 10, 0, 0, 0, 1}, {8, 10, 0, 0, 0, 1}, {8, 20, 0, 0, 0, 1}}, 10, 8},
        {"linear step, after", {{0, 0}, {4, 10, 0, 0, 0, 1}, {8, 10, 0, 0, 0, 1}, {8, 20, 0, 0, 0, 1}}, 15, 8},
        {"three on one frame", {{0, 0}, {1, 10}, {2, 10}, {3, 10}, {3, 20}}, 10, 3},
        {"last two on one frame", {{0, 0}, {1, 10}, {7, 10}}, 10, 7},
        {"first two on frame 0", {{1, 0}, {6, 0}, {6, 30}}, 0, 6},
    };
    for (const StepCase& c : steps) {
        SCOPED_TRACE(c.what);
        Envelope e = makeEnvelope(c.keys, 1);
        e.evaluate(c.t);
        EXPECT_FLOAT_EQ(e.value, c.expected) << "t " << c.t;
        for (double t = -5; t <= 40; t += 0.25) {
            e.evaluate(t);
            ASSERT_TRUE(std::isfinite(e.value)) << "t " << t;
        }
    }
}

TEST(MotionEvaluate, KeysOnOneFrameStepToTheLaterKey) {
    Motion m;
    m.reserveKeys(3);
    float a[motionChannelCount] = {1, 2, 3, 0, 0, 0, 1, 1, 1}, b[motionChannelCount] = {4, 5, 6, 90, 0, 0, 2, 2, 2};
    m.addKey(a, 0, 0, 0, 0, 0);
    m.addKey(a, 0, 0, 0, 0, 12);
    m.addKey(b, 0, 0, 0, 0, 12);
    m.setEndBehavior(1);
    m.evaluate(12);
    for (int c = 0; c < motionChannelCount; ++c) EXPECT_FLOAT_EQ(m.values[c], b[c]) << "channel " << c;
    m.evaluate(6);
    for (int c = 0; c < motionChannelCount; ++c) EXPECT_FLOAT_EQ(m.values[c], a[c]) << "channel " << c;
}

TEST(EnvelopeEvaluate, RepeatOfAVeryLateTimeEndsInsideTheCurve) {
    Envelope e = makeEnvelope(ramp, 2);
    e.evaluate(30.0 * 1e12 + 15.0);
    EXPECT_NEAR(e.value, 0.5, 1e-3);
    // An endless time has no place in the cycle; it lands on the last frame.
    e.evaluate(std::numeric_limits<double>::infinity());
    EXPECT_FLOAT_EQ(e.value, 1.0f);
}

TEST(EnvelopeKeys, FullCurveDropsFurtherKeys) {
    Envelope e;
    e.reserveKeys(2);
    e.addKey(1, 0, 0, 0, 0, 0);
    e.addKey(2, 0, 0, 0, 0, 10);
    e.addKey(3, 0, 0, 0, 0, 20);
    EXPECT_EQ(e.numkeys, 2);
    EXPECT_EQ(e.steps, 10);
    EXPECT_FLOAT_EQ(e.keys[1].value, 2);

    Envelope none;
    none.addKey(1, 0, 0, 0, 0, 5);
    EXPECT_EQ(none.numkeys, 0);
    EXPECT_EQ(none.steps, 0);
}

TEST(EnvelopeKeys, CopyIsDeepAndSelfCopyChangesNothing) {
    Envelope a = makeEnvelope(peak, 2);
    a.reserveKeys(5);
    for (const Key& k : peak) a.addKey(k.value, k.tens, k.cont, k.bias, k.linear, k.frame);
    a.value = 0.25f;

    Envelope b;
    b.makeConstant(9);
    b.copyFrom(a);
    EXPECT_EQ(b.numkeys, 3);
    EXPECT_EQ(b.num_allocated_frames, 5);
    EXPECT_EQ(b.steps, 30);
    EXPECT_EQ(b.end_behavior, 2);
    EXPECT_FLOAT_EQ(b.value, 0.25f);
    a.keys[1].value = 100;
    b.evaluate(10);
    EXPECT_FLOAT_EQ(b.value, 1.0f);

    b.copyFrom(b);
    EXPECT_EQ(b.numkeys, 3);
    EXPECT_FLOAT_EQ(b.keys[1].value, 1.0f);

    b.clear();
    EXPECT_EQ(b.numkeys, 0);
    EXPECT_EQ(b.num_allocated_frames, 0);
    EXPECT_EQ(b.steps, 0);
    EXPECT_EQ(b.end_behavior, 0);
    EXPECT_FLOAT_EQ(b.value, 0);
    EXPECT_TRUE(b.keys.empty());
}

TEST(HermiteBasis, WeightsAtTheEndsAndMiddle) {
    HermiteWeights w0 = hermiteBasis(0), w1 = hermiteBasis(1), wh = hermiteBasis(0.5);
    EXPECT_DOUBLE_EQ(w0.h1, 1);
    EXPECT_DOUBLE_EQ(w0.h2, 0);
    EXPECT_DOUBLE_EQ(w0.h3, 0);
    EXPECT_DOUBLE_EQ(w0.h4, 0);
    EXPECT_DOUBLE_EQ(w1.h1, 0);
    EXPECT_DOUBLE_EQ(w1.h2, 1);
    EXPECT_DOUBLE_EQ(w1.h3, 0);
    EXPECT_DOUBLE_EQ(w1.h4, 0);
    EXPECT_DOUBLE_EQ(wh.h3, 0.125);
    EXPECT_DOUBLE_EQ(wh.h4, -0.125);
}

// Each motion channel follows the same scheme as an envelope holding that channel's values.
TEST(MotionEvaluate, EveryChannelMatchesAnEnvelopeOfItsValues) {
    const int frames[] = {0, 10, 25, 40};
    const double tens[] = {0, 0.3, -0.2, 0};
    const double cont[] = {0, -0.4, 0.1, 0};
    const double bias[] = {0, 0.2, 0.5, 0};
    const int linear[] = {0, 0, 1, 0};
    Motion m;
    m.reserveKeys(4);
    Envelope channels[motionChannelCount];
    for (Envelope& e : channels) e.reserveKeys(4);
    for (int k = 0; k < 4; ++k) {
        float v[motionChannelCount];
        for (int c = 0; c < motionChannelCount; ++c) {
            v[c] = static_cast<float>((c + 1) * (k % 2 ? 1.5 : -0.5) + k);
            channels[c].addKey(v[c], tens[k], cont[k], bias[k], linear[k], frames[k]);
        }
        m.addKey(v, tens[k], cont[k], bias[k], linear[k], frames[k]);
    }
    m.setEndBehavior(2);
    for (Envelope& e : channels) e.setEndBehavior(2);
    for (double t : {-3.0, 0.0, 4.0, 10.0, 17.5, 25.0, 33.0, 40.0, 61.0}) {
        m.evaluate(t);
        for (int c = 0; c < motionChannelCount; ++c) {
            channels[c].evaluate(t);
            EXPECT_FLOAT_EQ(m.values[c], channels[c].value) << "channel " << c << " t " << t;
        }
    }
}

TEST(MotionEvaluate, OneKeyCopiesAllValuesAndNoKeysKeepThem) {
    Motion m;
    for (int c = 0; c < motionChannelCount; ++c) m.values[c] = -1;
    m.evaluate(5);
    for (float v : m.values) EXPECT_FLOAT_EQ(v, -1);

    const float key[motionChannelCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    m.reserveKeys(1);
    m.addKey(key, 0, 0, 0, 0, 12);
    m.evaluate(-50);
    for (int c = 0; c < motionChannelCount; ++c) EXPECT_FLOAT_EQ(m.values[c], key[c]);

    Motion copy;
    copy.copyFrom(m);
    EXPECT_EQ(copy.numkeys, 1);
    EXPECT_EQ(copy.steps, 12);
    EXPECT_FLOAT_EQ(copy.keys[0].values[8], 9);
    EXPECT_FLOAT_EQ(copy.values[4], 5);
}

class DebugLogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir_.path() / "logs");
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    std::vector<std::string> logLines() const {
        std::ifstream in(dir_.path() / "logs" / "debug.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(DebugLogFolder, DumpWritesHeaderAndOneLinePerKey) {
    Envelope e = makeEnvelope({{0.5f, 0}, {1.25f, 30, 0.5, -0.25, 0, 1}}, 2);
    e.dumpToLog();
    std::vector<std::string> expected = {
        "Envelope content dump:",
        "numkeys 2",
        "num_allocated_frames 2",
        "end_behavior 2",
        "steps 30",
        "value frame linear tens cont bias 0.500000 0 0 0.000000 0.000000 0.000000",
        "value frame linear tens cont bias 1.250000 30 1 0.500000 -0.250000 0.000000",
    };
    EXPECT_EQ(logLines(), expected);
}

}  // namespace
