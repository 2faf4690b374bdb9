#include "platform/gl/combiner_emulation.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_caps.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int maxGeneralCombiners = 8;
constexpr int emulatedTextureUnits = 4;
// Inputs TEXTURE0..31 are recorded; only the first four have a register in the program.
constexpr int recordedTextureUnits = 32;

// ---- The recorded combiner state ----

struct CombinerInput {
    GLenum input;
    GLenum mapping;
    GLenum usage;
};

struct CombinerPortion {
    CombinerInput variables[4];
    GLenum abOutput = GL_DISCARD_NV;
    GLenum cdOutput = GL_DISCARD_NV;
    GLenum sumOutput = GL_SPARE0_NV;
    GLenum scale = GL_NONE;
    GLenum bias = GL_NONE;
    GLboolean abDotProduct = GL_FALSE;
    GLboolean cdDotProduct = GL_FALSE;
    GLboolean muxSum = GL_FALSE;
};

struct CombinerStage {
    CombinerPortion rgb, alpha;
};

struct CombinerState {
    int generalCombiners = 1;
    GLboolean colorSumClamp = GL_TRUE;
    float constantColors[2][4] = {};
    CombinerStage stages[maxGeneralCombiners];
    CombinerInput finalInputs[7];
};

CombinerState initialState() {
    CombinerState s;
    for (CombinerStage& stage : s.stages) {
        stage.rgb.variables[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        stage.rgb.variables[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB};
        stage.rgb.variables[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        stage.rgb.variables[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        stage.alpha.variables[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        stage.alpha.variables[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA};
        stage.alpha.variables[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        stage.alpha.variables[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    }
    s.finalInputs[0] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    s.finalInputs[1] = {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[2] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[4] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[5] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[6] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    return s;
}

bool isTexture(GLenum r) { return r >= GL_TEXTURE0_ARB && r < GL_TEXTURE0_ARB + recordedTextureUnits; }
bool isWritable(GLenum r) {
    return r == GL_PRIMARY_COLOR_NV || r == GL_SECONDARY_COLOR_NV || r == GL_SPARE0_NV || r == GL_SPARE1_NV ||
           isTexture(r);
}
bool isRegister(GLenum r) {
    return r == GL_ZERO || r == GL_CONSTANT_COLOR0_NV || r == GL_CONSTANT_COLOR1_NV || r == GL_FOG || isWritable(r);
}
bool isMapping(GLenum m) {
    switch (m) {
    case GL_UNSIGNED_IDENTITY_NV:
    case GL_UNSIGNED_INVERT_NV:
    case GL_EXPAND_NORMAL_NV:
    case GL_EXPAND_NEGATE_NV:
    case GL_HALF_BIAS_NORMAL_NV:
    case GL_HALF_BIAS_NEGATE_NV:
    case GL_SIGNED_IDENTITY_NV:
    case GL_SIGNED_NEGATE_NV:
        return true;
    default:
        return false;
    }
}

// ---- Fragment-program entry points ----

struct FragmentProgramCalls {
    PFNGLGENPROGRAMSARBPROC genPrograms = nullptr;
    PFNGLDELETEPROGRAMSARBPROC deletePrograms = nullptr;
    PFNGLBINDPROGRAMARBPROC bindProgram = nullptr;
    PFNGLPROGRAMSTRINGARBPROC programString = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC programLocalParameter4fv = nullptr;
};

// What the program depends on besides the combiner state.
struct FixedFunctionState {
    GLenum targets[emulatedTextureUnits] = {};  // 0 when the unit has no target enabled
    GLenum fogMode = 0;                          // 0 when fog is off
};

struct CachedProgram {
    std::string text;  // the generated text: the key
    GLuint name = 0;   // 0 when the set-up failed
};

struct Emulation {
    CombinerState state = initialState();
    bool enabled = false;
    FragmentProgramCalls fp;
    std::vector<CachedProgram> cache;
    GLuint fallbackProgram = 0;
    bool fallbackTried = false;
    SDL_GLContext context = nullptr;  // the context the cached names belong to
    GLuint boundProgram = 0;
    std::string text;      // the last generated text; its capacity is reused
    std::string problem;   // why the last set-up cannot be expressed, empty when it can
    int compileCount = 0;
    int failureCount = 0;
    std::function<void(std::string&)> hook;
};

Emulation emulation;

// ---- Program generation ----

const char* registerName(GLenum r) {
    switch (r) {
    case GL_ZERO: return "zero";
    case GL_CONSTANT_COLOR0_NV: return "c0";
    case GL_CONSTANT_COLOR1_NV: return "c1";
    case GL_FOG: return "fogc";
    case GL_PRIMARY_COLOR_NV: return "rPri";
    case GL_SECONDARY_COLOR_NV: return "rSec";
    case GL_SPARE0_NV: return "rSp0";
    case GL_SPARE1_NV: return "rSp1";
    case GL_TEXTURE0_ARB: return "rT0";
    case GL_TEXTURE1_ARB: return "rT1";
    case GL_TEXTURE2_ARB: return "rT2";
    case GL_TEXTURE3_ARB: return "rT3";
    default: return nullptr;
    }
}

class ProgramWriter {
public:
    explicit ProgramWriter(std::string& out) : out_(out) { out_.clear(); }
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        out_ += buffer;
        out_ += '\n';
    }

private:
    std::string& out_;
};

// The range mapping of one portion ("xyz" or "w") of the variable temp `v`. Registers hold
// values in [-1, 1], so max(0, e) is the saturated value; a register known to be
// non-negative needs no max at all.
void writeMapping(ProgramWriter& w, const char* v, const char* mask, GLenum mapping, bool nonNegative) {
    const auto positivePart = [&] {
        if (!nonNegative) w.line("MAX %s.%s, %s, zero;", v, mask, v);
    };
    switch (mapping) {
    case GL_UNSIGNED_IDENTITY_NV: positivePart(); break;
    case GL_UNSIGNED_INVERT_NV:
        if (!nonNegative) w.line("MOV_SAT %s.%s, %s;", v, mask, v);
        w.line("SUB %s.%s, one, %s;", v, mask, v);
        break;
    case GL_EXPAND_NORMAL_NV:
        positivePart();
        w.line("MAD %s.%s, %s, two, -one;", v, mask, v);
        break;
    case GL_EXPAND_NEGATE_NV:
        positivePart();
        w.line("MAD %s.%s, -%s, two, one;", v, mask, v);
        break;
    case GL_HALF_BIAS_NORMAL_NV:
        positivePart();
        w.line("SUB %s.%s, %s, half;", v, mask, v);
        break;
    case GL_HALF_BIAS_NEGATE_NV:
        positivePart();
        w.line("SUB %s.%s, half, %s;", v, mask, v);
        break;
    case GL_SIGNED_NEGATE_NV: w.line("MOV %s.%s, -%s;", v, mask, v); break;
    default: break;  // GL_SIGNED_IDENTITY_NV
    }
}

float scaleValue(GLenum scale) {
    switch (scale) {
    case GL_SCALE_BY_TWO_NV: return 2.0f;
    case GL_SCALE_BY_FOUR_NV: return 4.0f;
    case GL_SCALE_BY_ONE_HALF_NV: return 0.5f;
    default: return 1.0f;
    }
}

// Notes the first texture register past the emulated units among `r`.
void checkRegister(GLenum r, std::string& problem) {
    if (isTexture(r) && !registerName(r) && problem.empty()) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "texture register %u has no emulated unit",
                      static_cast<unsigned>(r - GL_TEXTURE0_ARB));
        problem = buffer;
    }
}

// Which variables of a portion its outputs read: A and B for the AB output or the sum, C and
// D for the CD output or the sum.
void neededVariables(const CombinerPortion& p, bool needed[4]) {
    const bool sum = p.sumOutput != GL_DISCARD_NV;
    needed[0] = needed[1] = sum || p.abOutput != GL_DISCARD_NV;
    needed[2] = needed[3] = sum || p.cdOutput != GL_DISCARD_NV;
}

bool finalReads(const CombinerState& s, GLenum r) {
    for (int v : {0, 1, 2, 3, 6})
        if (s.finalInputs[v].input == r) return true;
    return false;
}

// Every register a needed input reads; a mux reads spare 0.
bool usesRegister(const CombinerState& s, GLenum r) {
    for (int k = 0; k < s.generalCombiners; ++k) {
        for (const CombinerPortion* p : {&s.stages[k].rgb, &s.stages[k].alpha}) {
            if (r == GL_SPARE0_NV && p->muxSum && p->sumOutput != GL_DISCARD_NV) return true;
            bool needed[4];
            neededVariables(*p, needed);
            for (int v = 0; v < 4; ++v)
                if (needed[v] && p->variables[v].input == r) return true;
        }
    }
    if (finalReads(s, r)) return true;
    if (finalReads(s, GL_E_TIMES_F_NV) && (s.finalInputs[4].input == r || s.finalInputs[5].input == r)) return true;
    return finalReads(s, GL_SPARE0_PLUS_SECONDARY_COLOR_NV) && (r == GL_SPARE0_NV || r == GL_SECONDARY_COLOR_NV);
}

// Registers indexed for the non-negative bookkeeping: primary, secondary, spare 0 and 1,
// texture 0..3; the read-only ones are always non-negative.
int writableIndex(GLenum r) {
    switch (r) {
    case GL_PRIMARY_COLOR_NV: return 0;
    case GL_SECONDARY_COLOR_NV: return 1;
    case GL_SPARE0_NV: return 2;
    case GL_SPARE1_NV: return 3;
    default: return isTexture(r) && registerName(r) ? 4 + static_cast<int>(r - GL_TEXTURE0_ARB) : -1;
    }
}

void generateProgram(const CombinerState& s, const FixedFunctionState& ff, std::string& out, std::string& problem) {
    problem.clear();
    ProgramWriter w(out);
    w.line("!!ARBfp1.0");
    w.line("PARAM zero = {0, 0, 0, 0};");
    w.line("PARAM one = {1, 1, 1, 1};");
    w.line("PARAM two = {2, 2, 2, 2};");
    w.line("PARAM half = {0.5, 0.5, 0.5, 0.5};");
    w.line("PARAM c0 = program.local[0];");
    w.line("PARAM c1 = program.local[1];");
    w.line("TEMP rPri, rSec, rSp0, rSp1, rT0, rT1, rT2, rT3, fogc;");
    w.line("TEMP vA, vB, vC, vD, gAB, gCD, gSum, hMux;");
    w.line("TEMP fA, fB, fC, fD, fE, fF, fG, fEF, fSP, fOut;");

    // The register set of the first stage: only what some needed input reads. Spare 0
    // starts with texture 0's alpha.
    const bool spare0 = usesRegister(s, GL_SPARE0_NV);
    if (usesRegister(s, GL_PRIMARY_COLOR_NV)) w.line("MOV rPri, fragment.color.primary;");
    if (usesRegister(s, GL_SECONDARY_COLOR_NV)) w.line("MOV rSec, fragment.color.secondary;");
    for (int u = 0; u < emulatedTextureUnits; ++u) {
        if (!usesRegister(s, GL_TEXTURE0_ARB + u) && !(u == 0 && spare0)) continue;
        const GLenum target = ff.targets[u];
        const char* targetName = target == GL_TEXTURE_CUBE_MAP_ARB ? "CUBE"
                                 : target == GL_TEXTURE_3D        ? "3D"
                                 : target == GL_TEXTURE_2D        ? "2D"
                                 : target == GL_TEXTURE_1D        ? "1D"
                                                                  : nullptr;
        if (!targetName)
            w.line("MOV rT%d, zero;", u);
        else if (target == GL_TEXTURE_CUBE_MAP_ARB)
            w.line("TEX rT%d, fragment.texcoord[%d], texture[%d], CUBE;", u, u, u);
        else
            w.line("TXP rT%d, fragment.texcoord[%d], texture[%d], %s;", u, u, u, targetName);
    }
    if (spare0) {
        w.line("MOV rSp0, zero;");
        if (ff.targets[0]) w.line("MOV rSp0.w, rT0.w;");
    }
    if (usesRegister(s, GL_SPARE1_NV)) w.line("MOV rSp1, zero;");
    if (usesRegister(s, GL_FOG)) {
        w.line("PARAM fogColor = state.fog.color;");
        w.line("PARAM fogParams = state.fog.params;");
        w.line("PARAM log2e = {1.4426950408, 1.4426950408, 1.4426950408, 1.4426950408};");
        w.line("MOV fogc, fogColor;");
        w.line("MOV fogc.w, one;");
        if (ff.fogMode == GL_LINEAR || ff.fogMode == GL_EXP || ff.fogMode == GL_EXP2)
            w.line("ATTRIB fogCoord = fragment.fogcoord;");
        switch (ff.fogMode) {
        case GL_LINEAR:
            w.line("SUB fogc.w, fogParams.z, fogCoord.x;");
            w.line("MUL_SAT fogc.w, fogc.w, fogParams.w;");
            break;
        case GL_EXP:
            w.line("MUL fogc.w, fogParams.x, fogCoord.x;");
            w.line("MUL fogc.w, fogc.w, -log2e;");
            w.line("EX2_SAT fogc.w, fogc.w;");
            break;
        case GL_EXP2:
            w.line("MUL fogc.w, fogParams.x, fogCoord.x;");
            w.line("MUL fogc.w, fogc.w, fogc.w;");
            w.line("MUL fogc.w, fogc.w, -log2e;");
            w.line("EX2_SAT fogc.w, fogc.w;");
            break;
        default: break;
        }
    }

    // Until a stage writes it, every register holds a value in [0, 1].
    bool written[8] = {};
    const auto nonNegative = [&](GLenum r) {
        const int i = writableIndex(r);
        return i < 0 || !written[i];
    };

    static const char* const variableTemps[4] = {"vA", "vB", "vC", "vD"};
    for (int k = 0; k < s.generalCombiners; ++k) {
        const CombinerStage& stage = s.stages[k];
        w.line("# general combiner %d", k);
        bool rgbNeeded[4], alphaNeeded[4];
        neededVariables(stage.rgb, rgbNeeded);
        neededVariables(stage.alpha, alphaNeeded);
        for (int v = 0; v < 4; ++v) {
            const CombinerInput& rgb = stage.rgb.variables[v];
            const CombinerInput& alpha = stage.alpha.variables[v];
            const char* t = variableTemps[v];
            const char* rgbName = registerName(rgb.input);
            const char* alphaName = registerName(alpha.input);
            if (rgbNeeded[v]) checkRegister(rgb.input, problem);
            if (alphaNeeded[v]) checkRegister(alpha.input, problem);
            const bool doRgb = rgbNeeded[v] && rgbName;
            const bool doAlpha = alphaNeeded[v] && alphaName;
            if (doRgb) w.line("MOV %s.xyz, %s%s;", t, rgbName, rgb.usage == GL_ALPHA ? ".w" : "");
            if (doAlpha) w.line("MOV %s.w, %s%s;", t, alphaName, alpha.usage == GL_BLUE ? ".z" : ".w");
            const bool rgbPositive = nonNegative(rgb.input), alphaPositive = nonNegative(alpha.input);
            if (doRgb && doAlpha && rgb.mapping == alpha.mapping && rgbPositive == alphaPositive) {
                writeMapping(w, t, "xyzw", rgb.mapping, rgbPositive);
            } else {
                if (doRgb) writeMapping(w, t, "xyz", rgb.mapping, rgbPositive);
                if (doAlpha) writeMapping(w, t, "w", alpha.mapping, alphaPositive);
            }
        }
        const GLenum rgbOutputs[3] = {stage.rgb.abOutput, stage.rgb.cdOutput, stage.rgb.sumOutput};
        const GLenum alphaOutputs[3] = {stage.alpha.abOutput, stage.alpha.cdOutput, stage.alpha.sumOutput};
        const bool anyAb = rgbNeeded[0] || alphaNeeded[0];
        const bool anyCd = rgbNeeded[2] || alphaNeeded[2];
        if (anyAb) {
            w.line("MUL gAB, vA, vB;");
            if (stage.rgb.abDotProduct && rgbNeeded[0]) w.line("DP3 gAB.xyz, vA, vB;");
        }
        if (anyCd) {
            w.line("MUL gCD, vC, vD;");
            if (stage.rgb.cdDotProduct && rgbNeeded[2]) w.line("DP3 gCD.xyz, vC, vD;");
        }
        const bool rgbSum = stage.rgb.sumOutput != GL_DISCARD_NV;
        const bool alphaSum = stage.alpha.sumOutput != GL_DISCARD_NV;
        // The mux reads spare 0 alpha of this stage's input registers.
        if ((rgbSum && stage.rgb.muxSum) || (alphaSum && stage.alpha.muxSum)) w.line("SUB hMux, rSp0.w, half;");
        const auto sumOrMux = [&](const char* mask, bool mux) {
            if (mux)
                w.line("CMP gSum.%s, hMux, gAB, gCD;", mask);
            else
                w.line("ADD gSum.%s, gAB, gCD;", mask);
        };
        if (rgbSum && alphaSum && stage.rgb.muxSum == stage.alpha.muxSum) {
            sumOrMux("xyzw", stage.rgb.muxSum);
        } else {
            if (rgbSum) sumOrMux("xyz", stage.rgb.muxSum);
            if (alphaSum) sumOrMux("w", stage.alpha.muxSum);
        }
        const float scaleRgb = scaleValue(stage.rgb.scale), scaleAlpha = scaleValue(stage.alpha.scale);
        const float biasRgb = stage.rgb.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
        const float biasAlpha = stage.alpha.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
        static const char* const results[3] = {"gAB", "gCD", "gSum"};
        const bool dots[3] = {stage.rgb.abDotProduct != 0, stage.rgb.cdDotProduct != 0, false};
        for (int o = 0; o < 3; ++o) {
            if (rgbOutputs[o] == GL_DISCARD_NV && alphaOutputs[o] == GL_DISCARD_NV) continue;
            const char* g = results[o];
            if (biasRgb != 0.0f || biasAlpha != 0.0f)
                w.line("ADD %s, %s, {%g, %g, %g, %g};", g, g, biasRgb, biasRgb, biasRgb, biasAlpha);
            if (scaleRgb != 1.0f || scaleAlpha != 1.0f)
                w.line("MUL %s, %s, {%g, %g, %g, %g};", g, g, scaleRgb, scaleRgb, scaleRgb, scaleAlpha);
            // A plain product of two mapped values, at most unit scale and no bias, stays in
            // [-1, 1]; sums, dot products and larger scales are clamped.
            const bool inRange = o < 2 && !dots[o] && scaleRgb <= 1.0f && scaleAlpha <= 1.0f && biasRgb == 0.0f &&
                                 biasAlpha == 0.0f;
            if (!inRange) {
                w.line("MAX %s, %s, -one;", g, g);
                w.line("MIN %s, %s, one;", g, g);
            }
        }
        // Both portions read the stage's input registers, so the writes come last.
        for (int o = 0; o < 3; ++o) {
            checkRegister(rgbOutputs[o], problem);
            checkRegister(alphaOutputs[o], problem);
            const char* rgbTo = registerName(rgbOutputs[o]);
            const char* alphaTo = registerName(alphaOutputs[o]);
            for (GLenum r : {rgbOutputs[o], alphaOutputs[o]})
                if (writableIndex(r) >= 0) written[writableIndex(r)] = true;
            if (rgbTo && rgbOutputs[o] == alphaOutputs[o]) {
                w.line("MOV %s, %s;", rgbTo, results[o]);
                continue;
            }
            if (rgbTo) w.line("MOV %s.xyz, %s;", rgbTo, results[o]);
            if (alphaTo) w.line("MOV %s.w, %s;", alphaTo, results[o]);
        }
    }

    w.line("# final combiner");
    static const char* const finalTemps[7] = {"fA", "fB", "fC", "fD", "fE", "fF", "fG"};
    const auto finalVariable = [&](int v) {
        const CombinerInput& in = s.finalInputs[v];
        checkRegister(in.input, problem);
        const char* from = in.input == GL_E_TIMES_F_NV                     ? "fEF"
                           : in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV ? "fSP"
                                                                           : registerName(in.input);
        if (!from) return;
        const char* t = finalTemps[v];
        if (v == 6)
            w.line("MOV %s.w, %s%s;", t, from, in.usage == GL_BLUE ? ".z" : ".w");
        else
            w.line("MOV %s.xyz, %s%s;", t, from, in.usage == GL_ALPHA ? ".w" : "");
        const char* mask = v == 6 ? "w" : "xyz";
        // E·F and spare 0 plus secondary are built from non-negative values.
        const bool positive = in.input == GL_E_TIMES_F_NV || in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV ||
                              nonNegative(in.input);
        if (in.mapping == GL_UNSIGNED_INVERT_NV) {
            if (!positive) w.line("MOV_SAT %s.%s, %s;", t, mask, t);
            else if (in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV) w.line("MIN %s.%s, %s, one;", t, mask, t);
            w.line("SUB %s.%s, one, %s;", t, mask, t);
        } else if (!positive) {
            w.line("MAX %s.%s, %s, zero;", t, mask, t);
        }
    };
    if (finalReads(s, GL_E_TIMES_F_NV)) {
        finalVariable(4);
        finalVariable(5);
        w.line("MUL fEF.xyz, fE, fF;");
        w.line("MOV fEF.w, zero;");
    }
    if (finalReads(s, GL_SPARE0_PLUS_SECONDARY_COLOR_NV)) {
        w.line("MAX fSP, rSp0, zero;");
        w.line("MAX fOut, rSec, zero;");
        w.line("ADD fSP.xyz, fSP, fOut;");
        if (s.colorSumClamp) w.line("MOV_SAT fSP.xyz, fSP;");
        w.line("MOV fSP.w, zero;");
    }
    for (int v : {0, 1, 2, 3, 6}) finalVariable(v);
    w.line("LRP fOut.xyz, fA, fB, fC;");
    w.line("ADD_SAT fOut.xyz, fOut, fD;");
    w.line("MOV fOut.w, fG;");
    w.line("MOV result.color, fOut;");
    w.line("END");
    if (!problem.empty()) {
        // Part of the key, so each set-up that cannot be expressed is reported once.
        out += "# cannot express: ";
        out += problem;
        out += '\n';
    }
}

// ---- Binding ----

GLenum enabledTarget() {
    if (glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB)) return GL_TEXTURE_CUBE_MAP_ARB;
    if (glIsEnabled(GL_TEXTURE_3D)) return GL_TEXTURE_3D;
    if (glIsEnabled(GL_TEXTURE_2D)) return GL_TEXTURE_2D;
    if (glIsEnabled(GL_TEXTURE_1D)) return GL_TEXTURE_1D;
    return 0;
}

FixedFunctionState queryFixedFunction() {
    FixedFunctionState ff;
    const int units = std::min(emulatedTextureUnits, glCaps.glActiveTextureARB ? glCaps.maxTextureUnits : 1);
    GLint active = GL_TEXTURE0_ARB;
    if (glCaps.glActiveTextureARB) glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    for (int u = 0; u < units; ++u) {
        if (glCaps.glActiveTextureARB) glCaps.glActiveTextureARB(GL_TEXTURE0_ARB + u);
        ff.targets[u] = enabledTarget();
    }
    if (glCaps.glActiveTextureARB) glCaps.glActiveTextureARB(static_cast<GLenum>(active));
    if (glIsEnabled(GL_FOG)) {
        GLint mode = GL_EXP;
        glGetIntegerv(GL_FOG_MODE, &mode);
        ff.fogMode = static_cast<GLenum>(mode);
    }
    return ff;
}

// Programs belong to the context that compiled them; a new context starts an empty cache.
void followContext() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (current == emulation.context) return;
    emulation.context = current;
    emulation.cache.clear();
    emulation.fallbackProgram = 0;
    emulation.fallbackTried = false;
    emulation.boundProgram = 0;
}

GLuint compile(const std::string& text, std::string& error) {
    const FragmentProgramCalls& fp = emulation.fp;
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint name = 0;
    fp.genPrograms(1, &name);
    fp.bindProgram(GL_FRAGMENT_PROGRAM_ARB, name);
    fp.programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLenum glError = glGetError();
    if (position == -1 && glError == GL_NO_ERROR) return name;
    const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "at position %d: %s", static_cast<int>(position),
                  message ? reinterpret_cast<const char*>(message) : "(no message)");
    error = buffer;
    fp.deletePrograms(1, &name);
    return 0;
}

GLuint fallbackProgram() {
    if (!emulation.fallbackTried) {
        emulation.fallbackTried = true;
        static const std::string text =
            "!!ARBfp1.0\n"
            "PARAM zero = {0, 0, 0, 0};\n"
            "MOV result.color.xyz, fragment.color.primary;\n"
            "MOV result.color.w, zero;\n"
            "END\n";
        std::string error;
        emulation.fallbackProgram = compile(text, error);
        if (!emulation.fallbackProgram)
            logDebug("register combiners: the fallback fragment program was rejected %s\n", error.c_str());
    }
    return emulation.fallbackProgram;
}

GLuint programFor(const std::string& text) {
    for (const CachedProgram& p : emulation.cache)
        if (p.text == text) return p.name;
    CachedProgram entry;
    entry.text = text;
    std::string error;
    if (!emulation.problem.empty()) {
        error = emulation.problem;
    } else {
        std::string sent = text;
        if (emulation.hook) emulation.hook(sent);
        ++emulation.compileCount;
        entry.name = compile(sent, error);
    }
    if (!entry.name) {
        ++emulation.failureCount;
        logDebug("register combiners: the set-up cannot run as a fragment program (%s); it draws the lit colour\n%s",
                 error.c_str(), text.c_str());
    }
    emulation.cache.push_back(std::move(entry));
    return emulation.cache.back().name;
}

void bindProgram() {
    if (!emulation.enabled) return;
    followContext();
    generateProgram(emulation.state, queryFixedFunction(), emulation.text, emulation.problem);
    GLuint name = programFor(emulation.text);
    const bool generated = name != 0;
    if (!name) name = fallbackProgram();
    if (!name) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        emulation.boundProgram = 0;
        return;
    }
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    emulation.fp.bindProgram(GL_FRAGMENT_PROGRAM_ARB, name);
    emulation.boundProgram = generated ? name : 0;
    if (generated) {
        emulation.fp.programLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, 0, emulation.state.constantColors[0]);
        emulation.fp.programLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, 1, emulation.state.constantColors[1]);
    }
}

// Set-up calls while the combiners are on take effect at once.
void stateChanged() {
    if (emulation.enabled) bindProgram();
}

// ---- The emulated entry points ----

int stageIndex(GLenum stage) {
    const int k = static_cast<int>(stage) - GL_COMBINER0_NV;
    return k >= 0 && k < maxGeneralCombiners ? k : -1;
}
int variableIndex(GLenum variable, int count) {
    const int v = static_cast<int>(variable) - GL_VARIABLE_A_NV;
    return v >= 0 && v < count ? v : -1;
}
CombinerPortion* portionOf(GLenum stage, GLenum portion) {
    const int k = stageIndex(stage);
    if (k < 0 || (portion != GL_RGB && portion != GL_ALPHA)) return nullptr;
    return portion == GL_RGB ? &emulation.state.stages[k].rgb : &emulation.state.stages[k].alpha;
}

void setConstantColor(GLenum name, const float* rgba) {
    const int c = name == GL_CONSTANT_COLOR0_NV ? 0 : name == GL_CONSTANT_COLOR1_NV ? 1 : -1;
    if (c < 0) return;
    for (int i = 0; i < 4; ++i) emulation.state.constantColors[c][i] = std::clamp(rgba[i], 0.0f, 1.0f);
    if (emulation.enabled && emulation.boundProgram)
        emulation.fp.programLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(c),
                                              emulation.state.constantColors[c]);
}

void setScalarParameter(GLenum name, float value) {
    if (name == GL_NUM_GENERAL_COMBINERS_NV) {
        const int count = static_cast<int>(value);
        if (count < 1 || count > maxGeneralCombiners) return;
        emulation.state.generalCombiners = count;
    } else if (name == GL_COLOR_SUM_CLAMP_NV) {
        emulation.state.colorSumClamp = value != 0.0f ? GL_TRUE : GL_FALSE;
    } else {
        return;
    }
    stateChanged();
}

void APIENTRY combinerParameterfv(GLenum name, const GLfloat* params) {
    if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV)
        setConstantColor(name, params);
    else
        setScalarParameter(name, params[0]);
}
void APIENTRY combinerParameteriv(GLenum name, const GLint* params) {
    if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV) {
        float rgba[4];
        for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>(params[i]) / 2147483647.0f;
        setConstantColor(name, rgba);
    } else {
        setScalarParameter(name, static_cast<float>(params[0]));
    }
}
void APIENTRY combinerParameterf(GLenum name, GLfloat param) { setScalarParameter(name, param); }
void APIENTRY combinerParameteri(GLenum name, GLint param) { setScalarParameter(name, static_cast<float>(param)); }

void APIENTRY combinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping,
                            GLenum usage) {
    CombinerPortion* p = portionOf(stage, portion);
    const int v = variableIndex(variable, 4);
    if (!p || v < 0 || !isRegister(input) || !isMapping(mapping)) return;
    if (portion == GL_RGB && usage != GL_RGB && usage != GL_ALPHA) return;
    if (portion == GL_ALPHA && usage != GL_ALPHA && usage != GL_BLUE) return;
    if (input == GL_FOG && usage != GL_RGB) return;  // fog alpha exists only in the final combiner
    p->variables[v] = {input, mapping, usage};
    stateChanged();
}

void APIENTRY combinerOutput(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput, GLenum sumOutput,
                             GLenum scale, GLenum bias, GLboolean abDotProduct, GLboolean cdDotProduct,
                             GLboolean muxSum) {
    CombinerPortion* p = portionOf(stage, portion);
    if (!p) return;
    for (GLenum out : {abOutput, cdOutput, sumOutput})
        if (out != GL_DISCARD_NV && !isWritable(out)) return;
    if ((abOutput != GL_DISCARD_NV && (abOutput == cdOutput || abOutput == sumOutput)) ||
        (cdOutput != GL_DISCARD_NV && cdOutput == sumOutput))
        return;
    if (scale != GL_NONE && scale != GL_SCALE_BY_TWO_NV && scale != GL_SCALE_BY_FOUR_NV &&
        scale != GL_SCALE_BY_ONE_HALF_NV)
        return;
    if (bias != GL_NONE && bias != GL_BIAS_BY_NEGATIVE_ONE_HALF_NV) return;
    if (bias != GL_NONE && (scale == GL_SCALE_BY_ONE_HALF_NV || scale == GL_SCALE_BY_FOUR_NV)) return;
    if (portion == GL_ALPHA && (abDotProduct || cdDotProduct)) return;
    p->abOutput = abOutput;
    p->cdOutput = cdOutput;
    p->sumOutput = sumOutput;
    p->scale = scale;
    p->bias = bias;
    p->abDotProduct = abDotProduct ? GL_TRUE : GL_FALSE;
    p->cdDotProduct = cdDotProduct ? GL_TRUE : GL_FALSE;
    p->muxSum = muxSum ? GL_TRUE : GL_FALSE;
    stateChanged();
}

void APIENTRY finalCombinerInput(GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
    const int v = variableIndex(variable, 7);
    if (v < 0) return;
    const bool pseudo = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    if (!pseudo && !isRegister(input)) return;
    if (mapping != GL_UNSIGNED_IDENTITY_NV && mapping != GL_UNSIGNED_INVERT_NV) return;
    if (pseudo && (v >= 4 || usage != GL_RGB)) return;
    if (input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV && v == 0) return;
    if (v == 6 ? usage != GL_ALPHA && usage != GL_BLUE : usage != GL_RGB && usage != GL_ALPHA) return;
    emulation.state.finalInputs[v] = {input, mapping, usage};
    stateChanged();
}

bool inputParameter(const CombinerInput& in, GLenum name, GLint& value) {
    switch (name) {
    case GL_COMBINER_INPUT_NV: value = static_cast<GLint>(in.input); return true;
    case GL_COMBINER_MAPPING_NV: value = static_cast<GLint>(in.mapping); return true;
    case GL_COMBINER_COMPONENT_USAGE_NV: value = static_cast<GLint>(in.usage); return true;
    default: return false;
    }
}

void APIENTRY getCombinerInputParameteriv(GLenum stage, GLenum portion, GLenum variable, GLenum name,
                                          GLint* params) {
    const CombinerPortion* p = portionOf(stage, portion);
    const int v = variableIndex(variable, 4);
    GLint value = 0;
    if (p && v >= 0 && inputParameter(p->variables[v], name, value)) params[0] = value;
}
void APIENTRY getCombinerInputParameterfv(GLenum stage, GLenum portion, GLenum variable, GLenum name,
                                          GLfloat* params) {
    GLint value = 0;
    getCombinerInputParameteriv(stage, portion, variable, name, &value);
    params[0] = static_cast<GLfloat>(value);
}

void APIENTRY getCombinerOutputParameteriv(GLenum stage, GLenum portion, GLenum name, GLint* params) {
    const CombinerPortion* p = portionOf(stage, portion);
    if (!p) return;
    switch (name) {
    case GL_COMBINER_AB_DOT_PRODUCT_NV: params[0] = p->abDotProduct; break;
    case GL_COMBINER_CD_DOT_PRODUCT_NV: params[0] = p->cdDotProduct; break;
    case GL_COMBINER_MUX_SUM_NV: params[0] = p->muxSum; break;
    case GL_COMBINER_SCALE_NV: params[0] = static_cast<GLint>(p->scale); break;
    case GL_COMBINER_BIAS_NV: params[0] = static_cast<GLint>(p->bias); break;
    case GL_COMBINER_AB_OUTPUT_NV: params[0] = static_cast<GLint>(p->abOutput); break;
    case GL_COMBINER_CD_OUTPUT_NV: params[0] = static_cast<GLint>(p->cdOutput); break;
    case GL_COMBINER_SUM_OUTPUT_NV: params[0] = static_cast<GLint>(p->sumOutput); break;
    default: break;
    }
}
void APIENTRY getCombinerOutputParameterfv(GLenum stage, GLenum portion, GLenum name, GLfloat* params) {
    GLint value = 0;
    getCombinerOutputParameteriv(stage, portion, name, &value);
    params[0] = static_cast<GLfloat>(value);
}

void APIENTRY getFinalCombinerInputParameteriv(GLenum variable, GLenum name, GLint* params) {
    const int v = variableIndex(variable, 7);
    GLint value = 0;
    if (v >= 0 && inputParameter(emulation.state.finalInputs[v], name, value)) params[0] = value;
}
void APIENTRY getFinalCombinerInputParameterfv(GLenum variable, GLenum name, GLfloat* params) {
    GLint value = 0;
    getFinalCombinerInputParameteriv(variable, name, &value);
    params[0] = static_cast<GLfloat>(value);
}

template <typename Proc>
bool fetch(void* (*getProcAddress)(const char*), const char* name, Proc& proc) {
    proc = reinterpret_cast<Proc>(getProcAddress(name));
    return proc != nullptr;
}

}  // namespace

bool installCombinerEmulation(GlCaps& caps, void* (*getProcAddress)(const char* name)) {
    FragmentProgramCalls fp;
    const bool complete = fetch(getProcAddress, "glGenProgramsARB", fp.genPrograms) &&
                          fetch(getProcAddress, "glDeleteProgramsARB", fp.deletePrograms) &&
                          fetch(getProcAddress, "glBindProgramARB", fp.bindProgram) &&
                          fetch(getProcAddress, "glProgramStringARB", fp.programString) &&
                          fetch(getProcAddress, "glProgramLocalParameter4fvARB", fp.programLocalParameter4fv);
    if (!complete) return false;
    auto hook = std::move(emulation.hook);
    emulation = Emulation{};
    emulation.hook = std::move(hook);
    emulation.fp = fp;
    emulation.context = SDL_GL_GetCurrentContext();

    caps.NV_register_combiners = 1;
    caps.registerCombinersEmulated = 1;
    caps.glCombinerParameterfvNV = &combinerParameterfv;
    caps.glCombinerParameterivNV = &combinerParameteriv;
    caps.glCombinerParameterfNV = &combinerParameterf;
    caps.glCombinerParameteriNV = &combinerParameteri;
    caps.glCombinerInputNV = &combinerInput;
    caps.glCombinerOutputNV = &combinerOutput;
    caps.glFinalCombinerInputNV = &finalCombinerInput;
    caps.glGetCombinerInputParameterfvNV = &getCombinerInputParameterfv;
    caps.glGetCombinerInputParameterivNV = &getCombinerInputParameteriv;
    caps.glGetCombinerOutputParameterfvNV = &getCombinerOutputParameterfv;
    caps.glGetCombinerOutputParameterivNV = &getCombinerOutputParameteriv;
    caps.glGetFinalCombinerInputParameterfvNV = &getFinalCombinerInputParameterfv;
    caps.glGetFinalCombinerInputParameterivNV = &getFinalCombinerInputParameteriv;
    return true;
}

bool combinerEmulationSetCap(GLenum cap, bool on) {
    if (cap != GL_REGISTER_COMBINERS_NV || !glCaps.registerCombinersEmulated) return false;
    if (on) {
        emulation.enabled = true;
        bindProgram();
    } else if (emulation.enabled) {
        emulation.enabled = false;
        emulation.boundProgram = 0;
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    return true;
}

void combinerEmulationCapChanged(GLenum cap) {
    if (!emulation.enabled || !glCaps.registerCombinersEmulated) return;
    if (cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D || cap == GL_TEXTURE_CUBE_MAP_ARB ||
        cap == GL_FOG)
        bindProgram();
}

void releaseCombinerEmulation() {
    if (!emulation.fp.deletePrograms || SDL_GL_GetCurrentContext() != emulation.context) {
        emulation.cache.clear();
        emulation.fallbackProgram = 0;
        return;
    }
    if (emulation.enabled) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    emulation.enabled = false;
    for (const CachedProgram& p : emulation.cache)
        if (p.name) emulation.fp.deletePrograms(1, &p.name);
    if (emulation.fallbackProgram) emulation.fp.deletePrograms(1, &emulation.fallbackProgram);
    emulation.cache.clear();
    emulation.fallbackProgram = 0;
    emulation.fallbackTried = false;
    emulation.boundProgram = 0;
}

int combinerEmulationCompileCount() { return emulation.compileCount; }
int combinerEmulationFailureCount() { return emulation.failureCount; }
const std::string& combinerEmulationProgramText() { return emulation.text; }
void setCombinerProgramHook(std::function<void(std::string& text)> hook) { emulation.hook = std::move(hook); }
