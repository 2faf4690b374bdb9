/*
 * Turns keyed curves into LightWave text. The file and block functions write their own header
 * lines and share the helpers that print the keys, two lines to a key: values first, then frame
 * and shape. Those helpers also check the frame order, so a badly ordered curve throws and yields
 * no text. Every float goes through formatNumber, which keeps one spelling for each printed value.
 */
#include "tools/content/curve_text.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

LwMotionKey motionKey(int frame, float x, float y, float z, float heading, float pitch, float bank, float scale,
                    CurveShape shape) {
    LwMotionKey key;
    // The single scale fills all three scale channels, so keys built here scale evenly.
    key.values = {x, y, z, heading, pitch, bank, scale, scale, scale};
    key.frame = frame;
    key.shape = shape;
    return key;
}

// One key at frame 0 is enough, because the default end behaviour holds its value from there on.
MotionCurve stillMotion(float x, float y, float z, float heading, float pitch, float bank, float scale) {
    MotionCurve curve;
    curve.keys.push_back(motionKey(0, x, y, z, heading, pitch, bank, scale));
    return curve;
}

EnvelopeCurve constantEnvelope(float value) {
    EnvelopeCurve curve;
    curve.keys.push_back({value, 0, {}});
    return curve;
}

// Prints six decimals and strips what is not needed: 1.5 goes from "1.500000" to "1.5", and 10
// from "10.000000" to "10." and then "10". The point stops the stripping, so zeros of the whole
// part survive. NaN and infinity throw.
std::string formatNumber(double v) {
    if (!std::isfinite(v)) throw std::domain_error("curve values must be finite");
    if (v == 0) return "0";
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0000001 rounds to "-0.000000" and is stripped to "-0".
    if (s == "-0") s = "0";
    return s;
}

namespace {

// Equal frames are refused as well as falling ones. Curves with no key or one key pass.
void checkFrames(const std::vector<int>& frames) {
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i] <= frames[i - 1]) throw std::logic_error("curve keys must have rising frames");
}

// A key at frame 60 with tension 0.4 and a curved segment gives "60 0 0.4 0 0".
std::string shapeText(int frame, const CurveShape& s) {
    return std::to_string(frame) + " " + (s.linear ? "1" : "0") + " " + formatNumber(s.tension) + " " +
           formatNumber(s.continuity) + " " + formatNumber(s.bias);
}

std::string envelopeKeys(const EnvelopeCurve& curve, const std::string& indent) {
    std::vector<int> frames;
    std::string text;
    for (const LwEnvelopeKey& k : curve.keys) {
        frames.push_back(k.frame);
        text += indent + formatNumber(k.value) + "\n";
        text += indent + shapeText(k.frame, k.shape) + "\n";
    }
    checkFrames(frames);
    return text;
}

std::string motionKeys(const MotionCurve& curve, const std::string& indent) {
    std::vector<int> frames;
    std::string text;
    for (const LwMotionKey& k : curve.keys) {
        frames.push_back(k.frame);
        text += indent;
        for (std::size_t i = 0; i < k.values.size(); ++i) text += (i ? " " : "") + formatNumber(k.values[i]);
        text += "\n" + indent + shapeText(k.frame, k.shape) + "\n";
    }
    checkFrames(frames);
    return text;
}

}  // namespace

std::string envelopeFileText(const EnvelopeCurve& curve) {
    return "LWEN\n1\n1\n" + std::to_string(curve.keys.size()) + "\n" + envelopeKeys(curve, "") +
           "EndBehavior " + std::to_string(curve.endBehavior) + "\n";
}

// The 9 is the number of values on each key's first line and must match the size of MotionValues.
std::string motionFileText(const MotionCurve& curve) {
    return "LWMO\n1\n9\n" + std::to_string(curve.keys.size()) + "\n" + motionKeys(curve, "") +
           "EndBehavior " + std::to_string(curve.endBehavior) + "\n";
}

// Same as the file form without its first two lines. The indent goes before the counts and key
// lines, but the EndBehavior line starts at the margin.
std::string envelopeBlockText(const EnvelopeCurve& curve, const std::string& indent) {
    return indent + "1\n" + indent + std::to_string(curve.keys.size()) + "\n" + envelopeKeys(curve, indent) +
           "EndBehavior " + std::to_string(curve.endBehavior) + "\n";
}

std::string motionBlockText(const MotionCurve& curve, const std::string& indent) {
    return indent + "9\n" + indent + std::to_string(curve.keys.size()) + "\n" + motionKeys(curve, indent) +
           "EndBehavior " + std::to_string(curve.endBehavior) + "\n";
}
