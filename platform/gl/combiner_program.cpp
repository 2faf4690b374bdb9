/*
 * Turns a recorded register-combiner set-up into the text of an ARB fragment program. Text is
 * emitted front to back: declarations, the registers the first stage starts from, fog when
 * something reads it, the general combiners in order, then the final combiner. Inputs are copied
 * into variable temps and mapped there, combined into result temps, scaled, clamped and moved back
 * to registers. The passes share a record of registers already written, which decides whether a
 * mapping must remove negative values, so stages have to be generated in execution order.
 */
#include "platform/gl/combiner_program.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Null means the program has no variable for r. That covers GL_DISCARD_NV, texture registers past
// unit 3 and the two computed final-combiner inputs, so callers test the pointer before printing
// it.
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
        // vsnprintf cuts the text at 255 characters, so a longer instruction would lose its tail
        // without notice.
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
    // Runs before the arithmetic because these mappings are defined on max(0, e): with e = -0.5,
    // expand normal must give -1, not -2.
    const auto positivePart = [&] {
        if (!nonNegative) w.line("MAX %s.%s, %s, zero;", v, mask, v);
    };
    switch (mapping) {
    case GL_UNSIGNED_IDENTITY_NV: positivePart(); break;
    case GL_UNSIGNED_INVERT_NV:
        // Saturating first keeps the inverse in [0, 1]: e = -0.5 gives 1, where a bare subtraction
        // would give 1.5.
        if (!nonNegative) w.line("MOV_SAT %s.%s, %s;", v, mask, v);
        w.line("SUB %s.%s, one, %s;", v, mask, v);
        break;
    // Expand takes [0, 1] to [-1, 1] as 2e - 1, so 0.25 becomes -0.5; the negated form below gives
    // 1 - 2e, here 0.5.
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
    if (isTextureRegister(r) && !registerName(r) && problem.empty()) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "texture register %u has no emulated unit",
                      static_cast<unsigned>(r - GL_TEXTURE0_ARB));
        problem = buffer;
    }
}

// Which variables of a portion its outputs read: A and B for the AB output or the sum, C and
// D for the CD output or the sum.
void neededVariables(const CombinerPortion& p, bool needed[4]) {
    // A mux counts as a sum here: which product it picks is known only when the program runs, so
    // both products must be computed.
    const bool sum = p.sumOutput != GL_DISCARD_NV;
    needed[0] = needed[1] = sum || p.abOutput != GL_DISCARD_NV;
    needed[2] = needed[3] = sum || p.cdOutput != GL_DISCARD_NV;
}

// Variables 4 and 5, E and F, are left out because they reach the result only through their
// product; usesRegister adds them when another variable reads E times F.
bool finalReads(const CombinerState& s, GLenum r) {
    for (int v : {0, 1, 2, 3, 6})
        if (s.finalInputs[v].input == r) return true;
    return false;
}

// Every register a needed input reads; a mux reads spare 0.
bool usesRegister(const CombinerState& s, GLenum r) {
    // generalCombiners must not exceed maxGeneralCombiners, the length of stages. Writes by
    // earlier stages are not considered, so a register may be initialised although its starting
    // value goes unused.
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
    // The registerName test keeps units 4 to 31 at -1; without it unit 4 would give index 8, past
    // the end of written_. Unit 3 gives 7, the last slot.
    default: return isTextureRegister(r) && registerName(r) ? 4 + static_cast<int>(r - GL_TEXTURE0_ARB) : -1;
    }
}


class CombinerProgramWriter {
public:
    CombinerProgramWriter(const CombinerState& s, const FixedFunctionState& ff, std::string& out,
                          std::string& problem)
        : w_(out), s_(s), ff_(ff), out_(out), problem_(problem) {
        problem_.clear();
    }

    void write() {
        declarations();
        firstStageRegisters();
        if (usesRegister(s_, GL_FOG)) fog();
        for (int k = 0; k < s_.generalCombiners; ++k) generalCombiner(k);
        finalCombiner();
        if (!problem_.empty()) {
            // Part of the key, so each set-up that cannot be expressed is reported once.
            out_ += "# cannot express: ";
            out_ += problem_;
            out_ += '\n';
        }
    }

private:
    void declarations() {
        w_.line("!!ARBfp1.0");
        w_.line("PARAM zero = {0, 0, 0, 0};");
        w_.line("PARAM one = {1, 1, 1, 1};");
        w_.line("PARAM two = {2, 2, 2, 2};");
        w_.line("PARAM half = {0.5, 0.5, 0.5, 0.5};");
        w_.line("PARAM c0 = program.local[0];");
        w_.line("PARAM c1 = program.local[1];");
        w_.line("TEMP rPri, rSec, rSp0, rSp1, rT0, rT1, rT2, rT3, fogc;");
        w_.line("TEMP vA, vB, vC, vD, gAB, gCD, gSum, hMux;");
        w_.line("TEMP fA, fB, fC, fD, fE, fF, fG, fEF, fSP, fOut;");
    }

    // The register set of the first stage: only what some needed input reads. Spare 0
    // starts with texture 0's alpha.
    void firstStageRegisters() {
        // Spare 0 takes its alpha from texture 0, so using it forces the fetch of unit 0 even when
        // nothing reads that texture register directly.
        const bool spare0 = usesRegister(s_, GL_SPARE0_NV);
        if (usesRegister(s_, GL_PRIMARY_COLOR_NV)) w_.line("MOV rPri, fragment.color.primary;");
        if (usesRegister(s_, GL_SECONDARY_COLOR_NV)) w_.line("MOV rSec, fragment.color.secondary;");
        for (int u = 0; u < emulatedTextureUnits; ++u) {
            if (!usesRegister(s_, GL_TEXTURE0_ARB + u) && !(u == 0 && spare0)) continue;
            // Cube maps are looked up by direction with plain TEX. The other targets use TXP,
            // which divides by the fourth coordinate: (2, 4, 0, 2) samples at (1, 2).
            const GLenum target = ff_.targets[u];
            const char* targetName = target == GL_TEXTURE_CUBE_MAP_ARB ? "CUBE"
                                     : target == GL_TEXTURE_3D        ? "3D"
                                     : target == GL_TEXTURE_2D        ? "2D"
                                     : target == GL_TEXTURE_1D        ? "1D"
                                                                      : nullptr;
            // A unit without a usable target still gets its register defined, as zero, so later
            // reads find a known value.
            if (!targetName)
                w_.line("MOV rT%d, zero;", u);
            else if (target == GL_TEXTURE_CUBE_MAP_ARB)
                w_.line("TEX rT%d, fragment.texcoord[%d], texture[%d], CUBE;", u, u, u);
            else
                w_.line("TXP rT%d, fragment.texcoord[%d], texture[%d], %s;", u, u, u, targetName);
        }
        // Has to follow the texture loop because it copies rT0.w. With no target on unit 0 the
        // alpha stays zero.
        if (spare0) {
            w_.line("MOV rSp0, zero;");
            if (ff_.targets[0]) w_.line("MOV rSp0.w, rT0.w;");
        }
        if (usesRegister(s_, GL_SPARE1_NV)) w_.line("MOV rSp1, zero;");
    }

    // The fog register: the fog colour, with the fixed-function fog factor as its alpha.
    void fog() {
        w_.line("PARAM fogColor = state.fog.color;");
        w_.line("PARAM fogParams = state.fog.params;");
        // EX2 raises 2 to a power, so e^x is computed as 2^(x * log2 e).
        w_.line("PARAM log2e = {1.4426950408, 1.4426950408, 1.4426950408, 1.4426950408};");
        w_.line("MOV fogc, fogColor;");
        // When fogMode matches no case below, this alpha of 1 remains, the factor of an unfogged
        // fragment.
        w_.line("MOV fogc.w, one;");
        const GLenum mode = ff_.fogMode;
        if (mode == GL_LINEAR || mode == GL_EXP || mode == GL_EXP2) w_.line("ATTRIB fogCoord = fragment.fogcoord;");
        switch (mode) {
        case GL_LINEAR:
            // The parameters hold density, start, end and 1 / (end - start). With start 10, end 50
            // and coordinate 20 the factor is (50 - 20) * 0.025 = 0.75.
            w_.line("SUB fogc.w, fogParams.z, fogCoord.x;");
            w_.line("MUL_SAT fogc.w, fogc.w, fogParams.w;");
            break;
        case GL_EXP:
            // Density 0.5 at coordinate 2 gives 1, then -1.4427, and 2 to that power is about
            // 0.368, which is 1/e.
            w_.line("MUL fogc.w, fogParams.x, fogCoord.x;");
            w_.line("MUL fogc.w, fogc.w, -log2e;");
            w_.line("EX2_SAT fogc.w, fogc.w;");
            break;
        case GL_EXP2:
            // The product is squared before the exponential: density 0.5 at coordinate 4 gives 2,
            // then 4, and a factor of about 0.018.
            w_.line("MUL fogc.w, fogParams.x, fogCoord.x;");
            w_.line("MUL fogc.w, fogc.w, fogc.w;");
            w_.line("MUL fogc.w, fogc.w, -log2e;");
            w_.line("EX2_SAT fogc.w, fogc.w;");
            break;
        default: break;
        }
    }

    // Until a stage writes it, every register holds a value in [0, 1].
    bool nonNegative(GLenum r) const {
        const int i = writableIndex(r);
        // A flag covers the whole register: a stage that wrote just the alpha also makes the rgb
        // count as possibly negative, which costs a needless clamp at most.
        return i < 0 || !written_[i];
    }

    void generalCombiner(int k) {
        const CombinerStage& stage = s_.stages[k];
        w_.line("# general combiner %d", k);
        bool rgbNeeded[4], alphaNeeded[4];
        neededVariables(stage.rgb, rgbNeeded);
        neededVariables(stage.alpha, alphaNeeded);
        for (int v = 0; v < 4; ++v) loadVariable(v, stage.rgb.variables[v], rgbNeeded[v], stage.alpha.variables[v],
                                                 alphaNeeded[v]);
        products(stage, rgbNeeded, alphaNeeded);
        // Sums come before scaling because scaleBiasAndClamp changes gAB and gCD in place. With AB
        // = 0.25, CD = 0.125 and scale 2, the sum 0.375 ends as 0.75; scaling the products first
        // would double it twice, to 1.5.
        sums(stage);
        scaleBiasAndClamp(stage);
        writeOutputs(stage);
    }

    // One variable of both portions into its temp, mapped.
    void loadVariable(int v, const CombinerInput& rgb, bool rgbNeeded, const CombinerInput& alpha, bool alphaNeeded) {
        static const char* const variableTemps[4] = {"vA", "vB", "vC", "vD"};
        const char* t = variableTemps[v];
        const char* rgbName = registerName(rgb.input);
        const char* alphaName = registerName(alpha.input);
        // Unneeded variables are not checked, so an out-of-range texture register in an unused
        // slot does not mark the set-up as inexpressible.
        if (rgbNeeded) checkRegister(rgb.input, problem_);
        if (alphaNeeded) checkRegister(alpha.input, problem_);
        const bool doRgb = rgbNeeded && rgbName;
        const bool doAlpha = alphaNeeded && alphaName;
        // The .w suffix repeats the alpha in x, y and z. A usage other than GL_ALPHA reads the
        // rgb; in the alpha portion below, anything but GL_BLUE reads the alpha.
        if (doRgb) w_.line("MOV %s.xyz, %s%s;", t, rgbName, rgb.usage == GL_ALPHA ? ".w" : "");
        if (doAlpha) w_.line("MOV %s.w, %s%s;", t, alphaName, alpha.usage == GL_BLUE ? ".z" : ".w");
        const bool rgbPositive = nonNegative(rgb.input), alphaPositive = nonNegative(alpha.input);
        // Both portions share one instruction sequence when their mapping and sign knowledge
        // agree. Otherwise each is mapped under its own mask, so neither disturbs the other's
        // components.
        if (doRgb && doAlpha && rgb.mapping == alpha.mapping && rgbPositive == alphaPositive) {
            writeMapping(w_, t, "xyzw", rgb.mapping, rgbPositive);
        } else {
            if (doRgb) writeMapping(w_, t, "xyz", rgb.mapping, rgbPositive);
            if (doAlpha) writeMapping(w_, t, "w", alpha.mapping, alphaPositive);
        }
    }

    void products(const CombinerStage& stage, const bool rgbNeeded[4], const bool alphaNeeded[4]) {
        if (rgbNeeded[0] || alphaNeeded[0]) {
            // Multiplies four components even if one portion is unneeded; its components are then
            // never copied out, because that portion's AB and sum outputs are both discarded.
            w_.line("MUL gAB, vA, vB;");
            // DP3 repeats the dot product in x, y and z and leaves the alpha product in w, so it
            // has to follow the MUL that would otherwise overwrite it.
            if (stage.rgb.abDotProduct && rgbNeeded[0]) w_.line("DP3 gAB.xyz, vA, vB;");
        }
        if (rgbNeeded[2] || alphaNeeded[2]) {
            w_.line("MUL gCD, vC, vD;");
            if (stage.rgb.cdDotProduct && rgbNeeded[2]) w_.line("DP3 gCD.xyz, vC, vD;");
        }
    }

    void sums(const CombinerStage& stage) {
        const bool rgbSum = stage.rgb.sumOutput != GL_DISCARD_NV;
        const bool alphaSum = stage.alpha.sumOutput != GL_DISCARD_NV;
        // The mux reads spare 0 alpha of this stage's input registers.
        if ((rgbSum && stage.rgb.muxSum) || (alphaSum && stage.alpha.muxSum)) w_.line("SUB hMux, rSp0.w, half;");
        // CMP takes gAB where hMux is negative and gCD otherwise: spare 0 alpha 0.3 gives -0.2 and
        // selects AB, while exactly 0.5 gives 0 and selects CD.
        const auto sumOrMux = [&](const char* mask, bool mux) {
            if (mux)
                w_.line("CMP gSum.%s, hMux, gAB, gCD;", mask);
            else
                w_.line("ADD gSum.%s, gAB, gCD;", mask);
        };
        if (rgbSum && alphaSum && stage.rgb.muxSum == stage.alpha.muxSum) {
            sumOrMux("xyzw", stage.rgb.muxSum);
        } else {
            if (rgbSum) sumOrMux("xyz", stage.rgb.muxSum);
            if (alphaSum) sumOrMux("w", stage.alpha.muxSum);
        }
    }

    void scaleBiasAndClamp(const CombinerStage& stage) {
        const float scaleRgb = scaleValue(stage.rgb.scale), scaleAlpha = scaleValue(stage.alpha.scale);
        const float biasRgb = stage.rgb.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
        const float biasAlpha = stage.alpha.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
        const GLenum rgbOutputs[3] = {stage.rgb.abOutput, stage.rgb.cdOutput, stage.rgb.sumOutput};
        const GLenum alphaOutputs[3] = {stage.alpha.abOutput, stage.alpha.cdOutput, stage.alpha.sumOutput};
        // A dot product of values in [-1, 1] can reach 3, so it is clamped as a sum is. The sum's
        // own entry can stay false because o < 2 already excludes it.
        const bool dots[3] = {stage.rgb.abDotProduct != 0, stage.rgb.cdDotProduct != 0, false};
        for (int o = 0; o < 3; ++o) {
            if (rgbOutputs[o] == GL_DISCARD_NV && alphaOutputs[o] == GL_DISCARD_NV) continue;
            const char* g = results[o];
            // Bias goes before scale: 0.75 with bias -0.5 and scale 2 gives 0.5, whereas the
            // reverse order would give 1. A portion without bias adds 0.
            if (biasRgb != 0.0f || biasAlpha != 0.0f)
                w_.line("ADD %s, %s, {%g, %g, %g, %g};", g, g, biasRgb, biasRgb, biasRgb, biasAlpha);
            if (scaleRgb != 1.0f || scaleAlpha != 1.0f)
                w_.line("MUL %s, %s, {%g, %g, %g, %g};", g, g, scaleRgb, scaleRgb, scaleRgb, scaleAlpha);
            // A plain product of two mapped values, at most unit scale and no bias, stays in
            // [-1, 1]; sums, dot products and larger scales are clamped.
            const bool inRange = o < 2 && !dots[o] && scaleRgb <= 1.0f && scaleAlpha <= 1.0f && biasRgb == 0.0f &&
                                 biasAlpha == 0.0f;
            if (!inRange) {
                w_.line("MAX %s, %s, -one;", g, g);
                w_.line("MIN %s, %s, one;", g, g);
            }
        }
    }

    // Both portions read the stage's input registers, so the writes come last.
    void writeOutputs(const CombinerStage& stage) {
        const GLenum rgbOutputs[3] = {stage.rgb.abOutput, stage.rgb.cdOutput, stage.rgb.sumOutput};
        const GLenum alphaOutputs[3] = {stage.alpha.abOutput, stage.alpha.cdOutput, stage.alpha.sumOutput};
        for (int o = 0; o < 3; ++o) {
            checkRegister(rgbOutputs[o], problem_);
            checkRegister(alphaOutputs[o], problem_);
            const char* rgbTo = registerName(rgbOutputs[o]);
            const char* alphaTo = registerName(alphaOutputs[o]);
            // Marking registers here affects later stages and the final combiner, not this stage,
            // whose variables are already loaded and mapped.
            for (GLenum r : {rgbOutputs[o], alphaOutputs[o]})
                if (writableIndex(r) >= 0) written_[writableIndex(r)] = true;
            // One MOV over four components serves when both portions go to the same register. If
            // two results name one register in the same portion, the later MOV wins, in the order
            // AB, CD, sum.
            if (rgbTo && rgbOutputs[o] == alphaOutputs[o]) {
                w_.line("MOV %s, %s;", rgbTo, results[o]);
                continue;
            }
            if (rgbTo) w_.line("MOV %s.xyz, %s;", rgbTo, results[o]);
            if (alphaTo) w_.line("MOV %s.w, %s;", alphaTo, results[o]);
        }
    }

    void finalCombiner() {
        w_.line("# final combiner");
        // The two computed inputs come first because variables A to D and G may copy from fEF and
        // fSP.
        if (finalReads(s_, GL_E_TIMES_F_NV)) {
            finalVariable(4);
            finalVariable(5);
            w_.line("MUL fEF.xyz, fE, fF;");
            w_.line("MOV fEF.w, zero;");
        }
        if (finalReads(s_, GL_SPARE0_PLUS_SECONDARY_COLOR_NV)) {
            w_.line("MAX fSP, rSp0, zero;");
            w_.line("MAX fOut, rSec, zero;");
            w_.line("ADD fSP.xyz, fSP, fOut;");
            // Without this clamp the sum can reach 2, which finalVariable allows for when it
            // inverts.
            if (s_.colorSumClamp) w_.line("MOV_SAT fSP.xyz, fSP;");
            w_.line("MOV fSP.w, zero;");
        }
        for (int v : {0, 1, 2, 3, 6}) finalVariable(v);
        // Computes AB + (1 - A)C + D, saturated by the ADD: A = 0.25, B = 1, C = 0.2 and D = 0.1
        // give 0.25 + 0.15 + 0.1 = 0.5.
        w_.line("LRP fOut.xyz, fA, fB, fC;");
        w_.line("ADD_SAT fOut.xyz, fOut, fD;");
        w_.line("MOV fOut.w, fG;");
        w_.line("MOV result.color, fOut;");
        w_.line("END");
    }

    // Index 6, G, is a single alpha value and uses just the w of its temp; the other variables are
    // rgb and use xyz.
    void finalVariable(int v) {
        static const char* const finalTemps[7] = {"fA", "fB", "fC", "fD", "fE", "fF", "fG"};
        const CombinerInput& in = s_.finalInputs[v];
        checkRegister(in.input, problem_);
        const char* from = in.input == GL_E_TIMES_F_NV                     ? "fEF"
                           : in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV ? "fSP"
                                                                           : registerName(in.input);
        if (!from) return;
        const char* t = finalTemps[v];
        if (v == 6)
            w_.line("MOV %s.w, %s%s;", t, from, in.usage == GL_BLUE ? ".z" : ".w");
        else
            w_.line("MOV %s.xyz, %s%s;", t, from, in.usage == GL_ALPHA ? ".w" : "");
        const char* mask = v == 6 ? "w" : "xyz";
        // E·F and spare 0 plus secondary are built from non-negative values.
        const bool positive = in.input == GL_E_TIMES_F_NV || in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV ||
                              nonNegative(in.input);
        if (in.mapping == GL_UNSIGNED_INVERT_NV) {
            // An unclamped spare 0 plus secondary of 1.5 is cut to 1 and inverts to 0 rather than
            // -0.5. Other non-negative inputs need neither step.
            if (!positive) w_.line("MOV_SAT %s.%s, %s;", t, mask, t);
            else if (in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV) w_.line("MIN %s.%s, %s, one;", t, mask, t);
            w_.line("SUB %s.%s, one, %s;", t, mask, t);
        } else if (!positive) {
            w_.line("MAX %s.%s, %s, zero;", t, mask, t);
        }
    }

    // Indexed by o in the order AB, CD, sum; the output arrays in scaleBiasAndClamp and
    // writeOutputs must keep that order.
    static constexpr const char* results[3] = {"gAB", "gCD", "gSum"};

    ProgramWriter w_;
    const CombinerState& s_;
    const FixedFunctionState& ff_;
    std::string& out_;
    std::string& problem_;
    // Indexed by writableIndex. Flags are never cleared, so one object can write one program.
    bool written_[8] = {};
};

}  // namespace

void generateCombinerProgram(const CombinerState& state, const FixedFunctionState& fixedFunction, std::string& out,
                             std::string& problem) {
    CombinerProgramWriter(state, fixedFunction, out, problem).write();
}
