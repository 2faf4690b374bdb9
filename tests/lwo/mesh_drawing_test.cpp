// Which passes a surface draws and what each pass asks of the texture units, recorded call
// by call; the mesh's three passes; morph chains; sprites; fast memory.

#include "anim/envelope.h"
#include "platform/settings.h"
#include "lwo/mesh.h"
#include "lwo/morph_node.h"
#include "lwo/particle_view.h"
#include "platform/gl/fast_memory_arena.h"
#include "tests/lwo/draw_recorder.h"
#include "tests/lwo/stand_in_texture.h"
#include "tests/support/plain_memory_driver.h"
#include "tests/support/scoped_override.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The texture of a channel: stand-in number `channel`.
Texture* fake(int channel) { return standInTexture(static_cast<std::size_t>(channel)); }

// Names parameterised cases after their `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest builds test names from this, so each table's names must be unique and made of
    // letters, digits or underscores.
    return info.param.name;
}

// A unit quad on one surface with coordinates and a texture on every projected channel.
std::unique_ptr<Surface> quadSurface(std::uint32_t flags) {
    auto s = std::make_unique<Surface>();
    s->flags = flags;
    VertexStream& b = s->base;
    // Corners run (0,0), (1,0), (1,1), (0,1), and the texture coordinates below repeat the same
    // pattern, so a vertex's s and t equal its x and y.
    b.setPositions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    b.setNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    b.vertexCount = 4;
    // Index 2 comes second on purpose of no other test than the immediate-mode one, which tells
    // indexed order from array order by it.
    b.indices = {0, 2, 1, 0, 3, 2};
    b.triangleCount = 2;
    b.firstIndex = 0;
    // Inclusive, so the range 0 to 3 covers four vertices, which is the count the array-lock test
    // expects.
    b.lastIndex = 3;
    for (int c : {ColorChannel, LuminosityChannel, DiffuseChannel, ReflectionChannel})
        b.setTexCoords(c, {0, 0, 1, 0, 1, 1, 0, 1});
    for (int c = 0; c < textureChannelCount; ++c) s->textures[c] = fake(c);
    return s;
}

struct UnitWant {
    int channel = -1;  // -1: the unit is off
    bool sphere = false;
    GLenum env = 0;
};
UnitWant off() { return {}; }
UnitWant coords(int channel, GLenum env) { return {channel, false, env}; }
UnitWant sphere(int channel, GLenum env) { return {channel, true, env}; }

// The factors default to adding onto the frame buffer, so a case that writes just `true` for blend
// expects GL_SRC_ALPHA, GL_ONE. They are not compared when blend is false.
struct PassWant {
    UnitWant unit0, unit1;
    bool blend;
    GLenum source = GL_SRC_ALPHA, destination = GL_ONE;
};

// The combiner defaults to off, so the two-value sets below describe cards without it.
struct Caps {
    bool multitexture, envAdd, combine4 = false;
};
const Caps both{true, true}, multitextureOnly{true, false}, none{false, false};
// The second set has the combiner but a single unit, which separates the need for the extension
// from the need for a second unit.
const Caps withCombine4{true, true, true}, combine4OneUnit{false, false, true};

// Passes are listed in drawing order, and their number is checked too, so an extra pass fails a
// case just as a missing one does.
struct PassCase {
    const char* name;
    std::uint32_t flags;
    Caps caps;
    std::vector<PassWant> passes;
};
// GoogleTest finds this by argument type and prints the case's name on failure instead of the raw
// bytes of the structure.
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

void expectUnit(const UnitSnapshot& got, const UnitWant& want, const Surface& s, const std::string& where) {
    if (want.channel < 0) {
        EXPECT_FALSE(got.enabled) << where;
        return;
    }
    // An ASSERT in a helper returns from the helper alone, so a unit that is unexpectedly off
    // gives one failure here and the caller still checks the rest of the pass.
    ASSERT_TRUE(got.enabled) << where;
    EXPECT_EQ(got.texture, fake(want.channel)) << where;
    EXPECT_EQ(got.sphereMapped, want.sphere) << where;
    // Sphere mapping generates its coordinates, so no array may be applied to that unit; otherwise
    // it must be exactly this surface's array for the channel.
    EXPECT_EQ(got.coords, want.sphere ? nullptr : s.base.texCoords[want.channel]) << where;
    EXPECT_EQ(got.envMode, want.env) << where;
}

// Defined ahead of the table because the table copies it while it is being initialised.
const PassWant colorPass{coords(0, GL_MODULATE), off(), false};
// Channel numbers here are 0 colour, 1 specular, 2 luminosity, 3 diffuse, 5 reflection image and 6
// reflection map. Take colour with specular: where the units can add, unit 1 adds the specular map
// in the same pass; without that extension the same sum takes a second pass blended with GL_ONE. A
// transparent surface gets the second pass even with both extensions, and its specular pass then
// blends by GL_ONE_MINUS_SRC_ALPHA while its luminosity pass still adds.
const PassCase passCases[] = {
    {"Untextured", 0, both, {{off(), off(), false}}},
    {"Colour", HasColorMap, none, {colorPass}},
    {"ColourAndSpecularTwoUnitsAdding", HasColorMap | HasSpecularMap, both,
     {{coords(0, GL_MODULATE), sphere(1, GL_ADD), false}}},
    {"ColourAndSpecularWithoutEnvAdd", HasColorMap | HasSpecularMap, multitextureOnly,
     {colorPass, {sphere(1, GL_REPLACE), off(), true, GL_SRC_ALPHA, GL_ONE}}},
    {"TransparentColourAndSpecular", HasColorMap | HasSpecularMap | Transparent, both,
     {{coords(0, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {sphere(1, GL_REPLACE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}},
    {"ColourAndLuminosityTwoUnitsAdding", HasColorMap | HasLuminosityMap, both,
     {{coords(0, GL_MODULATE), coords(2, GL_ADD), false}}},
    {"ColourAndLuminosityOneUnit", HasColorMap | HasLuminosityMap, none,
     {colorPass, {coords(2, GL_REPLACE), off(), true}}},
    {"TransparentColourAndLuminosity", HasColorMap | HasLuminosityMap | Transparent, both,
     {{coords(0, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {coords(2, GL_REPLACE), off(), true}}},
    {"LuminosityAloneHasNoBasePass", HasLuminosityMap | Additive, both, {{coords(2, GL_REPLACE), off(), true}}},
    {"ColourAndDiffuseOnTwoUnits", HasColorMap | HasDiffuseMap, multitextureOnly,
     {{coords(0, GL_MODULATE), coords(3, GL_MODULATE), false}}},
    {"ColourAndDiffuseOnOneUnit", HasColorMap | HasDiffuseMap, none, {colorPass}},
    {"DiffuseAlone", HasDiffuseMap, none, {{coords(3, GL_MODULATE), off(), false}}},
    {"ReflectionAndSpecularOnTwoUnits", HasColorMap | HasReflectionMap | HasSpecularMap, multitextureOnly,
     {colorPass, {coords(6, GL_MODULATE), sphere(1, GL_MODULATE), true}}},
    {"ReflectionAndSpecularOnOneUnit", HasColorMap | HasReflectionMap | HasSpecularMap, none,
     {colorPass, {sphere(1, GL_REPLACE), off(), true}}},
    {"ReflectionMapWithoutSpecularAddsNothing", HasColorMap | HasReflectionMap, both, {colorPass}},
    {"SpecularWithDiffuse", HasDiffuseMap | HasSpecularMap, both,
     {{coords(3, GL_MODULATE), off(), false}, {sphere(1, GL_REPLACE), off(), true}}},
    {"ColourLuminosityAndDiffuse", HasColorMap | HasLuminosityMap | HasDiffuseMap, none,
     {colorPass, {coords(2, GL_REPLACE), off(), true}}},
    {"ReflectionImage", HasColorMap | HasReflectionImage, both,
     {colorPass, {sphere(5, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}},
    // A combiner with four inputs mixes the image into the pass that draws an opaque surface.
    {"ReflectionImageMixedIntoTheColourPass", HasColorMap | HasReflectionImage, withCombine4,
     {{coords(0, GL_MODULATE), sphere(5, GL_COMBINE4_NV), false}}},
    {"ReflectionImageMixedIntoTheLitPass", HasReflectionImage | DoubleSided, combine4OneUnit,
     {{sphere(5, GL_COMBINE4_NV), off(), false}}},
    {"ReflectionImageWithColourOnOneUnitTakesTwoPasses", HasColorMap | HasReflectionImage, combine4OneUnit,
     {colorPass, {sphere(5, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}},
    {"ReflectionImageOnATransparentSurfaceTakesTwoPasses", HasColorMap | HasReflectionImage | Transparent,
     withCombine4,
     {{coords(0, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {sphere(5, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}},
    {"ReflectionImageOnAnAlphaTestedSurfaceTakesTwoPasses", HasColorMap | HasReflectionImage | AlphaTested,
     withCombine4, {colorPass, {sphere(5, GL_MODULATE), off(), true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}},
};

class SurfacePassChoice : public ::testing::TestWithParam<PassCase> {};

// Runs one surface through drawSurface() under the case's capabilities and compares each recorded
// pass with the table, then checks the state the draw leaves behind for whatever is drawn next.
TEST_P(SurfacePassChoice, TextureChannelsAndExtensionsChooseThePasses) {
    const PassCase& c = GetParam();
    DrawRecorder rec;
    glCaps.ARB_multitexture = c.caps.multitexture;
    glCaps.EXT_texture_env_add = c.caps.envAdd;
    glCaps.NV_texture_env_combine4 = c.caps.combine4;
    // The unit count has to agree with the extension: one unit stands for a card without
    // multitexture.
    glCaps.maxTextureUnits = c.caps.multitexture ? 4 : 1;
    // Lighting is switched on first, so that a pass drawn unlit and the return to lit drawing
    // afterwards can both be seen.
    rec.state.enable(GL_LIGHTING);
    auto s = quadSurface(c.flags);
    s->drawSurface(0);
    // Must stop the test on a mismatch, since the loop below indexes the recorded passes by the
    // expected count.
    ASSERT_EQ(rec.passes.size(), c.passes.size());
    for (std::size_t i = 0; i < c.passes.size(); ++i) {
        const std::string where = "pass " + std::to_string(i + 1);
        const PassSnapshot& got = rec.passes[i];
        const PassWant& want = c.passes[i];
        expectUnit(got.units[0], want.unit0, *s, where + ", unit 0");
        expectUnit(got.units[1], want.unit1, *s, where + ", unit 1");
        EXPECT_EQ(got.blend, want.blend) << where;
        if (want.blend) {
            EXPECT_EQ(got.blendSource, want.source) << where;
            EXPECT_EQ(got.blendDestination, want.destination) << where;
        }
        // Two triangles of three indices; every pass has to draw the whole surface again.
        EXPECT_EQ(got.count, 6) << where;
    }
    // The reflection image's own pass is drawn unlit, a pass mixing it in lit; lighting comes
    // back afterwards. Either way the blending is left on, by source alpha.
    if (c.flags & HasReflectionImage) {
        // One expected pass means the image was mixed in, so that pass is lit; with two, the last
        // is the image's own and unlit.
        EXPECT_EQ(rec.passes.back().lighting, c.passes.size() == 1);
        EXPECT_TRUE(rec.state.enabled[RenderState::cachedCapIndex(GL_BLEND)]);
        // Read from the recorder, not from the last snapshot: a mixed pass itself is drawn with
        // blending off, so the blending seen here was set after its draw.
        EXPECT_EQ(rec.blendSource, GLenum(GL_SRC_ALPHA));
        EXPECT_EQ(rec.blendDestination, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    }
    EXPECT_TRUE(rec.state.enabled[RenderState::cachedCapIndex(GL_LIGHTING)]);
    ASSERT_FALSE(rec.calls.empty());
    // The draw ends by resetting the current colour; b holds the alpha, so the next draw starts
    // from full opacity.
    EXPECT_EQ(rec.calls.back().name, "glColor4f");
    EXPECT_EQ(rec.calls.back().b, 1.0);
}
INSTANTIATE_TEST_SUITE_P(Surfaces, SurfacePassChoice, ::testing::ValuesIn(passCases), caseName<PassCase>);

// Material, alpha test and culling of a surface whose diffuse opacity is 0.4 and whose alpha
// reference is 0.75.
struct MaterialCase {
    const char* name;
    std::uint32_t flags;
    bool alphaTest, cullFace;
    // The two differ in the plain case because the 0.4 opacity is set on the diffuse colour alone,
    // leaving the ambient material with alpha 1.
    float ambientAlpha, diffuseAlpha;  // of the GL_AMBIENT and GL_DIFFUSE materials
};
void PrintTo(const MaterialCase& c, std::ostream* out) { *out << c.name; }

const MaterialCase materialCases[] = {
    // With a colour map the ambient and diffuse material is white with the opacity.
    {"AlphaTestedDoubleSidedColourMap", AlphaTested | DoubleSided | HasColorMap, true, false, 0.4f, 0.4f},
    // Without one the ambient material is the colour, the diffuse one the diffuse colour.
    {"PlainSingleSided", 0, false, true, 1.0f, 0.4f},
};

class SurfaceMaterial : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(SurfaceMaterial, AlphaTestAndCulling) {
    const MaterialCase& c = GetParam();
    DrawRecorder rec;
    auto s = quadSurface(c.flags);
    s->diffuse[3] = 0.4f;
    s->alphaRef = 0.75f;
    s->drawSurface(0);
    ASSERT_EQ(rec.passes.size(), 1u);
    EXPECT_EQ(rec.passes[0].alphaTest, c.alphaTest);
    EXPECT_EQ(rec.passes[0].cullFace, c.cullFace);
    // An opacity of 0.4 does not turn blending on by itself; neither case carries the Transparent
    // or Additive flag.
    EXPECT_FALSE(rec.passes[0].blend);
    EXPECT_EQ(rec.countOf("glAlphaFunc"), c.alphaTest ? 1 : 0);
    int materials = 0;
    for (const DrawCall& call : rec.calls) {
        if (call.name == "glAlphaFunc") {
            // With GL_LEQUAL fragments pass when their alpha is at most the reference: 0.5 is
            // drawn here, 1.0 is rejected.
            EXPECT_EQ(call.a, GL_LEQUAL);
            EXPECT_FLOAT_EQ(float(call.b), 0.75f);
        }
        if (call.name == "glMaterialfv" && call.a == GL_AMBIENT) {
            EXPECT_FLOAT_EQ(float(call.b), c.ambientAlpha);
            ++materials;
        }
        if (call.name == "glMaterialfv" && call.a == GL_DIFFUSE) {
            EXPECT_FLOAT_EQ(float(call.b), c.diffuseAlpha);
            ++materials;
        }
    }
    // The checks inside the loop would pass silently if no material were set. This demands exactly
    // one ambient and one diffuse call.
    EXPECT_EQ(materials, 2);
}
INSTANTIATE_TEST_SUITE_P(Surfaces, SurfaceMaterial, ::testing::ValuesIn(materialCases), caseName<MaterialCase>);

struct ScrollCase {
    const char* name;
    Vec3 velocity;
    double frame;
    float s, t;  // the expected offsets
};
void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

// Equal products of velocity and frame give equal offsets: 1 × 30 and 2 × 15 both come to 0.999 of
// a repeat. In the middle case the components add up to zero, which counts as no scrolling at all,
// so both offsets stay 0 although each component alone is not.
const ScrollCase scrollCases[] = {
    {"AlongSAfterThirtyFrames", {1, 0, 0}, 30, 0.999f, 0},
    {"CancellingVelocityStaysPut", {1, -1, 0}, 30, 0, 0},
    {"AlongTAfterFifteenFrames", {0, 2, 0}, 15, 0, 0.999f},
};

class SurfaceScrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(SurfaceScrolling, FollowsTheChannelVelocity) {
    const ScrollCase& c = GetParam();
    DrawRecorder rec;
    auto s = quadSurface(HasColorMap);
    s->velocities[ColorChannel] = c.velocity;
    s->drawSurface(c.frame);
    ASSERT_EQ(rec.passes.size(), 1u);
    // The snapshot holds the offsets in force at the moment of the draw, so an offset set too late
    // would show as a mismatch.
    EXPECT_NEAR(rec.passes[0].units[0].offsetS, c.s, 1e-6);
    EXPECT_NEAR(rec.passes[0].units[0].offsetT, c.t, 1e-6);
    // A scrolled pass moves the texture matrix and puts the modelview matrix back after.
    const bool scrolls = c.s + c.t != 0;
    // A surface that isn't scrolled must not touch the matrix at all.
    EXPECT_EQ(rec.countOf("glTranslatef"), scrolls ? 1 : 0);
    if (scrolls) {
        // The colour reset is still the final call, so the matrix work is finished before it.
        EXPECT_EQ(rec.calls.back().name, "glColor4f");
    }
    // The state must not go on believing that the texture matrix is selected, or later matrix
    // calls would land on the wrong stack.
    EXPECT_EQ(rec.state.textureMatrixActive, 0);
}
INSTANTIATE_TEST_SUITE_P(Channels, SurfaceScrolling, ::testing::ValuesIn(scrollCases), caseName<ScrollCase>);

// Client arrays: compiled vertex arrays are locked around the draw, and arrays outside the
// fast-memory range switch the range off around it.
struct SubmissionCase {
    const char* name;
    bool compiled, range, inFastMemory;
    std::vector<std::string> calls;  // every recorded call but the culling switch
};
void PrintTo(const SubmissionCase& c, std::ostream* out) { *out << c.name; }

// Order matters as well as presence: the range goes off after the lock and comes back before the
// unlock. Arrays already in fast memory leave the range on, and without either extension the draw
// stands alone.
const SubmissionCase submissionCases[] = {
    {"CompiledOutsideTheRange", true, true, false,
     {"glLockArraysEXT", "glDisableClientState", "glDrawElements", "glEnableClientState", "glUnlockArraysEXT"}},
    {"CompiledInFastMemory", true, true, true, {"glLockArraysEXT", "glDrawElements", "glUnlockArraysEXT"}},
    {"RangeWithoutCompiledArrays", false, true, false,
     {"glDisableClientState", "glDrawElements", "glEnableClientState"}},
    {"PlainArrays", false, false, false, {"glDrawElements"}},
};

class TriangleSubmission : public ::testing::TestWithParam<SubmissionCase> {};

TEST_P(TriangleSubmission, WrapsTheDrawAsTheExtensionsNeed) {
    const SubmissionCase& c = GetParam();
    DrawRecorder rec;
    glCaps.EXT_compiled_vertex_array = c.compiled;
    glCaps.NV_vertex_array_range = c.range;
    auto s = quadSurface(0);
    // Just the mark is set; the arrays stay in ordinary memory, which is harmless because the
    // recorded draw never reads them.
    s->base.inFastMemory = c.inFastMemory;
    // Called directly rather than through drawSurface(), so the list holds no material, texture
    // unit or array pointer calls.
    s->drawTriangles();
    std::vector<std::string> names;
    for (const DrawCall& call : rec.calls) {
        // A surface without DoubleSided turns culling on, which has nothing to do with the
        // wrapping. A glDisable is not skipped and would fail the comparison.
        if (call.name == "glEnable") continue;
        names.push_back(call.name);
        if (call.name == "glLockArraysEXT") {
            EXPECT_EQ(call.a, 0);  // first index 0, four vertices locked
            EXPECT_EQ(call.b, 4);
        }
        // Matches both the enable and the disable entry; the range is the one client state this
        // step may switch.
        if (call.name.find("ClientState") != std::string::npos) {
            EXPECT_EQ(call.a, GL_VERTEX_ARRAY_RANGE_NV);
        }
        if (call.name == "glDrawElements") {
            EXPECT_EQ(call.a, 6);
            // The indices are passed by address from the stream's own vector, not from a copy.
            EXPECT_EQ(call.pointer, s->base.indices.data());
        }
    }
    EXPECT_EQ(names, c.calls);
}
INSTANTIATE_TEST_SUITE_P(ClientArrays, TriangleSubmission, ::testing::ValuesIn(submissionCases),
                         caseName<SubmissionCase>);

TEST(SurfacePasses, ImmediateModeWhenClientArraysAreOff) {
    DrawRecorder rec;
    // The recorder's destructor sets this back to 0, so later tests get client arrays again.
    renderSettings.noClientArrays = 1;
    glCaps.ARB_multitexture = 1;
    // Two units let colour and diffuse share one pass, which makes the coordinate calls twice the
    // vertex calls.
    glCaps.maxTextureUnits = 2;
    auto s = quadSurface(HasColorMap | HasDiffuseMap);
    s->drawSurface(0);
    ASSERT_EQ(rec.passes.size(), 1u);
    EXPECT_EQ(rec.passes[0].draw, "immediate");
    EXPECT_EQ(rec.countOf("glVertex3fv"), 6);
    EXPECT_EQ(rec.countOf("glNormal3fv"), 6);
    EXPECT_EQ(rec.countOf("glMultiTexCoord2fv"), 12);  // two units per vertex
    EXPECT_EQ(rec.countOf("glDrawElements"), 0);
    // Vertex 2 of the first triangle is index 2: (1, 1).
    std::vector<DrawCall> vertices;
    for (const DrawCall& c : rec.calls)
        if (c.name == "glVertex3fv") vertices.push_back(c);
    // The index list starts 0, 2, 1. Walking the arrays in plain order would put (1, 0) here
    // instead, and the check of b would fail.
    EXPECT_EQ(vertices[1].a, 1);
    EXPECT_EQ(vertices[1].b, 1);
}

TEST(MeshPasses, EachPassDrawsItsOwnSurfaces) {
    DrawRecorder rec;
    Mesh mesh;
    // A mesh without surfaces must answer no to both questions.
    EXPECT_EQ(mesh.hasTransparent(), 0);
    EXPECT_EQ(mesh.hasAdditive(), 0);
    // The position in this list is the surface's number below: 0 opaque, 1 additive, 2
    // transparent, 3 double sided. The casts give the braced list a single element type.
    for (std::uint32_t f : {0u, std::uint32_t(Additive), std::uint32_t(Transparent), std::uint32_t(DoubleSided)}) {
        mesh.surfaces.push_back(quadSurface(f));
        mesh.surfaces.back()->mesh = &mesh;
    }
    // The count is a separate field that pushing into the vector does not update, so it is set by
    // hand to match.
    mesh.surfaceCount = 4;
    EXPECT_EQ(mesh.hasTransparent(), 1);
    EXPECT_EQ(mesh.hasAdditive(), 1);

    // Tells which surfaces were drawn by the address of their positions, which differs for each.
    // It clears the recorder before drawing, not after, so the checks that follow a call can still
    // look at the passes it left.
    auto passOf = [&](auto draw) {
        rec.clear();
        draw();
        std::vector<const void*> drawn;
        for (const PassSnapshot& p : rec.passes) drawn.push_back(p.vertices);
        return drawn;
    };
    const void* p0 = mesh.surfaces[0]->base.positions;
    const void* p1 = mesh.surfaces[1]->base.positions;
    const void* p2 = mesh.surfaces[2]->base.positions;
    const void* p3 = mesh.surfaces[3]->base.positions;
    // Double sided changes culling, not the pass, so surface 3 is drawn with the opaque ones, in
    // list order.
    EXPECT_EQ(passOf([&] { mesh.drawOpaque(0); }), (std::vector<const void*>{p0, p3}));
    EXPECT_EQ(passOf([&] { mesh.drawAdditive(0); }), (std::vector<const void*>{p1}));
    EXPECT_EQ(rec.passes[0].blendDestination, GLenum(GL_ONE));
    EXPECT_TRUE(rec.passes[0].blend);
    EXPECT_EQ(passOf([&] { mesh.drawTransparent(0); }), (std::vector<const void*>{p2}));
    EXPECT_EQ(rec.passes[0].blendDestination, GLenum(GL_ONE_MINUS_SRC_ALPHA));
}

// The weight is the same at every frame, so the frame numbers passed to drawSurface() in the morph
// tests don't affect the expected positions.
Envelope constantWeight(float w) {
    Envelope e;
    e.makeConstant(w);
    return e;
}

TEST(MorphChain, BlendsTowardEachTargetInTurn) {
    DrawRecorder rec;
    auto s = quadSurface(0);
    auto target1 = quadSurface(0);
    auto target2 = quadSurface(0);
    // Positions are x, y, z triples, so element 0 is the x of vertex 0, element 1 its y, and
    // element 3 the x of vertex 1.
    target1->base.positions[0] = 2;  // vertex 0 of the rest shape is (0, 0, 0)
    target2->base.positions[0] = 2;
    target2->base.positions[1] = 2;
    s->appendDeformer(std::make_unique<MorphNode>(&s->base, &s->deformed, constantWeight(0.5f), &target1->base));
    // Appending the first node already has to provide the output arrays, before anything is drawn.
    ASSERT_NE(s->deformed.positions, nullptr);
    s->drawSurface(3);
    ASSERT_EQ(rec.passes.size(), 1u);
    EXPECT_EQ(rec.passes[0].vertices, s->deformed.positions);
    // Halfway from 0 to 2 is 1.
    EXPECT_FLOAT_EQ(s->deformed.positions[0], 1);
    EXPECT_FLOAT_EQ(s->deformed.positions[1], 0);
    EXPECT_FLOAT_EQ(s->deformed.positions[3], 1);  // vertex 1 is the same in both shapes

    s->appendDeformer(std::make_unique<MorphNode>(&s->base, &s->deformed, constantWeight(0.5f), &target2->base));
    rec.clear();
    s->drawSurface(4);
    // The second node starts from the first one's result: x goes 0 to 1, then halfway from 1 to 2,
    // which is 1.5; y goes from 0 halfway to 2, which is 1. Blending from the rest shape would
    // leave x at 1, and carrying on from the previous draw's output would give 1.75.
    EXPECT_FLOAT_EQ(s->deformed.positions[0], 1.5f);
    EXPECT_FLOAT_EQ(s->deformed.positions[1], 1.0f);
    EXPECT_FLOAT_EQ(s->deformed.positions[2], 0.0f);
}

// A target of another vertex count is skipped; when nothing was written this frame the rest
// shape is drawn, and a later node blends from the rest shape.
TEST(MorphChain, MismatchedTargetsAreSkipped) {
    DrawRecorder rec;
    auto s = quadSurface(0);
    auto small = std::make_unique<Surface>();
    small->base.setPositions({5, 5, 5});
    small->base.vertexCount = 1;
    auto target = quadSurface(0);
    target->base.positions[0] = 4;
    // At full weight this target would move the vertex all the way, so any use of it would be
    // plain to see.
    s->appendDeformer(std::make_unique<MorphNode>(&s->base, &s->deformed, constantWeight(1.0f), &small->base));
    s->drawSurface(0);
    EXPECT_EQ(rec.passes[0].vertices, s->base.positions);

    s->appendDeformer(std::make_unique<MorphNode>(&s->base, &s->deformed, constantWeight(0.25f), &target->base));
    rec.clear();
    s->drawSurface(0);
    EXPECT_EQ(rec.passes[0].vertices, s->deformed.positions);
    // The mismatched node is still first in the chain, yet x is a quarter of the way from the rest
    // shape's 0 to 4, which is 1.
    EXPECT_FLOAT_EQ(s->deformed.positions[0], 1.0f);
}

std::unique_ptr<Surface> particles(std::vector<float> points, float size) {
    auto s = std::make_unique<Surface>();
    s->pointSprites = 1;
    s->flags = Transparent | HasColorMap;
    s->pointSize = size;
    // The count is taken before the points are moved away on the next line; the other way round it
    // would come from an emptied vector.
    s->base.vertexCount = static_cast<int>(points.size() / 3);
    s->base.setPositions(std::move(points));
    std::vector<float> st;
    // One particle becomes a quad, so it needs four coordinate pairs, one picture corner for each.
    for (int i = 0; i < s->base.vertexCount; ++i) st.insert(st.end(), {0, 0, 1, 0, 1, 1, 0, 1});
    s->base.setTexCoords(0, st);
    // Four corners of three floats per particle. Drawing fills this buffer and passes it as the
    // vertex array, so it must have its full size beforehand.
    s->spriteCorners.assign(12 * std::size_t(s->base.vertexCount), 0.0f);
    s->textures[0] = fake(0);
    return s;
}

TEST(PointSprites, QuadsFaceTheCameraInObjectSpace) {
    DrawRecorder rec;
    auto s = particles({0, 0, 0, 1, 2, 3}, 0.5f);
    // The default view looks down −z with +y up: side = up × view = (−1, 0, 0).
    s->drawSurface(0);
    ASSERT_EQ(rec.passes.size(), 1u);
    EXPECT_EQ(rec.passes[0].draw, "arrays");
    // Two particles of four corners each.
    EXPECT_EQ(rec.passes[0].count, 8);
    EXPECT_EQ(rec.passes[0].vertices, s->spriteCorners.data());
    EXPECT_TRUE(rec.passes[0].blend);
    // The surface is flagged Transparent, yet its sprites add to the picture instead of covering
    // it.
    EXPECT_EQ(rec.passes[0].blendDestination, GLenum(GL_ONE));
    EXPECT_FALSE(rec.passes[0].lighting);
    EXPECT_EQ(rec.passes[0].units[0].texture, fake(0));
    EXPECT_EQ(rec.passes[0].units[0].envMode, GLenum(GL_MODULATE));
    const std::vector<float> first(s->spriteCorners.begin(), s->spriteCorners.begin() + 12);
    // The size is the distance from the centre to each edge: 0.5 around the origin gives corners
    // at plus and minus 0.5, a quad one unit wide.
    EXPECT_EQ(first, (std::vector<float>{0.5f, 0.5f, 0, -0.5f, 0.5f, 0, -0.5f, -0.5f, 0, 0.5f, -0.5f, 0}));
    // Element 12 begins the second particle, centred on (1, 2, 3): its first corner has x = 1 +
    // 0.5, and its z stays 3 because the quad lies square to the view.
    EXPECT_FLOAT_EQ(s->spriteCorners[12], 1.5f);
    EXPECT_FLOAT_EQ(s->spriteCorners[14], 3.0f);
    // No normals, no depth writes while drawing; both come back.
    std::vector<std::string> order;
    for (const DrawCall& c : rec.calls)
        if (c.name == "glDepthMask" || c.name == "glDrawArrays" ||
            (c.name.find("ClientState") != std::string::npos && c.a == GL_NORMAL_ARRAY))
            order.push_back(c.name + (c.name == "glDepthMask" ? std::to_string(int(c.a)) : ""));
    // The digit after glDepthMask is the flag that was passed. The two switches nest around the
    // draw, undone in reverse order.
    EXPECT_EQ(order, (std::vector<std::string>{"glDisableClientState", "glDepthMask0", "glDrawArrays", "glDepthMask1",
                                               "glEnableClientState"}));
    EXPECT_TRUE(rec.state.enabled[RenderState::cachedCapIndex(GL_LIGHTING)]);
}

TEST(PointSprites, ObjectScaleIsUndoneAndItsTranslationIgnored) {
    DrawRecorder rec;
    // Replaces the view the sprites are built from until the end of the test.
    const ScopedOverride scaledView(particleViewSource, [](ParticleView& view) {
        mat4Scale(2, 2, 2, view.worldMatrix);
        view.worldMatrix[12] = 5;  // translation plays no part
        view.worldMatrix[3] = 7;   // nor does the bottom row
    });
    auto s = particles({0, 0, 0}, 0.5f);
    s->drawPointSprites();
    // The corners are in object space and the object is scaled by 2 afterwards, so 0.25 here
    // becomes the wanted 0.5 in the world.
    EXPECT_NEAR(s->spriteCorners[0], 0.25f, 1e-6);
    EXPECT_NEAR(s->spriteCorners[1], 0.25f, 1e-6);
    EXPECT_NEAR(s->spriteCorners[2], 0.0f, 1e-6);
}

TEST(PointSprites, WithoutColourTextureNothingIsDrawn) {
    DrawRecorder rec;
    auto s = particles({0, 0, 0}, 0.5f);
    // The colour flag stays set, so it is the null texture that stops the draw.
    s->textures[0] = nullptr;
    s->drawSurface(0);
    // No call at all, not even a state change, so there is nothing to put back.
    EXPECT_TRUE(rec.calls.empty());
}

alignas(32) unsigned char arenaBytes[4096];

// The array is a template argument, which needs static storage; that is why the bytes live at
// namespace level. The arenas below all reuse them, one after another.
FastMemoryDriver blockDriver() { return plainMemoryDriver<arenaBytes, sizeof arenaBytes>(); }

TEST(FastMemory, StaticStreamsMoveWholeOrNotAtAll) {
    DrawRecorder rec;
    glCaps.NV_vertex_array_range = 1;
    Mesh mesh;
    mesh.surfaces.push_back(quadSurface(0));
    mesh.surfaces.push_back(quadSurface(0));
    mesh.surfaces.push_back(particles({0, 0, 0}, 0.1f));
    auto target = quadSurface(0);
    mesh.surfaces[1]->appendDeformer(
        std::make_unique<MorphNode>(&mesh.surfaces[1]->base, &mesh.surfaces[1]->deformed, constantWeight(1), &target->base));
    // Copied beforehand, because the move points positions at the new memory.
    const std::vector<float> before(mesh.surfaces[0]->base.positions, mesh.surfaces[0]->base.positions + 12);

    {
        FastMemoryArena arena(4096, blockDriver());
        FastMemoryArena* saved = fastMemoryArena;
        // The mesh takes its arena from this global. It is put back right after the move, so it
        // never outlives the local arena it points to.
        fastMemoryArena = &arena;
        mesh.moveToFastMemory();
        fastMemoryArena = saved;
        const VertexStream& moved = mesh.surfaces[0]->base;
        EXPECT_EQ(moved.inFastMemory, 1);
        // The positions of the first surface are the first thing allocated, so they land at the
        // very start of the block.
        EXPECT_EQ(moved.positions, reinterpret_cast<float*>(arenaBytes));
        EXPECT_EQ(std::vector<float>(moved.positions, moved.positions + 12), before);
        // The s of vertex 1, showing that the coordinate arrays were copied along with the
        // positions.
        EXPECT_EQ(moved.texCoords[ColorChannel][2], 1.0f);
        EXPECT_EQ(moved.normals[2], 1.0f);
        EXPECT_EQ(mesh.surfaces[1]->base.inFastMemory, 0);  // morphed
        EXPECT_EQ(mesh.surfaces[2]->base.inFastMemory, 0);  // particles
    }
    {
        // Room for positions and normals but not the coordinate arrays: nothing moves.
        auto s = quadSurface(0);
        const float* old = s->base.positions;
        // Positions and normals take 48 bytes each, and the four coordinate arrays 32 each: 224
        // bytes in all, against 128.
        FastMemoryArena arena(128, blockDriver());
        EXPECT_FALSE(s->base.moveToFastMemory(arena));
        EXPECT_EQ(s->base.positions, old);
        EXPECT_EQ(s->base.inFastMemory, 0);
        // What was handed out before the failure is not returned, so the arena is used up although
        // the stream stayed where it was.
        EXPECT_EQ(arena.allocate(1), nullptr);
    }
    {
        // There is ample room this time; without the extension the stream must refuse to move all
        // the same.
        glCaps.NV_vertex_array_range = 0;
        auto s = quadSurface(0);
        FastMemoryArena arena(4096, blockDriver());
        EXPECT_FALSE(s->base.moveToFastMemory(arena));
        EXPECT_EQ(s->base.inFastMemory, 0);
    }
}

}  // namespace
