/*
 * Checks the cache between the program and GL state: RenderState compares what is wanted with what
 * was last applied and leaves out calls that would change nothing, apart from a few it repeats on
 * purpose. The recording tests install a dispatch table whose entries append to the shared calls
 * list, set fields on the texture units, apply them and compare the exact sequence. take() empties
 * the list, so each expectation covers the calls since the previous one. The remaining tests check
 * the dispatch table itself and run the cache on a Mesa context, reading the driver's state back.
 */
#include "platform/gl/render_state.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "tests/support/gl_context.h"
#include "tests/support/scoped_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {


// One recorded GL call: its name and arguments (pointers and floats as their values).
struct Call {
    std::string name;
    // A double holds 32-bit integers and floats exactly, so records can be compared with ==.
    // Arguments a call lacks stay 0 on both sides of the comparison.
    double a = 0, b = 0, c = 0;
    const void* pointer = nullptr;
    bool operator==(const Call&) const = default;
};
// Lets GoogleTest show a mismatching sequence as readable calls rather than raw bytes.
void PrintTo(const Call& call, std::ostream* out) {
    *out << call.name << "(" << call.a << ", " << call.b << ", " << call.c << ", " << call.pointer << ")";
}

// Kept at namespace scope because the recorder's lambdas are stored as plain function pointers and
// cannot capture anything.
std::vector<Call> calls;

// Records every entry the render state calls; the others stay empty.
GlDispatch recorder() {
    // Zeroed first, so an entry not set below stays null and calling it cannot pass unnoticed as
    // an unrecorded call.
    GlDispatch d{};
    // The cast is needed: braces reject an implicit conversion from an integer variable to double.
    // Floats widen without one, as in translatef.
    d.enable = [](GLenum cap) { calls.push_back({"glEnable", double(cap)}); };
    d.disable = [](GLenum cap) { calls.push_back({"glDisable", double(cap)}); };
    d.enableClientState = [](GLenum a) { calls.push_back({"glEnableClientState", double(a)}); };
    d.disableClientState = [](GLenum a) { calls.push_back({"glDisableClientState", double(a)}); };
    // Stored relative to GL_TEXTURE0_ARB, so expectations can name units as 0, 1 or 2.
    d.activeTexture = [](GLenum u) { calls.push_back({"glActiveTexture", double(u - GL_TEXTURE0_ARB)}); };
    d.clientActiveTexture = [](GLenum u) { calls.push_back({"glClientActiveTexture", double(u - GL_TEXTURE0_ARB)}); };
    d.texCoordPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
        calls.push_back({"glTexCoordPointer", double(size), double(type), double(stride), p});
    };
    d.texGeni = [](GLenum coord, GLenum name, GLint v) { calls.push_back({"glTexGeni", double(coord), double(name), double(v)}); };
    d.texEnvi = [](GLenum target, GLenum name, GLint v) {
        calls.push_back({"glTexEnvi", double(target), double(name), double(v)});
    };
    d.texEnvf = [](GLenum target, GLenum name, GLfloat v) {
        calls.push_back({"glTexEnvf", double(target), double(name), double(v)});
    };
    // The colour's red and alpha are written down.
    d.texEnvfv = [](GLenum target, GLenum name, const GLfloat* v) {
        // Folds two components into one number: red 1 with alpha 0.5 gives 1.0005. Green and blue
        // are not recorded, so this log cannot show a change in them.
        calls.push_back({"glTexEnvfv", double(target), double(name), double(v[0]) + double(v[3]) / 1000});
    };
    d.matrixMode = [](GLenum mode) { calls.push_back({"glMatrixMode", double(mode)}); };
    d.loadIdentity = [] { calls.push_back({"glLoadIdentity"}); };
    d.translatef = [](GLfloat x, GLfloat y, GLfloat z) { calls.push_back({"glTranslatef", x, y, z}); };
    d.bindTexture = [](GLenum target, GLuint name) { calls.push_back({"glBindTexture", double(target), double(name)}); };
    return d;
}

Call enableCall(GLenum cap) { return {"glEnable", double(cap)}; }
Call disableCall(GLenum cap) { return {"glDisable", double(cap)}; }
Call active(int unit) { return {"glActiveTexture", double(unit)}; }
Call clientActive(int unit) { return {"glClientActiveTexture", double(unit)}; }
// The target comes from the texture itself, not from the target enabled on the unit.
Call bind(const GlTexture& t) { return {"glBindTexture", double(t.isCubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D), double(t.glName)}; }
Call lodBias(float bias) {
    return {"glTexEnvf", double(GL_TEXTURE_FILTER_CONTROL_EXT), double(GL_TEXTURE_LOD_BIAS_EXT), double(bias)};
}
Call texEnv(GLenum name, GLint value) { return {"glTexEnvi", double(GL_TEXTURE_ENV), double(name), double(value)}; }
// Stride 0 means tightly packed coordinates; size is 2 for 2D texturing and 3 for cube maps.
Call coords(int size, const float* p) { return {"glTexCoordPointer", double(size), double(GL_FLOAT), 0, p}; }

// Two 2D textures without LOD bias: binding them is one glBindTexture of their names.
const GlTexture textureA{.glName = 11};
const GlTexture textureB{.glName = 12};

// The render state against the recorder, on a driver without extensions.
class RenderStateCalls : public ::testing::Test {
protected:
    // Declared first, so the recorder is in place before state is built and is taken out after
    // state is gone.
    ScopedGlDispatch recording{recorder()};
    GlCaps savedCaps = glCaps;
    RenderState state;
    // The recorder notes addresses and never reads the coordinates, so zeros will do.
    float uv[8] = {};
    float uvw[12] = {};

    void SetUp() override {
        // With the flags cleared, the LOD bias path stays off unless a test turns its extension
        // on.
        glCaps = GlCaps{};
        calls.clear();
    }
    void TearDown() override { glCaps = savedCaps; }
    // Hands over the calls so far and leaves the list empty for the next step.
    std::vector<Call> take() { return std::exchange(calls, {}); }
};

// Names parameterised cases after their `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Every capability but GL_TEXTURE_2D (which switches the active unit's target, below): the
// fifteen cached ones skip redundant changes and obey lock, any other goes to the driver.
struct CapCase {
    const char* name;
    GLenum cap;
    // Whether RenderState remembers this capability; it decides which of the two expected
    // sequences applies.
    bool cached;
};
void PrintTo(const CapCase& c, std::ostream* out) { *out << c.name; }

const CapCase capCases[] = {
    {"Lighting", GL_LIGHTING, true},
    {"DepthTest", GL_DEPTH_TEST, true},
    {"StencilTest", GL_STENCIL_TEST, true},
    {"AlphaTest", GL_ALPHA_TEST, true},
    {"Fog", GL_FOG, true},
    {"Light0", GL_LIGHT0, true},
    {"Light1", GL_LIGHT1, true},
    {"Light2", GL_LIGHT2, true},
    {"Light3", GL_LIGHT3, true},
    {"Light4", GL_LIGHT4, true},
    {"Light5", GL_LIGHT5, true},
    {"Light6", GL_LIGHT6, true},
    {"Light7", GL_LIGHT7, true},
    {"CullFace", GL_CULL_FACE, true},
    {"Blend", GL_BLEND, true},
    {"NormalizeIsNotCached", GL_NORMALIZE, false},
    {"ColorMaterialIsNotCached", GL_COLOR_MATERIAL, false},
};

// Joins the recorder fixture with parameters; WithParamInterface is used because the fixture
// already derives from Test.
class RenderStateCapability : public RenderStateCalls, public ::testing::WithParamInterface<CapCase> {};

TEST_P(RenderStateCapability, SkipsRedundantAndLockedChangesOnlyWhenCached) {
    const CapCase& c = GetParam();
    const Call on = enableCall(c.cap), off = disableCall(c.cap);
    // A negative index marks a capability the cache does not track.
    EXPECT_EQ(RenderState::cachedCapIndex(c.cap) >= 0, c.cached);

    // A fresh state takes the capability as off, so the first enable is issued. For a cached one
    // the second call of each pair is redundant and dropped.
    state.enable(c.cap);
    state.enable(c.cap);
    state.disable(c.cap);
    state.disable(c.cap);
    const std::vector<Call> repeated = take();
    if (c.cached) {
        EXPECT_THAT(repeated, ::testing::ElementsAre(on, off));
    } else {
        EXPECT_THAT(repeated, ::testing::ElementsAre(on, on, off, off));
    }

    // A new object starts with the capability off and unlocked, untouched by the calls made on
    // state above.
    RenderState lockedOff;
    lockedOff.lock(c.cap);  // locked while off: enable can no longer switch it on
    lockedOff.enable(c.cap);
    const std::vector<Call> afterLockOff = take();
    if (c.cached) {
        EXPECT_THAT(afterLockOff, ::testing::IsEmpty());
    } else {
        EXPECT_THAT(afterLockOff, ::testing::ElementsAre(on));  // lock is ignored
    }

    RenderState lockedOn;
    lockedOn.enable(c.cap);
    lockedOn.lock(c.cap);  // locked while on: disable can no longer switch it off
    lockedOn.disable(c.cap);
    const std::vector<Call> afterLockOn = take();
    if (c.cached) {
        // The single call is the enable made before the lock; the later disable leaves no trace.
        EXPECT_THAT(afterLockOn, ::testing::ElementsAre(on));
    } else {
        EXPECT_THAT(afterLockOn, ::testing::ElementsAre(on, off));
    }
}
INSTANTIATE_TEST_SUITE_P(Capabilities, RenderStateCapability, ::testing::ValuesIn(capCases),
                         caseName<CapCase>);

// Binding on the active unit: the target follows the texture, and a 2D texture sets the LOD
// bias when the driver has GL_EXT_texture_lod_bias and the unit remembers another bias.
struct BindCase {
    const char* name;
    GlTexture texture;
    bool lodBiasExtension;
    int activeUnit;
    float rememberedBias[2];  // units 0 and 1 before the bind
    bool setsBias;
    // What units 0 and 1 should remember after the bind.
    float rememberedAfter[2];
};
void PrintTo(const BindCase& c, std::ostream* out) { *out << c.name; }

// In BiasIsRememberedPerUnit, unit 0 already holds -0.5 but the active unit 1 holds 0, so the call
// goes out and both end at -0.5. Without the extension a remembered 5 stays although the texture
// asks for -1. A cube map asks for -1 too, yet its unit stays at 0.
const BindCase bindCases[] = {
    {"TwoDimensionalWithANewBias", {.glName = 21, .lodBias = -1.0f}, true, 0, {0, 0}, true, {-1, 0}},
    {"TwoDimensionalWithTheRememberedBias", {.glName = 21, .lodBias = -1.0f}, true, 0, {-1, 0}, false, {-1, 0}},
    {"BiasIsRememberedPerUnit", {.glName = 21, .lodBias = -0.5f}, true, 1, {-0.5f, 0}, true, {-0.5f, -0.5f}},
    {"WithoutTheExtensionTheBiasIsLeftAlone", {.glName = 21, .lodBias = -1.0f}, false, 0, {5, 0}, false, {5, 0}},
    {"CubeMapHasNoBias", {.glName = 22, .isCubeMap = 1, .lodBias = -1.0f}, true, 0, {0, 0}, false, {0, 0}},
    {"DefaultTexture", {}, true, 0, {0, 0}, false, {0, 0}},
};

class RenderStateBinding : public RenderStateCalls, public ::testing::WithParamInterface<BindCase> {};

TEST_P(RenderStateBinding, BindsTheTargetAndSetsTheLodBiasOnlyWhenItChanges) {
    const BindCase& c = GetParam();
    glCaps.EXT_texture_lod_bias = c.lodBiasExtension;
    // Written directly, so the cache believes this unit is selected and the bind goes out without
    // a glActiveTexture before it.
    state.activeUnit = c.activeUnit;
    for (int u = 0; u < 2; ++u) state.units[u].appliedLodBias = c.rememberedBias[u];
    state.bindTexture(c.texture);
    if (c.setsBias) {
        EXPECT_THAT(take(), ::testing::ElementsAre(bind(c.texture), lodBias(c.texture.lodBias)));
    } else {
        EXPECT_THAT(take(), ::testing::ElementsAre(bind(c.texture)));
    }
    for (int u = 0; u < 2; ++u) EXPECT_EQ(state.units[u].appliedLodBias, c.rememberedAfter[u]) << "unit " << u;
    // Which texture the unit requests or remembers is left alone.
    EXPECT_EQ(state.units[c.activeUnit].texture, nullptr);
    EXPECT_EQ(state.units[c.activeUnit].appliedTexture, nullptr);
    EXPECT_EQ(state.activeUnit, c.activeUnit);
}
INSTANTIATE_TEST_SUITE_P(Textures, RenderStateBinding, ::testing::ValuesIn(bindCases),
                         caseName<BindCase>);

TEST_F(RenderStateCalls, ApplyingBindsWithTheLodBiasOfTheActiveUnit) {
    glCaps.EXT_texture_lod_bias = 1;
    const GlTexture wide{.glName = 31, .lodBias = -1.0f};
    state.units[1].want2D = 1;
    state.units[1].texture = &wide;
    // Unit 0 wants nothing and has nothing applied, so it gets no call. Unit 1 must be selected
    // before the other three, since enable, bind and bias act on the active unit.
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(active(1), enableCall(GL_TEXTURE_2D), bind(wide), lodBias(-1.0f)));
    EXPECT_EQ(state.units[1].appliedLodBias, -1.0f);
    EXPECT_EQ(state.units[0].appliedLodBias, 0.0f);
}

TEST_F(RenderStateCalls, TypicalTwoUnitApplyThenNoChangeApplyIssuesNothing) {
    TextureUnitState& u0 = state.units[0];
    TextureUnitState& u1 = state.units[1];
    u0.want2D = 1;
    u0.texture = &textureA;
    u0.wantArray = 1;
    u0.pointer = uv;
    u0.setEnvMode(GL_MODULATE);
    u1.want2D = 1;
    u1.texture = &textureB;
    u1.wantArray = 1;
    // A different address from unit 0's, so the two pointer calls can be told apart.
    u1.pointer = uv + 2;
    u1.setEnvMode(GL_ADD);
    // Units 0 are already the active and client-active ones, so no selection precedes the first
    // calls. Unit 1 needs both selectors, which GL keeps separately. The order is not the same on
    // both: unit 0 sets its pointer before the bind, unit 1 after it.
    state.applyTextureUnits();
    EXPECT_THAT(take(),
                ::testing::ElementsAre(enableCall(GL_TEXTURE_2D),
                                       Call{"glEnableClientState", double(GL_TEXTURE_COORD_ARRAY)},
                                       coords(2, uv), bind(textureA), texEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE),
                                       active(1), enableCall(GL_TEXTURE_2D),
                                       Call{"glClientActiveTexture", 1},
                                       Call{"glEnableClientState", double(GL_TEXTURE_COORD_ARRAY)}, bind(textureB),
                                       coords(2, uv + 2), texEnv(GL_TEXTURE_ENV_MODE, GL_ADD)));
    // Applying does not go back to unit 0, so whatever follows acts on the unit changed last.
    EXPECT_EQ(state.activeUnit, 1);
    EXPECT_EQ(state.clientActiveUnit, 1);

    // Unit 1 is still active here; with nothing to change on unit 0, not even a selection is
    // issued.
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::IsEmpty());
}

TEST_F(RenderStateCalls, EnableTexture2DActsOnTheUnitLeftActive) {
    state.units[1].want2D = 1;
    state.units[1].texture = &textureB;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(active(1), enableCall(GL_TEXTURE_2D), bind(textureB)));
    ASSERT_EQ(state.activeUnit, 1);

    state.disable(GL_TEXTURE_2D);  // unit 1, without selecting unit 0
    EXPECT_THAT(take(), ::testing::ElementsAre(disableCall(GL_TEXTURE_2D)));
    // The switch also updates the unit's request, so the next apply will not turn texturing on
    // again.
    EXPECT_EQ(state.units[1].want2D, 0);
    EXPECT_EQ(state.units[0].want2D, 0);

    state.enable(GL_TEXTURE_2D);  // enabling again forgets the binding: the texture is bound anew
    // Both calls come from enable itself, with no apply in between; the unit's texture request
    // survived the disable.
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_TEXTURE_2D), bind(textureB)));
}

TEST_F(RenderStateCalls, OffsetsAreWrappedWithFmodAndLeaveTheTextureMatrixCurrent) {
    TextureUnitState& u1 = state.units[1];
    u1.want2D = 1;
    // fmod with 1 keeps the sign of its input: 2.25 becomes 0.25 and -1.5 becomes -0.5, not 0.5.
    // These fractions are exact in binary, so the recorded values can be compared for equality.
    u1.offsetS = 2.25f;
    u1.offsetT = -1.5f;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(active(1), enableCall(GL_TEXTURE_2D),
                                               Call{"glMatrixMode", double(GL_TEXTURE)}, Call{"glLoadIdentity"},
                                               Call{"glTranslatef", 0.25, -0.5, 0}));
    // Records that the matrix mode was left on GL_TEXTURE. Matrix calls made now would hit the
    // texture matrix until resetTextureMatrices switches back.
    EXPECT_EQ(state.textureMatrixActive, 1);

    state.applyTextureUnits();  // still GL_TEXTURE: no second mode switch; the unit stays active
    EXPECT_THAT(take(), ::testing::ElementsAre(Call{"glLoadIdentity"}, Call{"glTranslatef", 0.25, -0.5, 0}));

    // The reset loads identity on the unit with offsets, zeroes those offsets and then returns to
    // GL_MODELVIEW. Unit 1 is still active, so it is not selected again.
    state.resetTextureMatrices();
    EXPECT_THAT(take(), ::testing::ElementsAre(Call{"glLoadIdentity"}, Call{"glMatrixMode", double(GL_MODELVIEW)}));
    EXPECT_EQ(u1.offsetS, 0);
    EXPECT_EQ(u1.offsetT, 0);
    EXPECT_EQ(state.textureMatrixActive, 0);
    // With the flag at 0 a second reset has nothing to undo.
    state.resetTextureMatrices();
    EXPECT_THAT(take(), ::testing::IsEmpty());
}

TEST_F(RenderStateCalls, ResetSelectsEachOffsetUnit) {
    state.units[0].want2D = 1;
    state.units[0].offsetS = 0.5f;
    state.units[1].want2D = 1;
    state.units[1].offsetT = 0.25f;
    state.applyTextureUnits();
    take();
    ASSERT_EQ(state.activeUnit, 1);
    state.resetTextureMatrices();
    // Each unit is selected before its identity is loaded, because texture matrices belong to the
    // active unit. The mode is already GL_TEXTURE and is switched back once, after both.
    EXPECT_THAT(take(), ::testing::ElementsAre(active(0), Call{"glLoadIdentity"}, active(1), Call{"glLoadIdentity"},
                                               Call{"glMatrixMode", double(GL_MODELVIEW)}));
}

TEST_F(RenderStateCalls, OffsetsSummingToZeroChangeNothing) {
    TextureUnitState& u1 = state.units[1];
    u1.want2D = 1;
    state.applyTextureUnits();
    take();
    u1.offsetS = 0.5f;
    u1.offsetT = -0.5f;
    // Set back by hand so that any work on unit 1 would show up as a glActiveTexture call.
    state.activeUnit = 0;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::IsEmpty());
    EXPECT_EQ(state.textureMatrixActive, 0);
}

TEST_F(RenderStateCalls, TextureGenerationModeIsReissuedOnEveryApply) {
    TextureUnitState& u0 = state.units[0];
    u0.want2D = 1;
    u0.wantGenS = 1;
    u0.wantGenT = 1;
    u0.genSMode = GL_SPHERE_MAP;
    u0.genTMode = GL_SPHERE_MAP;
    state.applyTextureUnits();
    const Call genS{"glTexGeni", double(GL_S), double(GL_TEXTURE_GEN_MODE), double(GL_SPHERE_MAP)};
    const Call genT{"glTexGeni", double(GL_T), double(GL_TEXTURE_GEN_MODE), double(GL_SPHERE_MAP)};
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_TEXTURE_2D), enableCall(GL_TEXTURE_GEN_S), genS,
                                               enableCall(GL_TEXTURE_GEN_T), genT));
    // The enables are remembered and dropped the second time; the two mode calls are not cached
    // and go out again.
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(genS, genT));

    // On another unit the uncached mode also counts as a change, so the unit is selected.
    state.units[1] = u0;
    // Marks the copied requests as already applied, so the generation mode is the one thing left
    // that can cause calls on unit 1.
    state.units[1].applied2D = state.units[1].appliedGenS = state.units[1].appliedGenT = 1;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(genS, genT, active(1), genS, genT));

    u0.clearTexGen();
    // Unit 0 counts as active again, so its two disables need no selection first.
    state.activeUnit = 0;
    state.units[1].clearTexGen();
    // With both the request and the remembered state at 0, unit 1 has no 2D change to apply and
    // the expected calls are unit 0's alone.
    state.units[1].applied2D = 0;
    state.units[1].want2D = 0;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(disableCall(GL_TEXTURE_GEN_S), disableCall(GL_TEXTURE_GEN_T)));
}

TEST_F(RenderStateCalls, CombineParametersFollowTheModeAndTheDirtyFlag) {
    TextureUnitState& u0 = state.units[0];
    u0.want2D = 1;
    u0.addCombineParam(GL_TEXTURE_ENV_COLOR, 7);  // discarded by setEnvMode(GL_COMBINE)
    // Choosing the mode starts an empty parameter list, so the mode has to be set before its
    // parameters are added.
    u0.setEnvMode(GL_COMBINE);
    u0.addCombineParam(GL_COMBINE_RGB, GL_MODULATE);
    u0.addCombineParam(GL_SOURCE0_RGB, GL_TEXTURE);
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_TEXTURE_2D), texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE),
                                               texEnv(GL_COMBINE_RGB, GL_MODULATE), texEnv(GL_SOURCE0_RGB, GL_TEXTURE)));
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::IsEmpty());

    // Writing a value in place goes around addCombineParam, so the dirty flag must be raised by
    // hand. The whole list is then sent again in order, not just the changed pair, while the
    // unchanged mode is left out.
    u0.combineValues[0] = GL_REPLACE;
    u0.combineDirty = 1;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(texEnv(GL_COMBINE_RGB, GL_REPLACE), texEnv(GL_SOURCE0_RGB, GL_TEXTURE)));
    EXPECT_EQ(u0.combineDirty, 0);

    // NV_texture_env_combine4 takes a list the same way; its constant colour goes out once
    // when it changes.
    u0.setEnvMode(GL_COMBINE4_NV);
    u0.addCombineParam(GL_SOURCE3_RGB_NV, GL_CONSTANT);
    u0.setEnvColor(0.5f, 0.25f, 0.25f, 0.125f);
    state.applyTextureUnits();
    // Red 0.5 and alpha 0.125 fold into 0.500125, the same sum the recorder forms.
    const Call envColor{"glTexEnvfv", double(GL_TEXTURE_ENV), double(GL_TEXTURE_ENV_COLOR), 0.5 + 0.125 / 1000};
    EXPECT_THAT(take(), ::testing::ElementsAre(texEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV),
                                               texEnv(GL_SOURCE3_RGB_NV, GL_CONSTANT), envColor));
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::IsEmpty());

    // One pair is already in the list, so these thirty pass the limit; further pairs are dropped
    // and the count stays at the maximum.
    for (int i = 0; i < 30; ++i) u0.addCombineParam(GL_SOURCE0_RGB, i);  // room for twenty pairs only
    EXPECT_EQ(u0.combineCount, TextureUnitState::maxCombineParams);
}

TEST_F(RenderStateCalls, TheConstantColourIsSetOnTheUnitThatWantsIt) {
    state.units[0].want2D = 1;
    state.units[1].want2D = 1;
    state.applyTextureUnits();
    take();
    // Unit 1 is active at this point, so a colour for unit 0 can only reach the right unit after a
    // selection.
    ASSERT_EQ(state.activeUnit, 1);
    state.units[0].setEnvColor(1.0f, 0.0f, 0.0f, 0.5f);
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(
                            active(0), Call{"glTexEnvfv", double(GL_TEXTURE_ENV), double(GL_TEXTURE_ENV_COLOR), 1.0005}));
}

TEST_F(RenderStateCalls, EnablingTheCubeTargetRebindsOnlyOnTheEntryUnit) {
    for (int u : {0, 1}) {
        TextureUnitState& unit = state.units[u];
        unit.want2D = 1;
        unit.texture = &textureA;
    }
    state.activeUnit = 0;
    state.applyTextureUnits();
    take();
    // The texture pointers stay the same, so a bind after this can only come from the change of
    // target.
    for (int u : {0, 1}) {
        state.units[u].want2D = 0;
        state.units[u].wantCube = 1;
    }
    // The entry unit is the one active when the apply starts. Unit 0 is therefore bound again, to
    // GL_TEXTURE_2D because textureA is no cube map, while unit 1 holds the same texture and gets
    // no bind.
    state.activeUnit = 0;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(disableCall(GL_TEXTURE_2D), enableCall(GL_TEXTURE_CUBE_MAP), bind(textureA),
                                               active(1), disableCall(GL_TEXTURE_2D), enableCall(GL_TEXTURE_CUBE_MAP)));
}

TEST_F(RenderStateCalls, CubeCoordinatesUseThreeComponentsAndArraysSwitchOffPerUnit) {
    TextureUnitState& u0 = state.units[0];
    u0.wantCube = 1;
    u0.wantArray = 1;
    // With a cube map wanted, the pointer call passes three components per vertex instead of two.
    u0.pointer = uvw;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_TEXTURE_CUBE_MAP),
                                               Call{"glEnableClientState", double(GL_TEXTURE_COORD_ARRAY)},
                                               coords(3, uvw)));

    // A unit that textures nothing still has its coordinate array switched off in the last pass.
    state.units[2].appliedArray = 1;
    u0.wantArray = 0;
    state.applyTextureUnits();
    // Unit 0 is still client-active and needs no selection; unit 2 does, and it stays selected
    // afterwards.
    EXPECT_THAT(take(), ::testing::ElementsAre(Call{"glDisableClientState", double(GL_TEXTURE_COORD_ARRAY)},
                                               clientActive(2),
                                               Call{"glDisableClientState", double(GL_TEXTURE_COORD_ARRAY)}));
    EXPECT_EQ(state.clientActiveUnit, 2);
}

// The default table, loaded from Mesa, fills every entry: a core entry always, an extension
// entry whenever the driver offers its extension. An entry added to GlDispatch without its
// loading fails here rather than as a null call in the program.
TEST(GlDispatchTable, TheDefaultTableCallsTheDriverForEveryEntry) {
    TestGlContext context(8, 8);
    if (!context.ok()) GTEST_SKIP() << "no GL context";
    // Loading rewrites the global glCaps, so the old values come back when this scope ends.
    const ScopedOverride caps(glCaps);
    loadGlExtensions();
    const GlDispatch table = defaultGlDispatch();
    // Comparing the bytes covers every entry without naming one.
    EXPECT_EQ(std::memcmp(&table, &glDispatch, sizeof table), 0) << "the loaded table is installed";
    // The swap-control flag may come from SDL while the GL string lacks the name, so the loaded
    // flag is asked instead of the string.
    const auto offered = [](const char* extension) {
        return std::string(extension) == "WGL_EXT_swap_control" ? glCaps.WGL_EXT_swap_control
                                                                 : hasGlExtension(extension);
    };
    int extensionEntries = 0;
#define QUORVEL_EXPECT_CORE(member, function) EXPECT_NE(table.member, nullptr) << #function;
// A null entry is acceptable only when the driver does not offer its extension. The count shows
// that the list was not empty.
#define QUORVEL_EXPECT_EXTENSION(member, function, type, extension)                             \
    ++extensionEntries;                                                                         \
    if (!table.member) EXPECT_FALSE(offered(extension)) << #function " is null though the driver offers " extension;
    QUORVEL_GL_CORE_ENTRIES(QUORVEL_EXPECT_CORE)
    QUORVEL_GL_EXTENSION_ENTRIES(QUORVEL_EXPECT_EXTENSION)
#undef QUORVEL_EXPECT_CORE
#undef QUORVEL_EXPECT_EXTENSION
    // Mesa offers everything the show uses but the NV vertex array range: the combiners are
    // the fragment-program emulation's.
    EXPECT_NE(table.combinerInput, nullptr);
    EXPECT_NE(table.fenceSync, nullptr);
    // The one extension Mesa lacks: null here is the correct result of loading, not a gap in the
    // table.
    EXPECT_EQ(table.vertexArrayRange, nullptr);
    EXPECT_GT(extensionEntries, 0);
}

TEST(GlDispatchTable, AScopedTableIsInstalledUntilTheScopeEnds) {
    const GlDispatch before = glDispatch;
    EXPECT_EQ(before.enable, defaultGlDispatch().enable);  // no other test left a table behind
    {
        ScopedGlDispatch recording(recorder());
        // No fixture runs here, so the test empties the shared list itself, before its call and
        // again afterwards.
        calls.clear();
        glDispatch.enable(GL_FOG);
        EXPECT_THAT(calls, ::testing::ElementsAre(enableCall(GL_FOG)));
        calls.clear();
    }
    // The table in force before the scope must be back, entry for entry.
    EXPECT_EQ(std::memcmp(&glDispatch, &before, sizeof before), 0);
}

// The same cache against Mesa: the driver ends up in the state the cache believes in.
TEST(RenderStateOnContext, LeavesTheDriverInTheCachedState) {
    TestGlContext context(32, 32);
    if (!context.ok()) GTEST_SKIP() << "no GL context";
    const ScopedOverride caps(glCaps);
    loadGlExtensions();
    ASSERT_TRUE(glCaps.ARB_multitexture);
    ASSERT_GE(glCaps.maxTextureUnits, 2);

    RenderState state;
    float uv[8] = {};
    state.enable(GL_BLEND);
    state.enable(GL_LIGHTING);
    // Locked while on, so the disable on the next line must not reach the driver; GL_LIGHTING is
    // read back as enabled below.
    state.lock(GL_LIGHTING);
    state.disable(GL_LIGHTING);
    state.units[1].want2D = 1;
    state.units[1].wantArray = 1;
    state.units[1].pointer = uv;
    // Wrapped to 0.75 on its way into the texture matrix.
    state.units[1].offsetS = 1.75f;
    state.units[1].setEnvMode(GL_DECAL);
    state.applyTextureUnits();

    GLint activeTexture = 0, matrixMode = 0, clientActive = 0, envMode = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeTexture);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &clientActive);
    // Texture environment and texture matrix queries answer for the active unit, which the apply
    // left at 1.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    GLfloat textureMatrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
    EXPECT_EQ(activeTexture, GLint(GL_TEXTURE0_ARB + 1));
    EXPECT_EQ(clientActive, GLint(GL_TEXTURE0_ARB + 1));
    EXPECT_EQ(matrixMode, GL_TEXTURE);
    EXPECT_EQ(envMode, GL_DECAL);
    // GL matrices are stored by column, so element 12 is the translation along the first axis.
    EXPECT_FLOAT_EQ(textureMatrix[12], 0.75f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // The array flag and pointer belong to the client-active unit, also 1 after the apply.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, uv);

    state.resetTextureMatrices();
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    // After the reset the matrix is the identity again, so the translation is gone.
    EXPECT_FLOAT_EQ(textureMatrix[12], 0.0f);

    // This goes past the cache, whose activeUnit still says 1; that is acceptable because state is
    // not used again.
    glDispatch.activeTexture(GL_TEXTURE0_ARB);  // unit 0 was never touched
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // GL keeps an error until it is asked for, so a bad enum in an earlier call would show up
    // here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
