/*
 * Checks that RenderState sends the driver only the calls its cache finds necessary, and in which
 * order. Most tests swap the global glDispatch for a recorder that appends each call to the shared
 * list calls, set wanted values on the texture units, run applyTextureUnits() and compare what
 * take() returns. Since take() empties the list, each comparison covers only the calls made since
 * the previous one. The last test runs the same cache on a real context and reads the state back
 * from GL.
 */
#include "platform/render_state.h"

#include "platform/gl_caps.h"
#include "platform/gl_dispatch.h"
#include "tests/support/gl_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr GLenum cubeMap = 0x8513;
constexpr GLenum combine = 0x8570;
constexpr GLenum combineRgb = 0x8571;
constexpr GLenum source0Rgb = 0x8580;

// One recorded GL call: its name and arguments (pointers and floats as their values).
struct Call {
    std::string name;
    // A double holds every 32-bit enum, integer and float exactly, so recorded arguments can be
    // compared with ==. Arguments a call does not have stay 0 or null, on both the recorded and
    // the expected side.
    double a = 0, b = 0, c = 0;
    const void* pointer = nullptr;
    bool operator==(const Call&) const = default;
};
// GoogleTest finds this through the namespace of Call, so it has to stay beside the struct;
// without it a failed comparison would not show readable calls.
void PrintTo(const Call& call, std::ostream* out) {
    *out << call.name << "(" << call.a << ", " << call.b << ", " << call.c << ", " << call.pointer << ")";
}

// Kept outside the fixture so that the lambdas in recorder() can reach it without capturing
// anything.
std::vector<Call> calls;

GlDispatch recorder() {
    GlDispatch d{};
    d.enable = [](GLenum cap) { calls.push_back({"glEnable", double(cap)}); };
    d.disable = [](GLenum cap) { calls.push_back({"glDisable", double(cap)}); };
    d.enableClientState = [](GLenum a) { calls.push_back({"glEnableClientState", double(a)}); };
    d.disableClientState = [](GLenum a) { calls.push_back({"glDisableClientState", double(a)}); };
    // Units are stored as their distance from GL_TEXTURE0_ARB, so GL_TEXTURE0_ARB + 1 is recorded
    // as 1 and matches active(1).
    d.activeTexture = [](GLenum u) { calls.push_back({"glActiveTexture", double(u - GL_TEXTURE0_ARB)}); };
    d.clientActiveTexture = [](GLenum u) { calls.push_back({"glClientActiveTexture", double(u - GL_TEXTURE0_ARB)}); };
    d.texCoordPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
        calls.push_back({"glTexCoordPointer", double(size), double(type), double(stride), p});
    };
    d.texGeni = [](GLenum coord, GLenum name, GLint v) { calls.push_back({"glTexGeni", double(coord), double(name), double(v)}); };
    d.texEnvi = [](GLenum target, GLenum name, GLint v) {
        calls.push_back({"glTexEnvi", double(target), double(name), double(v)});
    };
    d.matrixMode = [](GLenum mode) { calls.push_back({"glMatrixMode", double(mode)}); };
    d.loadIdentity = [] { calls.push_back({"glLoadIdentity"}); };
    d.translatef = [](GLfloat x, GLfloat y, GLfloat z) { calls.push_back({"glTranslatef", x, y, z}); };
    d.bindTexture = [](Texture* t) { calls.push_back({"bind", 0, 0, 0, t}); };
    return d;
}

// These helpers build expected calls in exactly the form recorder() stores them; a change to one
// side needs the same change on the other.
Call enableCall(GLenum cap) { return {"glEnable", double(cap)}; }
Call disableCall(GLenum cap) { return {"glDisable", double(cap)}; }
Call active(int unit) { return {"glActiveTexture", double(unit)}; }
Call clientActive(int unit) { return {"glClientActiveTexture", double(unit)}; }
Call bind(Texture* t) { return {"bind", 0, 0, 0, t}; }
Call texEnv(GLenum name, GLint value) { return {"glTexEnvi", double(GL_TEXTURE_ENV), double(name), double(value)}; }
// The fixed 0 is the stride, so an expected pointer call always means tightly packed floats.
Call coords(int size, const float* p) { return {"glTexCoordPointer", double(size), double(GL_FLOAT), 0, p}; }

// Texture objects are only compared and handed to the recorded bind, never dereferenced.
int textureStorage[4];
Texture* const textureA = reinterpret_cast<Texture*>(&textureStorage[0]);
Texture* const textureB = reinterpret_cast<Texture*>(&textureStorage[1]);

class RenderStateCalls : public ::testing::Test {
protected:
    // Taken during construction, before SetUp() installs the recorder, so TearDown() can restore
    // the earlier table for tests outside this fixture.
    GlDispatch saved = glDispatch;
    RenderState state;
    // Room for four coordinate pairs here and four triples below. The recorder keeps only the
    // addresses, so the contents do not matter.
    float uv[8] = {};
    float uvw[12] = {};

    void SetUp() override {
        glDispatch = recorder();
        calls.clear();
    }
    void TearDown() override { glDispatch = saved; }
    std::vector<Call> take() { return std::exchange(calls, {}); }
};

TEST_F(RenderStateCalls, CachedCapabilitiesSkipRedundantAndLockedChanges) {
    state.enable(GL_LIGHTING);
    state.enable(GL_LIGHTING);
    state.disable(GL_LIGHTING);
    state.disable(GL_LIGHTING);
    // Locked while off, so the enable that follows is dropped. Of the five enable and disable
    // requests only the first and third reach the driver.
    state.lock(GL_LIGHTING);
    state.enable(GL_LIGHTING);
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_LIGHTING), disableCall(GL_LIGHTING)));

    for (GLenum cap : std::initializer_list<GLenum>{GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FOG, GL_LIGHT0, GL_LIGHT7,
                       GL_CULL_FACE, GL_BLEND}) {
        state.enable(cap);
        state.lock(cap);  // locked while on: disable can no longer switch it off
        state.disable(cap);
        EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(cap))) << cap;
    }
}

TEST_F(RenderStateCalls, UncachedCapabilitiesGoStraightToTheDriver) {
    state.lock(GL_NORMALIZE);  // ignored: not one of the cached fifteen
    state.enable(GL_NORMALIZE);
    state.enable(GL_NORMALIZE);
    state.disable(GL_NORMALIZE);
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_NORMALIZE), enableCall(GL_NORMALIZE),
                                               disableCall(GL_NORMALIZE)));
}

TEST_F(RenderStateCalls, TypicalTwoUnitApplyThenNoChangeApplyIssuesNothing) {
    // Unit 0 is active from the start, so its calls need no selection, while unit 1 needs
    // glActiveTexture and, for its array, glClientActiveTexture. The expected list also fixes that
    // unit 0 sets its coordinate pointer before binding and unit 1 after it.
    TextureUnitState& u0 = state.units[0];
    TextureUnitState& u1 = state.units[1];
    u0.want2D = 1;
    u0.texture = textureA;
    u0.wantArray = 1;
    u0.pointer = uv;
    u0.setEnvMode(GL_MODULATE);
    u1.want2D = 1;
    u1.texture = textureB;
    u1.wantArray = 1;
    u1.pointer = uv + 2;
    u1.setEnvMode(GL_ADD);
    state.applyTextureUnits();
    EXPECT_THAT(take(),
                ::testing::ElementsAre(enableCall(GL_TEXTURE_2D),
                                       Call{"glEnableClientState", double(GL_TEXTURE_COORD_ARRAY)},
                                       coords(2, uv), bind(textureA), texEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE),
                                       active(1), enableCall(GL_TEXTURE_2D),
                                       Call{"glClientActiveTexture", 1},
                                       Call{"glEnableClientState", double(GL_TEXTURE_COORD_ARRAY)}, bind(textureB),
                                       coords(2, uv + 2), texEnv(GL_TEXTURE_ENV_MODE, GL_ADD)));
    // Apply does not go back to unit 0; the last unit it selected stays current for whatever runs
    // next.
    EXPECT_EQ(state.activeUnit, 1);
    EXPECT_EQ(state.clientActiveUnit, 1);

    // Every wanted value now equals the applied one, so a second pass has nothing to send.
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::IsEmpty());
}

TEST_F(RenderStateCalls, EnableTexture2DActsOnTheUnitLeftActive) {
    state.units[1].want2D = 1;
    state.units[1].texture = textureB;
    state.applyTextureUnits();
    // Unit 0 wants nothing and is passed over. No client unit is selected either, because no
    // coordinate array was asked for.
    EXPECT_THAT(take(), ::testing::ElementsAre(active(1), enableCall(GL_TEXTURE_2D), bind(textureB)));
    ASSERT_EQ(state.activeUnit, 1);

    // GL_TEXTURE_2D belongs to a unit, so the request goes to activeUnit and also changes that
    // unit's want2D; otherwise the next apply would undo it.
    state.disable(GL_TEXTURE_2D);  // unit 1, without selecting unit 0
    EXPECT_THAT(take(), ::testing::ElementsAre(disableCall(GL_TEXTURE_2D)));
    EXPECT_EQ(state.units[1].want2D, 0);
    EXPECT_EQ(state.units[0].want2D, 0);

    state.enable(GL_TEXTURE_2D);  // enabling again forgets the binding: the texture is bound anew
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_TEXTURE_2D), bind(textureB)));
}

TEST_F(RenderStateCalls, OffsetsAreWrappedWithFmodAndLeaveTheTextureMatrixCurrent) {
    TextureUnitState& u1 = state.units[1];
    u1.want2D = 1;
    // fmod by 1 keeps the sign of its input: 2.25 becomes 0.25, and -1.5 becomes -0.5 rather than
    // 0.5.
    u1.offsetS = 2.25f;
    u1.offsetT = -1.5f;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(active(1), enableCall(GL_TEXTURE_2D),
                                               Call{"glMatrixMode", double(GL_TEXTURE)}, Call{"glLoadIdentity"},
                                               Call{"glTranslatef", 0.25, -0.5, 0}));
    EXPECT_EQ(state.textureMatrixActive, 1);

    state.applyTextureUnits();  // still GL_TEXTURE: no second mode switch; the unit stays active
    EXPECT_THAT(take(), ::testing::ElementsAre(Call{"glLoadIdentity"}, Call{"glTranslatef", 0.25, -0.5, 0}));

    // Unit 1 is still active and the texture matrix still current, so one glLoadIdentity is enough
    // before the mode returns to GL_MODELVIEW. The offsets are zeroed too, which leaves a second
    // reset with no work.
    state.resetTextureMatrices();
    EXPECT_THAT(take(), ::testing::ElementsAre(Call{"glLoadIdentity"}, Call{"glMatrixMode", double(GL_MODELVIEW)}));
    EXPECT_EQ(u1.offsetS, 0);
    EXPECT_EQ(u1.offsetT, 0);
    EXPECT_EQ(state.textureMatrixActive, 0);
    state.resetTextureMatrices();
    EXPECT_THAT(take(), ::testing::IsEmpty());
}

TEST_F(RenderStateCalls, ResetSelectsEachOffsetUnit) {
    state.units[0].want2D = 1;
    state.units[0].offsetS = 0.5f;
    state.units[1].want2D = 1;
    state.units[1].offsetT = 0.25f;
    state.applyTextureUnits();
    // Drops the calls made while setting up, so that the comparison below sees the reset alone.
    take();
    ASSERT_EQ(state.activeUnit, 1);
    // Starting from unit 1, the reset has to select unit 0 and then unit 1 again, clearing each
    // matrix. The mode switch comes once, after both.
    state.resetTextureMatrices();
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
    // With the cache set to unit 0, any work on unit 1 would first have to record active(1), so
    // the empty list shows that the unit was not even selected.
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
    // The generation enables are cached and stay quiet, but the modes are not, so two calls remain
    // on each pass.
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(genS, genT));

    // On another unit the uncached mode also counts as a change, so the unit is selected.
    state.units[1] = u0;
    // Marks the copied unit as already switched on, leaving only the uncached mode calls to be
    // seen for it.
    state.units[1].applied2D = state.units[1].appliedGenS = state.units[1].appliedGenT = 1;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(genS, genT, active(1), genS, genT));

    u0.clearTexGen();
    state.activeUnit = 0;
    state.units[1].clearTexGen();
    // With no target applied or wanted, unit 1 is passed over completely. Its generation flags
    // still count as applied, yet cause no calls; only unit 0 switches its two off.
    state.units[1].applied2D = 0;
    state.units[1].want2D = 0;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(disableCall(GL_TEXTURE_GEN_S), disableCall(GL_TEXTURE_GEN_T)));
}

TEST_F(RenderStateCalls, CombineParametersFollowTheModeAndTheDirtyFlag) {
    TextureUnitState& u0 = state.units[0];
    u0.want2D = 1;
    u0.addCombineParam(GL_TEXTURE_ENV_COLOR, 7);  // discarded by setEnvMode(GL_COMBINE)
    // Choosing the combine mode empties the parameter list, so the mode has to be set before its
    // parameters are added.
    u0.setEnvMode(combine);
    u0.addCombineParam(combineRgb, GL_MODULATE);
    u0.addCombineParam(source0Rgb, GL_TEXTURE);
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(GL_TEXTURE_2D), texEnv(GL_TEXTURE_ENV_MODE, combine),
                                               texEnv(combineRgb, GL_MODULATE), texEnv(source0Rgb, GL_TEXTURE)));
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::IsEmpty());

    // Writing into combineValues directly bypasses the change tracking, so combineDirty must be
    // set by hand. The whole list is then sent again, the unchanged second pair included, but not
    // the mode.
    u0.combineValues[0] = GL_REPLACE;
    u0.combineDirty = 1;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(texEnv(combineRgb, GL_REPLACE), texEnv(source0Rgb, GL_TEXTURE)));
    EXPECT_EQ(u0.combineDirty, 0);

    // Two pairs are already stored, so the first fourteen of these twenty fit and the last six are
    // dropped without writing past the arrays.
    for (int i = 0; i < 20; ++i) u0.addCombineParam(source0Rgb, i);  // room for sixteen pairs only
    EXPECT_EQ(u0.combineCount, TextureUnitState::maxCombineParams);
}

TEST_F(RenderStateCalls, EnablingTheCubeTargetRebindsOnlyOnTheEntryUnit) {
    for (int u : {0, 1}) {
        TextureUnitState& unit = state.units[u];
        unit.want2D = 1;
        unit.texture = textureA;
    }
    state.activeUnit = 0;
    state.applyTextureUnits();
    take();
    for (int u : {0, 1}) {
        state.units[u].want2D = 0;
        state.units[u].wantCube = 1;
    }
    // The previous apply left unit 1 active. Going back to 0 makes unit 0 the entry unit, the one
    // whose texture is bound again after its target changes; unit 1 only switches targets and
    // keeps the binding the cache already holds.
    state.activeUnit = 0;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(disableCall(GL_TEXTURE_2D), enableCall(cubeMap), bind(textureA),
                                               active(1), disableCall(GL_TEXTURE_2D), enableCall(cubeMap)));
}

TEST_F(RenderStateCalls, CubeCoordinatesUseThreeComponentsAndArraysSwitchOffPerUnit) {
    TextureUnitState& u0 = state.units[0];
    u0.wantCube = 1;
    u0.wantArray = 1;
    u0.pointer = uvw;
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(enableCall(cubeMap),
                                               Call{"glEnableClientState", double(GL_TEXTURE_COORD_ARRAY)},
                                               coords(3, uvw)));

    // A unit that textures nothing still has its coordinate array switched off in the last pass.
    state.units[2].appliedArray = 1;
    u0.wantArray = 0;
    // Client state has its own selected unit: the array of unit 0 goes off at once, then unit 2 is
    // reached through glClientActiveTexture alone, with no glActiveTexture.
    state.applyTextureUnits();
    EXPECT_THAT(take(), ::testing::ElementsAre(Call{"glDisableClientState", double(GL_TEXTURE_COORD_ARRAY)},
                                               clientActive(2),
                                               Call{"glDisableClientState", double(GL_TEXTURE_COORD_ARRAY)}));
    EXPECT_EQ(state.clientActiveUnit, 2);
}

// The same cache against Mesa: the driver ends up in the state the cache believes in.
TEST(RenderStateOnContext, LeavesTheDriverInTheCachedState) {
    // A plain TEST without the fixture, so the recorder is not installed and the calls reach GL.
    // The context must be current before loadGlExtensions() queries it.
    TestGlContext context(32, 32);
    if (!context.ok()) GTEST_SKIP() << "no GL context";
    const GlCaps savedCaps = glCaps;
    loadGlExtensions();
    ASSERT_TRUE(glCaps.ARB_multitexture);
    ASSERT_GE(glCaps.maxTextureUnits, 2);

    RenderState state;
    float uv[8] = {};
    state.enable(GL_BLEND);
    state.enable(GL_LIGHTING);
    // Locked while on, so the disable below is ignored and GL must still report lighting as
    // enabled further down.
    state.lock(GL_LIGHTING);
    state.disable(GL_LIGHTING);
    state.units[1].want2D = 1;
    state.units[1].wantArray = 1;
    state.units[1].pointer = uv;
    state.units[1].offsetS = 1.75f;
    state.units[1].setEnvMode(GL_DECAL);
    state.applyTextureUnits();

    GLint activeTexture = 0, matrixMode = 0, clientActive = 0, envMode = 0;
    // The texture environment, texture matrix and enable queries below answer for the active unit,
    // and the array queries for the client unit. They describe unit 1 only because apply leaves it
    // selected in both.
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeTexture);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &clientActive);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    GLfloat textureMatrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
    EXPECT_EQ(activeTexture, GLint(GL_TEXTURE0_ARB + 1));
    EXPECT_EQ(clientActive, GLint(GL_TEXTURE0_ARB + 1));
    EXPECT_EQ(matrixMode, GL_TEXTURE);
    EXPECT_EQ(envMode, GL_DECAL);
    // GL returns matrices column by column, which puts the S translation at index 12. The offset
    // 1.75 wraps to 0.75.
    EXPECT_FLOAT_EQ(textureMatrix[12], 0.75f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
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
    EXPECT_FLOAT_EQ(textureMatrix[12], 0.0f);

    // Selects unit 0 behind the cache's back, so state.activeUnit no longer matches GL; state must
    // not be applied again after this.
    glCaps.glActiveTextureARB(GL_TEXTURE0_ARB);  // unit 0 was never touched
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // GL keeps an error until it is read, so this one check covers all the calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glCaps = savedCaps;
}

}  // namespace
