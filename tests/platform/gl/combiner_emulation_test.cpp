/*
 * Checks an emulation of the NV register combiners by drawing with it and comparing the pixels
 * with a CPU model of the combiner arithmetic. A set-up is held as plain data: send() pushes it
 * through the dispatch table, while evaluate() works out the colour the same data should give for
 * one Fragment. The fixture owns a small GL context and two one-texel textures; a test sets the
 * textures and any fog first, then calls draw(), which sends the set-up, draws a quad twice and
 * reads the centre pixel. The remaining tests count programs written, compiled and failed, read
 * combiner state back, and check what is drawn after a failure or with the combiners off.
 */
#include "platform/gl/combiner_emulation.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Color = std::array<float, 4>;

// ---- A combiner set-up as data, sent to the entry points and evaluated on the CPU ----

struct Input {
    // None of these has a default, so a portion or final input must be filled before it is sent;
    // emptyPortion does this for the general stages.
    GLenum input, mapping, usage;
};
// The defaults discard all three results and leave them unscaled and unbiased, so a set-up names
// just the outputs it uses. With mux false the third output is AB + CD; with mux true it is one of
// the two.
struct Output {
    GLenum ab = GL_DISCARD_NV, cd = GL_DISCARD_NV, sum = GL_DISCARD_NV;
    GLenum scale = GL_NONE, bias = GL_NONE;
    bool abDot = false, cdDot = false, mux = false;
};
struct Portion {
    // Variables A, B, C and D in that order; send() relies on it when it adds the index to
    // GL_VARIABLE_A_NV.
    Input v[4];
    Output out;
};
// The RGB and alpha halves read the same input registers but have their own variables, outputs,
// scale and bias.
struct Stage {
    Portion rgb, alpha;
};
struct CombinerSetup {
    // How many entries of stage are in use, at most 2. With 1, neither send() nor evaluate() reads
    // stage[1], so it may stay unfilled.
    int stages = 1;
    Stage stage[2];
    // Final combiner inputs A to G at indices 0 to 6. They have no default and send() passes all
    // seven, so a set-up has to assign each of them, even those it wants to be zero.
    Input final[7];
    bool colorSumClamp = true;
};

constexpr GLenum UID = GL_UNSIGNED_IDENTITY_NV;
constexpr GLenum UINV = GL_UNSIGNED_INVERT_NV;

// The two helpers differ in the default usage: an RGB input takes the register's own three
// components, an alpha input its alpha. Pass the usage explicitly to spread alpha over RGB or to
// bring blue into alpha.
Input rgbIn(GLenum r, GLenum m = UID, GLenum usage = GL_RGB) { return {r, m, usage}; }
Input alphaIn(GLenum r, GLenum m = UID, GLenum usage = GL_ALPHA) { return {r, m, usage}; }

// Every variable zero, every output discarded.
Portion emptyPortion(GLenum usage) {
    Portion p;
    for (Input& in : p.v) in = {GL_ZERO, UID, usage};
    return p;
}
Stage emptyStage() { return {emptyPortion(GL_RGB), emptyPortion(GL_ALPHA)}; }

// Stage 1 writes spare 0 as (v + 1) / 2, so signed values reach the framebuffer.
Stage showSignedSpare0() {
    // A·B + C·D becomes v·1 + 1·1, because zero under the unsigned invert mapping is 1, and the
    // one-half scale is applied before the result is clamped. A spare 0 value of -0.4 comes out as
    // (-0.4 + 1) / 2 = 0.3.
    Stage s = emptyStage();
    // The signed mapping matters here: unsigned identity would cut negative values to 0, and they
    // would all show as 0.5.
    s.rgb.v[0] = rgbIn(GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV);
    s.rgb.v[1] = rgbIn(GL_ZERO, UINV);
    s.rgb.v[2] = rgbIn(GL_ZERO, UINV);
    s.rgb.v[3] = rgbIn(GL_ZERO, UINV);
    s.alpha.v[0] = alphaIn(GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV);
    s.alpha.v[1] = alphaIn(GL_ZERO, UINV);
    s.alpha.v[2] = alphaIn(GL_ZERO, UINV);
    s.alpha.v[3] = alphaIn(GL_ZERO, UINV);
    s.rgb.out.sum = s.alpha.out.sum = GL_SPARE0_NV;
    s.rgb.out.scale = s.alpha.out.scale = GL_SCALE_BY_ONE_HALF_NV;
    return s;
}

// Final combiner: colour = D = spare 0, alpha = spare 0 alpha.
void finalShowsSpare0(CombinerSetup& s) {
    // The final colour is A·B + (1 - A)·C + D, so zeros in A, B and C leave D alone. Spare 0 is
    // read through unsigned identity, hence negative values arrive as 0 unless a stage such as
    // showSignedSpare0 has shifted them.
    s.final[0] = rgbIn(GL_ZERO);
    s.final[1] = rgbIn(GL_ZERO);
    s.final[2] = rgbIn(GL_ZERO);
    s.final[3] = rgbIn(GL_SPARE0_NV);
    s.final[4] = rgbIn(GL_ZERO);
    s.final[5] = rgbIn(GL_ZERO);
    s.final[6] = alphaIn(GL_SPARE0_NV);
}

// Sends the complete state of the stages in use and of the final combiner, so nothing from the
// previous set-up remains in them. Constant colours are not part of it; draw() sets those.
void send(const CombinerSetup& s) {
    const GlDispatch& c = glDispatch;
    c.combinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, s.stages);
    c.combinerParameteri(GL_COLOR_SUM_CLAMP_NV, s.colorSumClamp ? 1 : 0);
    for (int k = 0; k < s.stages; ++k) {
        // Stage names, like the variable names below, are consecutive enum values, so an index
        // added to the first one selects the right one.
        const GLenum stage = GL_COMBINER0_NV + k;
        for (GLenum portion : {GL_RGB, GL_ALPHA}) {
            const Portion& p = portion == GL_RGB ? s.stage[k].rgb : s.stage[k].alpha;
            for (int v = 0; v < 4; ++v)
                c.combinerInput(stage, portion, GL_VARIABLE_A_NV + v, p.v[v].input, p.v[v].mapping, p.v[v].usage);
            c.combinerOutput(stage, portion, p.out.ab, p.out.cd, p.out.sum, p.out.scale, p.out.bias, p.out.abDot,
                                 p.out.cdDot, p.out.mux);
        }
    }
    for (int v = 0; v < 7; ++v)
        c.finalCombinerInput(GL_VARIABLE_A_NV + v, s.final[v].input, s.final[v].mapping, s.final[v].usage);
}

// ---- The reference: the combiner arithmetic as the extension defines it ----

struct Fragment {
    // The register contents for the pixel that is read back. draw() passes the primary, secondary
    // and constant colours to GL, but the textures and fog are set by the test and must agree with
    // the values here, or the reference describes another picture.
    Color primary{}, secondary{}, constant0{}, constant1{}, fogColor{};
    Color texture[2]{};
    // Ends up as the alpha of GL_FOG in evaluate(); 1 means no fog.
    float fogFactor = 1.0f;
};

// All mappings but the two signed ones cut negative input to 0 first, so -0.4 under expand normal
// gives -1, not -1.8. For an input of 0.3, expand normal gives -0.4, expand negate 0.4 and half
// bias normal -0.2.
float mapValue(float e, GLenum m) {
    switch (m) {
    case GL_UNSIGNED_IDENTITY_NV: return std::max(0.0f, e);
    case GL_UNSIGNED_INVERT_NV: return 1.0f - std::min(std::max(e, 0.0f), 1.0f);
    case GL_EXPAND_NORMAL_NV: return 2.0f * std::max(0.0f, e) - 1.0f;
    case GL_EXPAND_NEGATE_NV: return -2.0f * std::max(0.0f, e) + 1.0f;
    case GL_HALF_BIAS_NORMAL_NV: return std::max(0.0f, e) - 0.5f;
    case GL_HALF_BIAS_NEGATE_NV: return -std::max(0.0f, e) + 0.5f;
    case GL_SIGNED_IDENTITY_NV: return e;
    default: return -e;  // GL_SIGNED_NEGATE_NV
    }
}

// Finds a register by name and adds it as zero if it is not there yet. Adding can move the
// vector's storage, so the returned reference must be used before the next call that may add a
// register.
Color& reg(std::vector<std::pair<GLenum, Color>>& regs, GLenum name) {
    for (auto& r : regs)
        if (r.first == name) return r.second;
    regs.push_back({name, Color{}});
    return regs.back().second;
}

Color evaluate(const CombinerSetup& s, const Fragment& f) {
    std::vector<std::pair<GLenum, Color>> regs;
    reg(regs, GL_ZERO) = {0, 0, 0, 0};
    reg(regs, GL_CONSTANT_COLOR0_NV) = f.constant0;
    reg(regs, GL_CONSTANT_COLOR1_NV) = f.constant1;
    reg(regs, GL_FOG) = {f.fogColor[0], f.fogColor[1], f.fogColor[2], f.fogFactor};
    reg(regs, GL_PRIMARY_COLOR_NV) = f.primary;
    reg(regs, GL_SECONDARY_COLOR_NV) = f.secondary;
    // Spare 0 alpha starts as texture 0's alpha, which is what lets a first stage use the mux
    // before anything has written spare 0.
    reg(regs, GL_SPARE0_NV) = {0, 0, 0, f.texture[0][3]};
    reg(regs, GL_SPARE1_NV) = {0, 0, 0, 0};
    reg(regs, GL_TEXTURE0_ARB) = f.texture[0];
    reg(regs, GL_TEXTURE1_ARB) = f.texture[1];
    const auto clampSigned = [](float x) { return std::max(std::min(x, 1.0f), -1.0f); };

    for (int k = 0; k < s.stages; ++k) {
        const auto in = regs;  // the stage reads its input set and writes the next
        // Starting from a copy carries over the registers this stage leaves unwritten. Both
        // portions read the untouched input set, so the alpha portion does not see what the RGB
        // portion has just written.
        auto next = regs;
        for (int portionIndex = 0; portionIndex < 2; ++portionIndex) {
            const bool rgb = portionIndex == 0;
            const Portion& p = rgb ? s.stage[k].rgb : s.stage[k].alpha;
            std::array<std::array<float, 3>, 4> v{};
            for (int x = 0; x < 4; ++x) {
                // reg() may append to the set it is given, so the lookup runs on a copy and the
                // stage's input set stays as it was.
                auto copy = in;
                const Color r = reg(copy, p.v[x].input);
                for (int c = 0; c < 3; ++c) {
                    // In the RGB portion, alpha usage repeats one number over three components. In
                    // the alpha portion blue or alpha is picked and repeated too, though just the
                    // first slot is used later, as n is 1 there.
                    const float e = rgb ? (p.v[x].usage == GL_ALPHA ? r[3] : r[c]) : (p.v[x].usage == GL_BLUE ? r[2] : r[3]);
                    v[x][c] = mapValue(e, p.v[x].mapping);
                }
            }
            const int n = rgb ? 3 : 1;
            std::array<float, 3> ab{}, cd{}, sum{};
            float abDot = 0, cdDot = 0;
            for (int c = 0; c < 3; ++c) {
                abDot += v[0][c] * v[1][c];
                cdDot += v[2][c] * v[3][c];
            }
            auto copy = in;
            // The mux looks at spare 0 alpha as it was on entry to the stage and takes CD from 0.5
            // upwards, AB below. A value written to spare 0 by this same stage has no influence.
            const bool pickCd = reg(copy, GL_SPARE0_NV)[3] >= 0.5f;
            const float scale = p.out.scale == GL_SCALE_BY_TWO_NV    ? 2.0f
                                : p.out.scale == GL_SCALE_BY_FOUR_NV ? 4.0f
                                : p.out.scale == GL_SCALE_BY_ONE_HALF_NV ? 0.5f
                                                                         : 1.0f;
            const float bias = p.out.bias == GL_BIAS_BY_NEGATIVE_ONE_HALF_NV ? -0.5f : 0.0f;
            for (int c = 0; c < n; ++c) {
                const float g1 = p.out.abDot ? abDot : v[0][c] * v[1][c];
                const float g2 = p.out.cdDot ? cdDot : v[2][c] * v[3][c];
                // Bias comes first, then scale, then the clamp to -1..1. A product of 0.9 with
                // bias -0.5 and scale 2 gives 0.8; scaling first would give 1.3 and end at 1.
                ab[c] = clampSigned((g1 + bias) * scale);
                cd[c] = clampSigned((g2 + bias) * scale);
                // Built from the raw products, not from the clamped ab and cd. With products 0.8
                // and 0.6 and scale 4, ab and cd are 1 each, and the sum is 5.6 clamped to 1.
                sum[c] = clampSigned(((p.out.mux ? (pickCd ? g2 : g1) : g1 + g2) + bias) * scale);
            }
            const std::pair<GLenum, std::array<float, 3>*> outputs[3] = {{p.out.ab, &ab}, {p.out.cd, &cd}, {p.out.sum, &sum}};
            for (const auto& o : outputs) {
                if (o.first == GL_DISCARD_NV) continue;
                Color& target = reg(next, o.first);
                // The RGB portion leaves the target's alpha alone and the alpha portion leaves its
                // colour alone, so both can write the same register in one stage.
                if (rgb)
                    for (int c = 0; c < 3; ++c) target[c] = (*o.second)[c];
                else
                    target[3] = (*o.second)[0];
            }
        }
        regs = next;
    }

    // Resolves one final input after the last stage. The E·F product and the colour sum are not
    // stored registers, so they come in as arguments; other names are looked up in the register
    // set.
    const auto finalValue = [&](const Input& in, const Color& ef, const Color& spareSum) {
        const Color r = in.input == GL_E_TIMES_F_NV ? ef
                        : in.input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV ? spareSum
                                                                         : reg(regs, in.input);
        Color out{};
        for (int c = 0; c < 3; ++c) out[c] = mapValue(in.usage == GL_ALPHA ? r[3] : r[c], in.mapping);
        out[3] = mapValue(in.usage == GL_BLUE ? r[2] : r[3], in.mapping);
        return out;
    };
    // E and F have to be worked out first because the other inputs may name their product. They
    // get empty values for the product and the colour sum, so a set-up must not use either of
    // those as E or F.
    const Color e = finalValue(s.final[4], {}, {}), fF = finalValue(s.final[5], {}, {});
    const Color ef{e[0] * fF[0], e[1] * fF[1], e[2] * fF[2], 0};
    Color spareSum{};
    for (int c = 0; c < 3; ++c) {
        // Negative parts are dropped before adding. The sum can exceed 1, for example 0.8 + 0.6 =
        // 1.4, and stays there unless the clamp is on.
        spareSum[c] = std::max(0.0f, reg(regs, GL_SPARE0_NV)[c]) + std::max(0.0f, reg(regs, GL_SECONDARY_COLOR_NV)[c]);
        if (s.colorSumClamp) spareSum[c] = std::min(spareSum[c], 1.0f);
    }
    const Color a = finalValue(s.final[0], ef, spareSum), b = finalValue(s.final[1], ef, spareSum),
                c = finalValue(s.final[2], ef, spareSum), d = finalValue(s.final[3], ef, spareSum),
                g = finalValue(s.final[6], ef, spareSum);
    Color out{};
    // A blends between C and B, and D is added afterwards. The upper clamp is needed since the
    // blend plus D may pass 1. Alpha comes from G alone.
    for (int i = 0; i < 3; ++i) out[i] = std::min(a[i] * b[i] + (1.0f - a[i]) * c[i] + d[i], 1.0f);
    out[3] = g[3];
    return out;
}

// ---- The grid's two passes, as grid_surface.cpp sends them ----

CombinerSetup diffuseBumpSetup() {
    // Stage 0 puts the dot product of the two expanded textures, N·L, in spare 0 and a
    // self-shadowing factor in its alpha. Stage 1 multiplies the colour by texture 0's alpha, and
    // the final combiner yields factor · constant 1 · spare 0 + constant 0.
    CombinerSetup s;
    s.stages = 2;
    s.stage[0] = emptyStage();
    s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV);
    s.stage[0].rgb.v[1] = rgbIn(GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV);
    s.stage[0].rgb.out.sum = GL_DISCARD_NV;
    s.stage[0].rgb.out.ab = GL_SPARE0_NV;
    s.stage[0].rgb.out.abDot = true;
    s.stage[0].alpha.v[0] = alphaIn(GL_ZERO, UINV);
    // AB and CD both give the light's z, so their sum is 2z and the scale of four makes it 8z,
    // clamped to -1..1. At z = 0.05 the factor is 0.4; from z = 0.125 it is 1.
    s.stage[0].alpha.v[1] = alphaIn(GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_BLUE);
    s.stage[0].alpha.v[2] = alphaIn(GL_ZERO, UINV);
    s.stage[0].alpha.v[3] = alphaIn(GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_BLUE);
    s.stage[0].alpha.out.sum = GL_SPARE0_NV;
    s.stage[0].alpha.out.scale = GL_SCALE_BY_FOUR_NV;
    s.stage[1] = emptyStage();
    // Unsigned identity turns a negative N·L into 0. The alpha half of this stage is empty, so the
    // factor from stage 0 survives to the final combiner.
    s.stage[1].rgb.v[0] = rgbIn(GL_SPARE0_NV);
    s.stage[1].rgb.v[1] = rgbIn(GL_TEXTURE0_ARB, UID, GL_ALPHA);
    s.stage[1].rgb.out.ab = GL_SPARE0_NV;
    s.final[0] = rgbIn(GL_SPARE0_NV, UID, GL_ALPHA);
    s.final[1] = rgbIn(GL_E_TIMES_F_NV);
    s.final[2] = rgbIn(GL_ZERO);
    s.final[3] = rgbIn(GL_CONSTANT_COLOR0_NV);
    s.final[4] = rgbIn(GL_CONSTANT_COLOR1_NV);
    s.final[5] = rgbIn(GL_SPARE0_NV);
    s.final[6] = alphaIn(GL_SPARE0_NV);
    return s;
}

CombinerSetup specularBumpSetup() {
    // Raises the dot product to the eighth power by squaring three times: once in stage 1, once as
    // E·F and once as A·B with both set to E·F. From 0.9 that gives 0.81, about 0.656 and about
    // 0.43.
    CombinerSetup s;
    s.stages = 2;
    s.stage[0] = emptyStage();
    s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV);
    s.stage[0].rgb.v[1] = rgbIn(GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV);
    s.stage[0].rgb.out.ab = GL_SPARE0_NV;
    s.stage[0].rgb.out.abDot = true;
    // Stores z still encoded as 0.5·z + 0.5, without expanding it. The mux threshold of 0.5 in
    // stage 1 then falls exactly at z = 0.
    s.stage[0].alpha.v[0] = alphaIn(GL_TEXTURE1_ARB, UID, GL_BLUE);
    s.stage[0].alpha.v[1] = alphaIn(GL_ZERO, UINV);
    s.stage[0].alpha.out.ab = GL_SPARE0_NV;
    s.stage[1] = emptyStage();
    // AB is left at zero, so the mux gives black when the vector points below the surface and the
    // square otherwise. With C cut at 0, a negative dot product also squares to 0.
    s.stage[1].rgb.v[2] = rgbIn(GL_SPARE0_NV);
    s.stage[1].rgb.v[3] = rgbIn(GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV);
    s.stage[1].rgb.out.sum = GL_SPARE0_NV;
    s.stage[1].rgb.out.mux = true;
    s.final[0] = rgbIn(GL_E_TIMES_F_NV);
    s.final[1] = rgbIn(GL_E_TIMES_F_NV);
    s.final[2] = rgbIn(GL_ZERO);
    s.final[3] = rgbIn(GL_ZERO);
    s.final[4] = rgbIn(GL_SPARE0_NV);
    s.final[5] = rgbIn(GL_SPARE0_NV);
    s.final[6] = alphaIn(GL_ZERO);
    return s;
}

// A unit vector as a normal-map or normaliser texel.
Color encode(float x, float y, float z, float a = 1.0f) { return {0.5f * x + 0.5f, 0.5f * y + 0.5f, 0.5f * z + 0.5f, a}; }
float quantize(float v) { return std::round(v * 255.0f) / 255.0f; }
Color quantize(const Color& c) { return {quantize(c[0]), quantize(c[1]), quantize(c[2]), quantize(c[3])}; }

// ---- Drawing on Mesa ----

class CombinerEmulation : public ::testing::Test {
protected:
    static constexpr int size = 8;
    TestGlContext gl{size, size};
    // Copied while the fixture is constructed, before SetUp loads the extensions, and put back by
    // TearDown so later tests find the capabilities unchanged.
    GlCaps saved = glCaps;
    GLuint textures[2] = {};

    void SetUp() override {
        // A fatal assertion in SetUp keeps the test body from running, so no test compares pixels
        // without a context or without the emulation in place.
        ASSERT_TRUE(gl.ok());
        loadGlExtensions();
        ASSERT_EQ(glCaps.registerCombinersEmulated, 1) << "Mesa offers GL_ARB_fragment_program";
        ASSERT_EQ(glCaps.NV_register_combiners, 1);
        glDispatch = defaultGlDispatch();
        glGenTextures(2, textures);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The quad's corners at ±1 fill the viewport, and z = -4 lies inside the depth range of 0
        // to 10.
        glOrtho(-1, 1, -1, 1, 0, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // draw() clears just the colour buffer between its two quads, which have equal depth; a
        // depth test could reject the second one.
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        // The context is a member and outlives TearDown, so GL objects can still be deleted here.
        releaseCombinerEmulation();
        glDeleteTextures(2, textures);
        // The hook in the failure test refers to locals of the test body, so it must not outlive
        // that test, even if the body ends early.
        setCombinerProgramHook({});
        glCaps = saved;
    }

    // Unit u samples `color` from a 1×1 texture, 2D or cube map.
    void setTexture(int u, const Color& color, bool cube = false) {
        // Components must lie in 0..1; the cast to a byte does not clamp.
        GLubyte texel[4];
        for (int i = 0; i < 4; ++i) texel[i] = static_cast<GLubyte>(std::lround(color[i] * 255.0f));
        glDispatch.activeTexture(GL_TEXTURE0_ARB + u);
        // Both targets go off first, so a unit that changes between 2D and cube map ends up with
        // one of them enabled.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
        const GLenum target = cube ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
        glBindTexture(target, textures[u]);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (cube) {
            // A cube map needs all six faces to be complete. They hold the same texel, so the
            // result does not depend on the direction sampled.
            for (int face = 0; face < 6; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             texel);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        glEnable(target);
        glDispatch.activeTexture(GL_TEXTURE0_ARB);
    }

    // A flat normal map on unit 0 and a light from the side on unit 1.
    Fragment litFromTheSide() {
        // The colours are not quantized, so this fragment suits tests that count programs rather
        // than compare against evaluate().
        Fragment f;
        f.texture[0] = encode(0, 0, 1);
        f.texture[1] = encode(0.6f, 0, 0.8f);
        setTexture(0, f.texture[0]);
        setTexture(1, f.texture[1]);
        return f;
    }

    // Sends the set-up, draws a quad at eye depth 4 through the combiners and reads it back.
    // The test context has no alpha bits, so a second draw over white multiplies the
    // framebuffer by the source alpha and reads that as the alpha.
    Color draw(const CombinerSetup& s, const Fragment& f) {
        glDispatch.combinerParameterfv(GL_CONSTANT_COLOR0_NV, f.constant0.data());
        glDispatch.combinerParameterfv(GL_CONSTANT_COLOR1_NV, f.constant1.data());
        send(s);
        // A clear colour other than black keeps an undrawn quad from passing for a black result.
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        drawQuad(f);
        Color got = readCentre();
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        // The source contributes nothing and white is scaled by source alpha, so an alpha of 0.4
        // leaves 0.4 in the colour channels; green is the one read.
        glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
        drawQuad(f);
        glDisable(GL_BLEND);
        got[3] = readCentre()[1];
        return got;
    }

    void drawQuad(const Fragment& f) {
        // The combiners are on just for the quad. draw() therefore sends its set-up while they are
        // off, and the intermediate states of send() are not drawn with.
        glDispatch.enable(GL_REGISTER_COMBINERS_NV);
        glBegin(GL_QUADS);
        glColor4fv(f.primary.data());
        // The program sends neither: the test fetches the calls itself.
        static const auto secondaryColor3fv =
            reinterpret_cast<PFNGLSECONDARYCOLOR3FVEXTPROC>(SDL_GL_GetProcAddress("glSecondaryColor3fvEXT"));
        static const auto multiTexCoord3f =
            reinterpret_cast<PFNGLMULTITEXCOORD3FARBPROC>(SDL_GL_GetProcAddress("glMultiTexCoord3fARB"));
        secondaryColor3fv(f.secondary.data());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // For a 2D texture this is the middle of the texel; for a cube map it is a direction
            // into the positive z face. It is the same at all corners, so the samples are constant
            // over the quad.
            multiTexCoord3f(GL_TEXTURE0_ARB, 0.5f, 0.5f, 1.0f);
            multiTexCoord3f(GL_TEXTURE1_ARB, 0.5f, 0.5f, 1.0f);
            glVertex3f(c[0], c[1], -4.0f);
        }
        glEnd();
        glDispatch.disable(GL_REGISTER_COMBINERS_NV);
    }

    Color readCentre() const {
        // The pixel is packed with red in the lowest byte, then green, blue and alpha.
        const std::uint32_t p = gl.pixel(size / 2, size / 2);
        return {float(p & 0xff) / 255.0f, float(p >> 8 & 0xff) / 255.0f, float(p >> 16 & 0xff) / 255.0f,
                float(p >> 24) / 255.0f};
    }
};

// Prints components in steps of 1/255, fractions included, to compare directly with byte values.
std::string describe(const Color& c) {
    std::ostringstream out;
    out << "(" << c[0] * 255 << ", " << c[1] * 255 << ", " << c[2] * 255 << ", " << c[3] * 255 << ")";
    return out.str();
}

// The tolerance is on the 0..1 scale. The checks are non-fatal, so one call can report several
// wrong channels and the caller's loop goes on.
void expectNear(const Color& got, const Color& want, float tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << ": got " << describe(got) << ", want " << describe(want);
}

struct ArithmeticCase {
    // Not owned: it has to point at a string that outlives the case, such as a literal.
    const char* what;
    CombinerSetup setup;
    Fragment fragment;
};

std::vector<ArithmeticCase> arithmeticCases() {
    std::vector<ArithmeticCase> cases;
    Fragment lit;
    lit.primary = {0.9f, 0.4f, 0.2f, 1.0f};
    lit.constant1 = {0.7f, 0.6f, 0.5f, 0.0f};
    // The grid's passes with a tilted normal and a light from the side, then from behind.
    for (const Color& light : {encode(0.8f, 0.0f, 0.6f), encode(0.0f, 0.6f, -0.8f), encode(0.28f, 0.0f, 0.96f)}) {
        // The normal's alpha of 0.8 is the factor stage 1 of the diffuse pass multiplies by. The
        // light with z = -0.8 exercises the dark side: the diffuse factor clamps to -1 and reads
        // as 0, and the specular mux sees 0.1 and picks zero.
        Fragment f = lit;
        f.texture[0] = encode(0.36f, 0.0f, 0.93f, 0.8f);
        f.texture[1] = light;
        cases.push_back({"diffuse pass", diffuseBumpSetup(), f});
        cases.push_back({"specular pass", specularBumpSetup(), f});
    }

    // Each input mapping on the RGB and alpha portions, shown through a signed second stage.
    const GLenum mappings[] = {GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_INVERT_NV, GL_EXPAND_NORMAL_NV,
                               GL_EXPAND_NEGATE_NV,     GL_HALF_BIAS_NORMAL_NV, GL_HALF_BIAS_NEGATE_NV,
                               GL_SIGNED_IDENTITY_NV,   GL_SIGNED_NEGATE_NV};
    static const char* const mappingNames[] = {"unsigned identity", "unsigned invert", "expand normal",
                                               "expand negate",     "half bias normal", "half bias negate",
                                               "signed identity",   "signed negate"};
    Fragment textured = lit;
    textured.texture[0] = {0.0f, 0.3f, 1.0f, 0.6f};
    textured.texture[1] = {0.8f, 0.2f, 0.5f, 0.9f};
    for (int m = 0; m < 8; ++m) {
        CombinerSetup s;
        s.stages = 2;
        s.stage[0] = emptyStage();
        s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB, mappings[m]);
        s.stage[0].rgb.v[1] = rgbIn(GL_ZERO, UINV);
        // Shifting by three gives the two portions different mappings in the same case, while the
        // loop still takes the alpha portion through all eight.
        s.stage[0].alpha.v[0] = alphaIn(GL_TEXTURE0_ARB, mappings[(m + 3) % 8]);
        s.stage[0].alpha.v[1] = alphaIn(GL_ZERO, UINV);
        s.stage[0].rgb.out.sum = s.stage[0].alpha.out.sum = GL_SPARE0_NV;
        s.stage[1] = showSignedSpare0();
        finalShowsSpare0(s);
        cases.push_back({mappingNames[m], s, textured});
    }
    // Component usage: alpha across RGB, blue into alpha.
    {
        CombinerSetup s;
        s.stages = 2;
        s.stage[0] = emptyStage();
        // Texture 1's alpha of 0.9 expands to 0.8 and is shown as 0.9 in all three colour
        // channels. Its blue is near one half, so the negated value is close to 0 and alpha shows
        // about 0.5.
        s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_ALPHA);
        s.stage[0].rgb.v[1] = rgbIn(GL_ZERO, UINV);
        s.stage[0].alpha.v[0] = alphaIn(GL_TEXTURE1_ARB, GL_EXPAND_NEGATE_NV, GL_BLUE);
        s.stage[0].alpha.v[1] = alphaIn(GL_ZERO, UINV);
        s.stage[0].rgb.out.sum = s.stage[0].alpha.out.sum = GL_SPARE0_NV;
        s.stage[1] = showSignedSpare0();
        finalShowsSpare0(s);
        cases.push_back({"alpha and blue usage", s, textured});
    }
    // Mux against sum: spare 0 alpha starts as texture 0's alpha.
    for (float alpha0 : {0.3f, 0.8f}) {
        for (bool mux : {false, true}) {
            CombinerSetup s;
            s.stages = 1;
            s.stage[0] = emptyStage();
            s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB, GL_HALF_BIAS_NORMAL_NV);
            s.stage[0].rgb.v[1] = rgbIn(GL_ZERO, UINV);
            s.stage[0].rgb.v[2] = rgbIn(GL_TEXTURE1_ARB);
            s.stage[0].rgb.v[3] = rgbIn(GL_PRIMARY_COLOR_NV);
            s.stage[0].alpha.v[0] = alphaIn(GL_TEXTURE1_ARB);
            s.stage[0].alpha.v[1] = alphaIn(GL_ZERO, UINV);
            s.stage[0].alpha.v[2] = alphaIn(GL_PRIMARY_COLOR_NV, UID, GL_BLUE);
            s.stage[0].alpha.v[3] = alphaIn(GL_ZERO, UINV);
            s.stage[0].rgb.out.sum = s.stage[0].alpha.out.sum = GL_SPARE0_NV;
            // In the alpha portion AB is 0.9 and CD is 0.2. The mux gives 0.9 when texture 0's
            // alpha is 0.3 and 0.2 when it is 0.8; without it both cases give 1.1 clamped to 1.
            s.stage[0].rgb.out.mux = s.stage[0].alpha.out.mux = mux;
            finalShowsSpare0(s);
            Fragment f = textured;
            f.texture[0][3] = alpha0;
            cases.push_back({mux ? "mux" : "sum", s, f});
        }
    }
    // Each scale and bias on all three outputs, with products written to spare 1 and texture 1.
    const std::pair<GLenum, GLenum> scaleBias[] = {
        {GL_NONE, GL_NONE},         {GL_SCALE_BY_TWO_NV, GL_NONE},
        {GL_SCALE_BY_FOUR_NV, GL_NONE}, {GL_SCALE_BY_ONE_HALF_NV, GL_NONE},
        {GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV}, {GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV}};
    for (const auto& [scale, bias] : scaleBias) {
        CombinerSetup s;
        s.stages = 2;
        s.stage[0] = emptyStage();
        s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV);
        s.stage[0].rgb.v[1] = rgbIn(GL_PRIMARY_COLOR_NV);
        s.stage[0].rgb.v[2] = rgbIn(GL_TEXTURE1_ARB);
        s.stage[0].rgb.v[3] = rgbIn(GL_CONSTANT_COLOR1_NV);
        s.stage[0].alpha.v[0] = alphaIn(GL_TEXTURE0_ARB);
        s.stage[0].alpha.v[1] = alphaIn(GL_ZERO, UINV);
        s.stage[0].alpha.v[2] = alphaIn(GL_TEXTURE1_ARB, GL_HALF_BIAS_NEGATE_NV);
        s.stage[0].alpha.v[3] = alphaIn(GL_ZERO, UINV);
        for (Portion* p : {&s.stage[0].rgb, &s.stage[0].alpha}) {
            // Texture 1 is read by this stage and overwritten by it, so the products must use the
            // old value and stage 1 the new one. The dot and mux flags keep their false defaults.
            p->out = {GL_SPARE1_NV, GL_TEXTURE1_ARB, GL_SPARE0_NV, scale, bias};
        }
        // Stage 1 shows sum − ab + cd... as ab·1 + cd·1 of spare 1 and texture 1 in the alpha
        // portion, and the sum in RGB.
        s.stage[1] = showSignedSpare0();
        s.stage[1].alpha.v[0] = alphaIn(GL_SPARE1_NV, GL_SIGNED_IDENTITY_NV);
        // This replaces the constant 1 in C, so alpha shows (spare 1 alpha + texture 1 blue) / 2
        // without the usual offset, and a negative result reads as 0. Unscaled, that is about (0.6
        // + 0.25) / 2 = 0.43.
        s.stage[1].alpha.v[2] = alphaIn(GL_TEXTURE1_ARB, GL_SIGNED_IDENTITY_NV, GL_BLUE);
        finalShowsSpare0(s);
        cases.push_back({"scale and bias", s, textured});
    }
    // Dot products on both halves.
    {
        CombinerSetup s;
        s.stages = 2;
        s.stage[0] = emptyStage();
        s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV);
        s.stage[0].rgb.v[1] = rgbIn(GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV);
        s.stage[0].rgb.v[2] = rgbIn(GL_PRIMARY_COLOR_NV, GL_HALF_BIAS_NORMAL_NV);
        s.stage[0].rgb.v[3] = rgbIn(GL_TEXTURE1_ARB, GL_SIGNED_NEGATE_NV);
        s.stage[0].rgb.out = {GL_SPARE1_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE, true, true, false};
        // Stage 0's alpha half is empty, so spare 0 alpha is still texture 0's 0.6 and is shown as
        // (0.6 + 1) / 2 = 0.8.
        s.stage[1] = showSignedSpare0();
        finalShowsSpare0(s);
        cases.push_back({"dot products", s, textured});
    }
    // The final combiner's own defaults: colour sum and fog, with and without the sum clamp.
    Fragment fogged = textured;
    fogged.primary = {0.8f, 0.3f, 0.6f, 1.0f};
    fogged.secondary = {0.6f, 0.1f, 0.2f, 0.0f};
    fogged.fogColor = {0.1f, 0.9f, 0.5f, 0.0f};
    fogged.fogFactor = 0.6f;  // linear from 0 to 10 at eye depth 4
    for (bool clampSum : {true, false}) {
        CombinerSetup s;
        s.stages = 1;
        s.stage[0] = emptyStage();
        s.stage[0].rgb.v[0] = rgbIn(GL_PRIMARY_COLOR_NV);
        s.stage[0].rgb.v[1] = rgbIn(GL_ZERO, UINV);
        s.stage[0].alpha.v[0] = alphaIn(GL_TEXTURE0_ARB);
        s.stage[0].alpha.v[1] = alphaIn(GL_ZERO, UINV);
        s.stage[0].rgb.out.sum = s.stage[0].alpha.out.sum = GL_SPARE0_NV;
        s.final[0] = rgbIn(GL_FOG, UID, GL_ALPHA);
        // Red shows the clamp: 0.8 + 0.6 is cut to 1, giving 0.6·1 + 0.4·0.1 = 0.64, while the
        // unclamped 1.4 gives 0.6·1.4 + 0.04 = 0.88.
        s.final[1] = rgbIn(GL_SPARE0_PLUS_SECONDARY_COLOR_NV);
        s.final[2] = rgbIn(GL_FOG);
        s.final[3] = rgbIn(GL_ZERO);
        s.final[4] = rgbIn(GL_ZERO);
        s.final[5] = rgbIn(GL_ZERO);
        s.final[6] = alphaIn(GL_SPARE0_NV);
        s.colorSumClamp = clampSum;
        cases.push_back({clampSum ? "fog and clamped colour sum" : "fog and unclamped colour sum", s, fogged});
    }
    // E·F, inverted final inputs and D added on top, clamped to 1.
    {
        CombinerSetup s;
        s.stages = 1;
        s.stage[0] = emptyStage();
        s.stage[0].rgb.v[0] = rgbIn(GL_TEXTURE0_ARB);
        s.stage[0].rgb.v[1] = rgbIn(GL_TEXTURE1_ARB);
        s.stage[0].rgb.out.ab = GL_SPARE1_NV;
        // A is 1 - 0.9 = 0.1. In blue, B is 0.2·(1 - 0.5) = 0.1 and C is 1 - 1·0.5 = 0.5, so the
        // result is 0.01 + 0.45 + 0 = 0.46. Red and green pass 1 once D is added and are clamped.
        s.final[0] = rgbIn(GL_TEXTURE1_ARB, UINV, GL_ALPHA);
        s.final[1] = rgbIn(GL_E_TIMES_F_NV);
        s.final[2] = rgbIn(GL_SPARE1_NV, UINV);
        s.final[3] = rgbIn(GL_CONSTANT_COLOR0_NV);
        s.final[4] = rgbIn(GL_PRIMARY_COLOR_NV);
        s.final[5] = rgbIn(GL_CONSTANT_COLOR1_NV, UINV);
        s.final[6] = alphaIn(GL_TEXTURE0_ARB, UINV, GL_BLUE);
        Fragment f = textured;
        f.constant0 = {0.1f, 0.5f, 0.0f, 0.0f};
        cases.push_back({"final E times F", s, f});
    }
    return cases;
}

// The texture colours are quantized before use, so both sides start from the same texels and a
// tolerance of two byte steps is enough.
TEST_F(CombinerEmulation, RendersWhatTheCombinerArithmeticGives) {
    for (const ArithmeticCase& c : arithmeticCases()) {
        Fragment f = c.fragment;
        f.texture[0] = quantize(f.texture[0]);
        f.texture[1] = quantize(f.texture[1]);
        setTexture(0, f.texture[0]);
        setTexture(1, f.texture[1]);
        // At eye depth 4 this gives (10 - 4) / 10 = 0.6, the fogFactor of the fogged cases. Fog is
        // on for the other cases too, whose expected colours contain none, so fog mixed in behind
        // the set-up's back would show.
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 10.0f);
        glFogfv(GL_FOG_COLOR, f.fogColor.data());
        glEnable(GL_FOG);
        const Color got = draw(c.setup, f);
        glDisable(GL_FOG);
        expectNear(got, evaluate(c.setup, f), 2.0f / 255.0f, c.what);
    }
}

// Constant 1 is white and constant 0 black, so the expected colour is N·L itself, about 0.8, with
// the shadow factor at 1.
TEST_F(CombinerEmulation, ACubeMapUnitIsSampledAsACubeMap) {
    Fragment f;
    f.constant1 = {1, 1, 1, 1};
    f.texture[0] = quantize(encode(0.0f, 0.0f, 1.0f, 1.0f));
    f.texture[1] = quantize(encode(0.6f, 0.0f, 0.8f));
    setTexture(0, f.texture[0]);
    setTexture(1, f.texture[1], true);
    expectNear(draw(diffuseBumpSetup(), f), evaluate(diffuseBumpSetup(), f), 2.0f / 255.0f, "cube map");
}

// A flat normal map lit from the side: s · light colour · (N·L) with s = clamp(8 L_z), and the
// specular pass (N·H)^8 where H leaves the surface.
TEST_F(CombinerEmulation, TheGridPassesLightAFlatBumpPicture) {
    const Color lightColor = {0.7f, 0.6f, 0.5f, 0.0f};
    setTexture(0, encode(0.0f, 0.0f, 1.0f, 1.0f));
    // The expected values come from closed formulas, not from evaluate(), so they also check the
    // set-ups themselves. At 80 degrees 8z is still above 1; 85 and 89 degrees fall on the ramp,
    // at about 0.70 and 0.14; 95 and 120 lie below the surface.
    for (float angle : {0.0f, 30.0f, 60.0f, 80.0f, 85.0f, 89.0f, 95.0f, 120.0f}) {
        const float radians = angle * 3.14159265f / 180.0f;
        const float x = std::sin(radians), z = std::cos(radians);
        setTexture(1, encode(x, 0.0f, z));
        Fragment f;
        f.constant1 = lightColor;
        const Color diffuse = draw(diffuseBumpSetup(), f);
        const float s = std::clamp(8.0f * z, 0.0f, 1.0f);
        const float nl = std::max(z, 0.0f);
        // The wider tolerance leaves room for texels rounded to bytes, while the formulas use the
        // exact angle.
        expectNear(diffuse, {s * lightColor[0] * nl, s * lightColor[1] * nl, s * lightColor[2] * nl, s}, 0.03f,
                   "diffuse at " + std::to_string(angle));
        const Color specular = draw(specularBumpSetup(), f);
        // With a flat normal the dot product is z, so 60 degrees gives 0.5^8, about 0.004. Below
        // the surface the even power would be positive again, hence the explicit 0.
        const float power = z >= 0.0f ? std::pow(z, 8.0f) : 0.0f;
        expectNear(specular, {power, power, power, 0.0f}, 0.04f, "specular at " + std::to_string(angle));
    }
}

TEST_F(CombinerEmulation, TheSameSetUpEveryFrameCompilesOnce) {
    Fragment f = litFromTheSide();
    // Counts are compared with their value at the start, as the counter may already have moved.
    const int before = combinerEmulationCompileCount();
    const Color first = draw(diffuseBumpSetup(), f);
    EXPECT_EQ(combinerEmulationCompileCount(), before + 1);
    f.constant1 = {0.2f, 0.9f, 0.4f, 0};  // constant colours are parameters, not program text
    const Color second = draw(diffuseBumpSetup(), f);
    draw(diffuseBumpSetup(), f);
    EXPECT_EQ(combinerEmulationCompileCount(), before + 1);
    // Shows that the changed constant reached the picture even though nothing was compiled for it.
    EXPECT_NE(first, second);
    // Alternating between two set-ups must compile just the new one: the program of the other has
    // to be kept, not replaced.
    draw(specularBumpSetup(), f);
    draw(diffuseBumpSetup(), f);
    draw(specularBumpSetup(), f);
    EXPECT_EQ(combinerEmulationCompileCount(), before + 2);
    EXPECT_EQ(combinerEmulationFailureCount(), 0);
}

// Binding a set-up met before, whichever way it was reached, writes no program text; a change
// of the combiners or of the texture targets they sample does.
TEST_F(CombinerEmulation, EachSetUpIsWrittenOnce) {
    Fragment f = litFromTheSide();
    // Captures the counter now, so later calls give the texts written since this point.
    const auto written = [start = combinerEmulationGenerationCount()] {
        return combinerEmulationGenerationCount() - start;
    };
    draw(diffuseBumpSetup(), f);
    EXPECT_EQ(written(), 1);
    for (int frame = 0; frame < 3; ++frame) draw(diffuseBumpSetup(), f);
    EXPECT_EQ(written(), 1) << "the same set-up, frame after frame";

    // Sent again while the combiners are on, the set-up passes through states of its own on
    // the way; the second time round none is new.
    glDispatch.enable(GL_REGISTER_COMBINERS_NV);
    send(specularBumpSetup());
    send(diffuseBumpSetup());
    // The exact number depends on the order in which send() changes the state, so the test records
    // it. Both rounds start from the diffuse set-up, so the second passes through the same states
    // as the first.
    const int onTheWay = written();
    EXPECT_GT(onTheWay, 1);
    send(specularBumpSetup());
    send(diffuseBumpSetup());
    glDispatch.disable(GL_REGISTER_COMBINERS_NV);
    EXPECT_EQ(written(), onTheWay) << "the same calls with the combiners on";

    // Unit 1 as a cube map samples differently: a text of its own, once.
    setTexture(1, f.texture[1], true);
    draw(diffuseBumpSetup(), f);
    draw(diffuseBumpSetup(), f);
    EXPECT_EQ(written(), onTheWay + 1) << "unit 1 a cube map";
    setTexture(1, f.texture[1]);
    draw(diffuseBumpSetup(), f);
    EXPECT_EQ(written(), onTheWay + 1) << "unit 1 back to 2D";
    EXPECT_EQ(combinerEmulationFailureCount(), 0);
}

// The combiners are not enabled here, so the queries have to answer from the state as sent.
TEST_F(CombinerEmulation, StateCanBeReadBack) {
    send(specularBumpSetup());
    GLint value = 0;
    glDispatch.getCombinerInputParameteriv(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_COMBINER_COMPONENT_USAGE_NV,
                                           &value);
    EXPECT_EQ(value, GL_BLUE);
    glDispatch.getCombinerOutputParameteriv(GL_COMBINER1_NV, GL_RGB, GL_COMBINER_MUX_SUM_NV, &value);
    EXPECT_EQ(value, GL_TRUE);
    glDispatch.getFinalCombinerInputParameteriv(GL_VARIABLE_E_NV, GL_COMBINER_INPUT_NV, &value);
    EXPECT_EQ(value, GL_SPARE0_NV);
    // Calls the extension rejects leave the state alone.
    glDispatch.combinerOutput(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                              GL_TRUE, GL_FALSE, GL_FALSE);
    glDispatch.getCombinerOutputParameteriv(GL_COMBINER0_NV, GL_ALPHA, GL_COMBINER_AB_DOT_PRODUCT_NV, &value);
    EXPECT_EQ(value, GL_FALSE);
}

// A file that cannot be opened gives an empty string, which the log check then reports as a
// missing message.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the body with the working folder in a fresh folder holding logs/.
class InLogFolder {
public:
    // The old folder is remembered before the change. The working folder belongs to the whole
    // process, so the log path is redirected for all code while this object lives.
    InLogFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_.path() / "logs");
        std::filesystem::current_path(dir_.path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time dir_ goes.
    ~InLogFolder() { std::filesystem::current_path(previous_); }
    std::string log() const { return readFile(dir_.path() / "logs" / "debug.log"); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

// Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// One set-up fails before the driver sees it and one is spoiled on its way there. Both must fall
// back to the primary colour, here with alpha 0, and repeated frames must not count or log the
// failure again.
TEST_F(CombinerEmulation, AFailedSetUpDrawsTheLitColourAndIsLoggedOnce) {
    InLogFolder folder;
    Fragment f;
    f.primary = {0.6f, 0.4f, 0.2f, 1.0f};
    f.texture[0] = encode(0, 0, 1);
    f.texture[1] = encode(0, 0, 1);
    setTexture(0, f.texture[0]);
    setTexture(1, f.texture[1]);
    struct Case {
        const char* what;
        CombinerSetup setup;
        bool rejectedByDriver;
        // Includes the start of the reason, which keeps the two cases apart, as both write to the
        // same log.
        const char* logged;
    };
    CombinerSetup pastTheUnits = diffuseBumpSetup();
    pastTheUnits.stage[0].rgb.v[1] = rgbIn(GL_TEXTURE5_ARB, GL_EXPAND_NORMAL_NV);
    const Case cases[] = {
        {"a texture register without an emulated unit", pastTheUnits, false, "cannot run as a fragment program (texture register 5"},
        {"a program the driver rejects", specularBumpSetup(), true, "cannot run as a fragment program (at position"},
    };
    for (const Case& c : cases) {
        // Replaced on each pass, so it acts on the case being drawn. The bad line goes in front of
        // the first END, where it is still part of the program.
        setCombinerProgramHook([&](std::string& text) {
            if (c.rejectedByDriver) text.insert(text.find("END"), "NOT_AN_INSTRUCTION;\n");
        });
        const int failures = combinerEmulationFailureCount();
        for (int frame = 0; frame < 3; ++frame) {
            const Color got = draw(c.setup, f);
            expectNear(got, {0.6f, 0.4f, 0.2f, 0.0f}, 2.0f / 255.0f, c.what);
        }
        EXPECT_EQ(combinerEmulationFailureCount(), failures + 1) << c.what;
        EXPECT_EQ(occurrences(folder.log(), c.logged), 1u) << c.what << "\n" << folder.log();
    }
    // A good set-up after the failures draws through its own program again.
    setCombinerProgramHook({});
    f.constant1 = {1, 1, 1, 0};
    expectNear(draw(diffuseBumpSetup(), f), evaluate(diffuseBumpSetup(), f), 2.0f / 255.0f, "after the failures");
}

TEST_F(CombinerEmulation, DisablingRestoresFixedFunctionDrawing) {
    Fragment f;
    f.primary = {0.2f, 0.4f, 0.6f, 1.0f};
    setTexture(0, {1, 1, 1, 1});
    setTexture(1, {1, 1, 1, 1});
    draw(diffuseBumpSetup(), f);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // The clear colour is still the white left by draw()'s second pass, so a quad that fails to
    // appear reads as 255 and not as the colour expected below.
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor4fv(f.primary.data());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) glVertex3f(c[0], c[1], -4.0f);
    glEnd();
    // White textures leave the primary colour unchanged in fixed-function drawing: red 0.2 · 255 =
    // 51 and blue 0.6 · 255 = 153.
    const std::uint32_t p = gl.pixel(size / 2, size / 2);
    EXPECT_NEAR(int(p & 0xff), 51, 2);
    EXPECT_NEAR(int(p >> 16 & 0xff), 153, 2);
}

}  // namespace
