// What one frame of each render kind tells the driver, recorded through glDispatch: the
// passes and their texture units, the strips, the array locking and the vertex-array-range
// switching, and the state each kind leaves behind.

#include "grid/flat_grid.h"
#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_dispatch.h"
#include "tests/lwo/draw_recorder.h"
#include "tests/lwo/stand_in_texture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using enum GridRenderKind;

namespace {


// Reads the recorder's cached render state, not its list of calls, so it tells how a capability
// stands after the last call rather than during a pass.
bool enabled(const DrawRecorder& r, GLenum cap) { return r.state.enabled[RenderState::cachedCapIndex(cap)] != 0; }

// Indices of the calls named `name`.
std::vector<std::size_t> positionsOf(const DrawRecorder& r, const std::string& name) {
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < r.calls.size(); ++k)
        if (r.calls[k].name == name) at.push_back(k);
    return at;
}

// Checks the n strips of one pass. firstDraw counts strips over the whole frame, so with n = 3 the
// second pass starts at 3. Each strip must have 2n + 2 indices, 8 for n = 3, and take its vertices
// from grid.positions, so this suits only grids drawn from ordinary memory.
void expectStrips(const DrawRecorder& r, const GridSurface& grid, std::size_t firstDraw, const char* what) {
    const int n = grid.gridSize();
    // Guards the indexing below. A failed ASSERT leaves only this helper, not the test that called
    // it.
    ASSERT_GE(r.passes.size(), firstDraw + n) << what;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(r.passes[firstDraw + i].count, 2 * n + 2) << what << " row " << i;
        EXPECT_EQ(r.passes[firstDraw + i].vertices, grid.positions.data()) << what << " row " << i;
    }
    const std::vector<std::size_t> draws = positionsOf(r, "glDrawElements");
    // The strips share one index array, and row i starts 2(n + 1)i entries into it: 0, 8 and 16
    // for n = 3. The addresses are compared, so a copy with equal contents would fail.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(r.calls[draws[firstDraw + i]].pointer, &grid.stripIndices()[2 * (n + 1) * i]) << what << " row " << i;
}

}  // namespace

TEST(GridDrawing, TheLitKindLocksItsArraysAndLeavesTheRangeOnlyForTheStrips) {
    struct Case {
        bool compiledArrays, arrayRange;
    };
    // Runs all four combinations of the two extensions, since locking and range switching must
    // each follow its own flag and not disturb the other.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string("compiled arrays ") + (c.compiledArrays ? "on" : "off") + ", array range " +
                     (c.arrayRange ? "on" : "off"));
        DrawRecorder r;
        glCaps.EXT_compiled_vertex_array = c.compiledArrays;
        glCaps.NV_vertex_array_range = c.arrayRange;  // but no arena: the grid keeps ordinary arrays
        FlatGrid grid(1, 1, LitTextured, 3);
        ASSERT_FALSE(grid.usesFastMemory());
        // Drops whatever the constructor sent, so the counts and call positions below belong to
        // render alone.
        r.clear();
        grid.render();

        expectStrips(r, grid, 0, "lit pass");
        // The recorder takes one snapshot for each strip drawn, so a single pass over a grid of
        // size 3 gives 3.
        ASSERT_EQ(r.passes.size(), 3u);
        for (const PassSnapshot& p : r.passes) {
            EXPECT_TRUE(p.lighting);
            EXPECT_FALSE(p.blend);
            EXPECT_TRUE(p.units[0].enabled);
            EXPECT_EQ(p.units[0].coords, grid.texCoords().data());
            EXPECT_EQ(p.units[0].envMode, GLenum(GL_MODULATE));
            EXPECT_FALSE(p.units[1].enabled);
        }
        const std::vector<std::size_t> draws = positionsOf(r, "glDrawElements");
        const std::vector<std::size_t> locks = positionsOf(r, "glLockArraysEXT");
        const std::vector<std::size_t> unlocks = positionsOf(r, "glUnlockArraysEXT");
        // One lock covers all strips of the pass; locking once per row would give 3 here.
        ASSERT_EQ(locks.size(), c.compiledArrays ? 1u : 0u);
        ASSERT_EQ(unlocks.size(), locks.size());
        if (c.compiledArrays) {
            EXPECT_LT(locks[0], draws.front());
            EXPECT_EQ(r.calls[locks[0]].b, 16);  // (n + 1)² vertices
            EXPECT_GT(unlocks[0], draws.back());
        }
        std::vector<std::size_t> rangeOff, rangeOn;
        // Other arrays are switched through the same two calls, so the range is picked out by its
        // argument.
        for (std::size_t k : positionsOf(r, "glDisableClientState"))
            if (r.calls[k].a == GL_VERTEX_ARRAY_RANGE_NV) rangeOff.push_back(k);
        for (std::size_t k : positionsOf(r, "glEnableClientState"))
            if (r.calls[k].a == GL_VERTEX_ARRAY_RANGE_NV) rangeOn.push_back(k);
        ASSERT_EQ(rangeOff.size(), c.arrayRange ? 1u : 0u);
        ASSERT_EQ(rangeOn.size(), rangeOff.size());
        // Positions exactly one apart leave no room for another call between a switch and the
        // strips next to it.
        if (c.arrayRange) {
            // Off exactly while the strips are drawn.
            EXPECT_EQ(rangeOff[0] + 1, draws.front());
            EXPECT_EQ(rangeOn[0], draws.back() + 1);
        }
    }
}

TEST(GridDrawing, WithFastMemoryTheGridDrawsItsFastCopies) {
    // Static storage lets the allocation lambda name the block without a capture. Each arena in
    // turn gets this same memory, which works because a case's grid and arena are gone before the
    // next case begins.
    alignas(32) static unsigned char block[1 << 16];
    const FastMemoryDriver driver{[](GLsizei size, GLfloat, GLfloat, GLfloat) -> void* {
                                      return size <= GLsizei(sizeof block) ? block : nullptr;
                                  },
                                  [](void*) {}, [](GLsizei, void*) {}};
    DrawRecorder r;
    glCaps.NV_vertex_array_range = 1;
    struct Case {
        // 352 is exactly 128 + 128 + 96, the smallest arena that fits all three pieces; 320 holds
        // the first two and leaves 64 for the third, which needs 96.
        int arenaBytes;
        bool fast;
    };
    // A 3 × 3 grid takes its positions, normals and texture coordinates in pieces of 108,
    // 108 and 72 bytes, rounded up to 128 + 128 + 96; a shortfall leaves it all in ordinary
    // memory.
    for (const Case& c : {Case{1 << 16, true}, Case{352, true}, Case{320, false}}) {
        FastMemoryArena arena(c.arenaBytes, driver);
        // The global is replaced only while the grid is constructed. Putting it back at once means
        // that a failed assertion further down cannot leave it pointing at a local arena that has
        // ended.
        FastMemoryArena* saved = fastMemoryArena;
        fastMemoryArena = &arena;
        // Declared after the arena, so the grid is destroyed first, while the memory its copies
        // lie in still has its arena.
        FlatGrid grid(2, 2, LitTextured, 2);
        fastMemoryArena = saved;
        ASSERT_EQ(grid.usesFastMemory(), c.fast) << c.arenaBytes;
        if (!c.fast) continue;
        grid.update(0);
        // Nine vertices of three floats make 27. After update the fast copies must hold the same
        // values as the ordinary arrays, which remain filled.
        EXPECT_EQ(std::vector<float>(grid.fastCopies().positions, grid.fastCopies().positions + 27), grid.positions);
        EXPECT_EQ(std::vector<float>(grid.fastCopies().normals, grid.fastCopies().normals + 27), grid.normals);
        r.clear();
        grid.render();
        ASSERT_FALSE(r.passes.empty());
        EXPECT_EQ(r.passes[0].vertices, grid.fastCopies().positions);
        EXPECT_EQ(r.passes[0].units[0].coords, grid.fastCopies().texCoords);
        EXPECT_EQ(r.countOf("glDisableClientState"), 0) << "the arrays lie in the range";
    }
}

namespace {

// Register-combiner set-up calls, as the drivers that have them would receive them.
struct CombinerCall {
    std::string name;
    // What these hold depends on the call: a parameter call puts its name in stage, an output call
    // puts the ab register in variable and the sum register in input, and what a call does not
    // have is 0.
    GLenum stage, portion, variable, input;
};
// Global because the lambdas put into glDispatch have no captures and so cannot reach a local
// list.
std::vector<CombinerCall> combinerCalls;

// Sets the extension flag together with the entry points and empties the list. The tests call it
// after making the DrawRecorder and before making the grid, because the grid settles its kind in
// its constructor.
void fakeCombiners() {
    combinerCalls.clear();
    glCaps.NV_register_combiners = 1;
    glDispatch.combinerParameteri = [](GLenum name, GLint) { combinerCalls.push_back({"parameter", name, 0, 0, 0}); };
    glDispatch.combinerParameterfv = [](GLenum name, const GLfloat*) {
        combinerCalls.push_back({"parameter", name, 0, 0, 0});
    };
    glDispatch.combinerInput = [](GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum, GLenum) {
        combinerCalls.push_back({"input", stage, portion, variable, input});
    };
    glDispatch.combinerOutput = [](GLenum stage, GLenum portion, GLenum ab, GLenum, GLenum sum, GLenum, GLenum,
                                   GLboolean, GLboolean, GLboolean) {
        combinerCalls.push_back({"output", stage, portion, ab, sum});
    };
    glDispatch.finalCombinerInput = [](GLenum variable, GLenum input, GLenum, GLenum) {
        combinerCalls.push_back({"final", 0, 0, variable, input});
    };
}

}  // namespace

// Gives its tests a GL context. Each of them starts by asserting gl.ok(), as a fixture member that
// fails to set itself up does not stop the test by itself.
class GridKindDrawing : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the cached textures are released while
    // the context in gl still exists.
    void TearDown() override { textureCache.release(); }
    TestGlContext gl{16, 16};  // the normaliser cube map is built for the bump kinds
};

TEST_F(GridKindDrawing, KindsTheDriverCannotDrawDrawNothing) {
    ASSERT_TRUE(gl.ok());
    DrawRecorder r;
    struct Case {
        const char* what;
        GridRenderKind kind;
        int dot3, combiners;
        GridRenderKind expectedKind;
    };
    const Case cases[] = {
        {"shape only", ShapeOnly, 1, 1, ShapeOnly},
        {"combiners without the extension", BumpCombiners, 1, 0, BumpCombiners},
        {"dot3 without the extensions", BumpDot3, 0, 0, BumpDot3},
    };
    for (const Case& c : cases) {
        glCaps.EXT_texture_env_combine = glCaps.ARB_texture_env_dot3 = c.dot3;
        glCaps.ARB_texture_cube_map = 1;
        glCaps.NV_register_combiners = c.combiners;
        FlatGrid grid(1, 1, c.kind, 2);
        // BumpCombiners and BumpDot3 keep their kind without the extensions and simply draw
        // nothing; BumpSpecularCombiners, in the next test, turns into the lit kind instead.
        EXPECT_EQ(grid.kind(), c.expectedKind) << c.what;
        // Only the first case had the combiners on during construction. From here on no case has
        // them, so render meets the same driver each time.
        glCaps.NV_register_combiners = 0;
        r.clear();
        grid.render();
        EXPECT_TRUE(r.calls.empty()) << c.what;
    }
}

TEST_F(GridKindDrawing, ASpecularGridWithoutCombinersDrawsAsTheLitKind) {
    ASSERT_TRUE(gl.ok());
    DrawRecorder r;
    // Everything the dot3 kind needs is on, so the fallback to the lit kind comes from the
    // register combiners, which this test does not switch on.
    glCaps.EXT_texture_env_combine = glCaps.ARB_texture_env_dot3 = glCaps.ARB_texture_cube_map = 1;
    FlatGrid grid(1, 1, BumpSpecularCombiners, 2);
    EXPECT_EQ(grid.kind(), LitTextured);
    r.clear();
    grid.render();
    expectStrips(r, grid, 0, "lit pass");
    // Two rows in a single pass: the fallback adds no bump or colour pass.
    ASSERT_EQ(r.passes.size(), 2u);
    EXPECT_TRUE(r.passes[0].lighting);
    EXPECT_EQ(r.passes[0].units[0].envMode, GLenum(GL_MODULATE));
}

TEST_F(GridKindDrawing, TheDot3KindDrawsTheBumpThenMultipliesTheColourIn) {
    ASSERT_TRUE(gl.ok());
    DrawRecorder r;
    glCaps.ARB_multitexture = 1;
    glCaps.maxTextureUnits = 2;
    // These flags must be set before the grid is made, as bump data is decided in the constructor:
    // without them a BumpDot3 grid keeps its kind but gets none.
    glCaps.EXT_texture_env_combine = glCaps.ARB_texture_env_dot3 = glCaps.ARB_texture_cube_map = 1;
    FlatGrid grid(1, 1, BumpDot3, 3);
    ASSERT_TRUE(grid.hasBumpData());
    // The colour texture comes first and the normal map second.
    grid.useTextures(standInTexture(2), standInTexture(1));
    // Lighting is on beforehand, so the bump pass has to switch it off itself and the colour pass
    // has to find it on again.
    r.state.enable(GL_LIGHTING);

    // The second frame starts from the texture state the first one left, which would expose a
    // set-up step skipped because a cached value already looks right.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        r.clear();
        grid.render();
        // Two passes of three strips: the bump pass takes snapshots 0 to 2 and the colour pass 3
        // to 5.
        ASSERT_EQ(r.passes.size(), 6u);
        expectStrips(r, grid, 0, "dot3 pass");
        expectStrips(r, grid, 3, "colour pass");
        for (int k = 0; k < 3; ++k) {
            const PassSnapshot& bump = r.passes[k];
            EXPECT_FALSE(bump.lighting);
            EXPECT_FALSE(bump.blend);
            EXPECT_EQ(bump.units[0].texture, grid.bumpTexture());
            EXPECT_EQ(bump.units[0].coords, grid.bumpTexCoords().data());
            EXPECT_EQ(bump.units[0].envMode, GLenum(GL_REPLACE));
            const PassSnapshot& colour = r.passes[3 + k];
            EXPECT_TRUE(colour.lighting);
            EXPECT_TRUE(colour.blend);
            // Source times destination colour plus nothing: a bump result of 0.5 under a colour of
            // 0.8 ends as 0.4.
            EXPECT_EQ(colour.blendSource, GLenum(GL_DST_COLOR));
            EXPECT_EQ(colour.blendDestination, GLenum(GL_ZERO));
            EXPECT_EQ(colour.units[0].texture, grid.colorTexture());
            EXPECT_EQ(colour.units[0].coords, grid.texCoords().data());
            EXPECT_EQ(colour.units[0].envMode, GLenum(GL_REPLACE));
            EXPECT_FALSE(colour.units[1].enabled);
        }
        // The dot3 list goes out on every frame, although unit 1 stays in combine mode.
        int dot3 = 0;
        // The whole comparison is worked out before the addition, so each matching call adds one
        // and any other adds zero.
        for (const DrawCall& call : r.calls)
            dot3 += call.name == "glTexEnvi" && call.a == GL_COMBINE_RGB && call.b == GL_DOT3_RGBA_EXT;
        EXPECT_EQ(dot3, 1);
        EXPECT_EQ(r.state.units[1].appliedEnvMode, GL_COMBINE);
        EXPECT_EQ(r.state.units[1].appliedCube, 0);
        // The colour pass leaves blending on. The next frame's bump pass is expected to draw
        // unblended, so it depends on the switch-off at the end of this loop body.
        EXPECT_TRUE(enabled(r, GL_BLEND));
        EXPECT_TRUE(enabled(r, GL_LIGHTING));
        r.state.disable(GL_BLEND);  // as the effects do before every render
    }
}


TEST_F(GridKindDrawing, BumpKindsWithoutANormalMapDrawAsTheLitKind) {
    ASSERT_TRUE(gl.ok());
    struct Case {
        GridRenderKind kind;
        Texture* bump;
    };
    StandInTexture unread;  // a picture that could not be read: no GL object
    for (const Case& c : {Case{BumpDot3, nullptr}, Case{BumpDot3, &unread}, Case{BumpCombiners, nullptr},
                          Case{BumpSpecularCombiners, &unread}}) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)));
        DrawRecorder r;
        glCaps.EXT_texture_env_combine = glCaps.ARB_texture_env_dot3 = glCaps.ARB_texture_cube_map = 1;
        fakeCombiners();
        FlatGrid grid(1, 1, c.kind, 2);
        // The bump arrays are there, so the lit pass below must come from the missing normal map
        // and not from missing geometry.
        ASSERT_TRUE(grid.hasBumpData());
        grid.useTextures(nullptr, c.bump);
        r.clear();
        grid.render();
        ASSERT_EQ(r.passes.size(), 2u);
        for (const PassSnapshot& p : r.passes) {
            EXPECT_TRUE(p.lighting);
            EXPECT_FALSE(p.blend);
            EXPECT_EQ(p.units[0].envMode, GLenum(GL_MODULATE));
            EXPECT_EQ(p.units[0].coords, grid.texCoords().data());
        }
        // fakeCombiners emptied the list before the grid was made, so this covers construction as
        // well as rendering.
        EXPECT_TRUE(combinerCalls.empty());
    }
}

TEST_F(GridKindDrawing, TheCombinerKindsLayDiffuseColourAndSpecularPasses) {
    ASSERT_TRUE(gl.ok());
    struct Case {
        GridRenderKind kind;
        int passes;
    };
    for (const Case& c : {Case{BumpCombiners, 2}, Case{BumpSpecularCombiners, 3}}) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)));
        DrawRecorder r;
        glCaps.ARB_multitexture = 1;
        glCaps.maxTextureUnits = 2;
        glCaps.ARB_texture_cube_map = 1;
        fakeCombiners();
        FlatGrid grid(1, 1, c.kind, 2);
        ASSERT_EQ(grid.kind(), c.kind);
        // Half vectors are built only for the specular kind; the plain combiner kind works from
        // the light vectors alone.
        ASSERT_EQ(!grid.halfVectors().empty(), c.kind == BumpSpecularCombiners);
        grid.useTextures(nullptr, standInTexture(1));
        r.clear();
        combinerCalls.clear();
        grid.render();

        // With n = 2 each pass is two strips, so diffuse starts at snapshot 0, colour at 2 and
        // specular, if drawn, at 4.
        ASSERT_EQ(r.passes.size(), std::size_t(2 * c.passes));
        // Diffuse: the normal map against the normalised light vector, nothing blended.
        EXPECT_FALSE(r.passes[0].blend);
        EXPECT_EQ(r.passes[0].units[0].coords, grid.bumpTexCoords().data());
        // This is the state after the whole frame, not during the first pass, so unit 1 holds the
        // array of the last combiner pass: half vectors if the specular pass ran, light vectors
        // otherwise.
        EXPECT_EQ(r.state.units[1].pointer, c.kind == BumpSpecularCombiners ? grid.halfVectors().data()
                                                                            : grid.lightVectors().data());
        // Colour: multiplied in.
        EXPECT_TRUE(r.passes[2].blend);
        EXPECT_EQ(r.passes[2].blendSource, GLenum(GL_DST_COLOR));
        EXPECT_EQ(r.passes[2].blendDestination, GLenum(GL_ZERO));
        EXPECT_EQ(r.passes[2].units[0].coords, grid.texCoords().data());
        EXPECT_EQ(r.passes[2].units[0].envMode, GLenum(GL_REPLACE));
        if (c.passes == 3) {
            // Specular: added in proportion to the self-shadowing left in destination alpha.
            EXPECT_EQ(r.passes[4].blendSource, GLenum(GL_DST_ALPHA));
            // Source times destination alpha is added to what is there: a highlight of 0.6 where
            // alpha is 0.5, over a colour of 0.3, gives 0.6. Where alpha is 0 nothing is added.
            EXPECT_EQ(r.passes[4].blendDestination, GLenum(GL_ONE));
        }

        // Every combiner pass switches the combiners on for its strips and off after them.
        std::vector<std::size_t> on, off;
        for (std::size_t k = 0; k < r.calls.size(); ++k) {
            if (r.calls[k].a != GL_REGISTER_COMBINERS_NV) continue;
            if (r.calls[k].name == "glEnable") on.push_back(k);
            if (r.calls[k].name == "glDisable") off.push_back(k);
        }
        const std::vector<std::size_t> draws = positionsOf(r, "glDrawElements");
        // The colour pass works without combiners, so they go on once for BumpCombiners and twice
        // for the specular kind.
        ASSERT_EQ(on.size(), std::size_t(c.passes - 1));
        EXPECT_LT(on[0], draws[0]);
        EXPECT_GT(off[0], draws[1]);
        // Draw 2 is the first strip of the colour pass, which must already run without the
        // combiners.
        EXPECT_LT(off[0], draws[2]);
        // The number of switch-offs is not checked, but the plain kind needs at least two to pass:
        // off[0] came before draw 2, and this one must follow the last colour strip.
        EXPECT_GT(off.back(), draws.back());

        // The diffuse pass sets up two general combiners and the final one; the specular
        // pass its own (its final G input is zero: it writes no alpha).
        int finals = 0, diffuseG = 0;
        for (const CombinerCall& call : combinerCalls) {
            finals += call.name == "final";
            diffuseG += call.name == "final" && call.variable == GL_VARIABLE_G_NV && call.input == GL_SPARE0_NV;
        }
        // The final combiner has seven inputs, A to G, each set once per combiner pass: 7 for the
        // plain kind and 14 for the specular one.
        EXPECT_EQ(finals, 7 * (c.passes - 1));
        // Input G supplies the alpha that is written. Only the diffuse pass feeds it from spare 0,
        // leaving in destination alpha the value that the specular blend reads.
        EXPECT_EQ(diffuseG, 1);
        EXPECT_TRUE(enabled(r, GL_BLEND));
        // Unit 1's cube map is asked off; the next apply switches it off.
        EXPECT_FALSE(r.state.units[1].wantCube);
    }
}
