#pragma once
// Keyed curves in LightWave 5's text forms: stand-alone envelope (.env) and motion (.mot)
// files, and the envelope and motion blocks that stand inside scene files.

#include <array>
#include <string>
#include <vector>

struct CurveShape {
    double tension = 0, continuity = 0, bias = 0;
    bool linear = false;   // the segment ending at this key is a straight line
};

struct LwEnvelopeKey {
    float value = 0;
    int frame = 0;
    CurveShape shape;
};

struct EnvelopeCurve {
    std::vector<LwEnvelopeKey> keys;
    int endBehavior = 1;   // 0 reset, 1 hold, 2 repeat
};

// Channels in LightWave order: position x, y, z; heading, pitch, bank (degrees); scale x, y, z.
using MotionValues = std::array<float, 9>;

struct LwMotionKey {
    MotionValues values{0, 0, 0, 0, 0, 0, 1, 1, 1};
    int frame = 0;
    CurveShape shape;
};

struct MotionCurve {
    std::vector<LwMotionKey> keys;
    int endBehavior = 1;
};

// Builders for the common cases.
LwMotionKey motionKey(int frame, float x, float y, float z, float heading = 0, float pitch = 0, float bank = 0,
                    float scale = 1, CurveShape shape = {});
MotionCurve stillMotion(float x, float y, float z, float heading = 0, float pitch = 0, float bank = 0,
                        float scale = 1);
EnvelopeCurve constantEnvelope(float value);

// Numbers are printed the way LightWave does: plain decimals, no exponent.
std::string formatNumber(double v);

// The files. The envelope file ends with an end-behaviour line the player reads past.
std::string envelopeFileText(const EnvelopeCurve& curve);
std::string motionFileText(const MotionCurve& curve);
// The blocks, starting right after "(envelope)" or after the motion keyword; each ends
// with its end-behaviour line.
std::string envelopeBlockText(const EnvelopeCurve& curve, const std::string& indent);
std::string motionBlockText(const MotionCurve& curve, const std::string& indent);
