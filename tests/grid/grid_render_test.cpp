// Grid surfaces drawn on an offscreen Mesa context: the bump kinds' data, the tangent-space
// light vectors, and kind 1 against kind 5 (the texture-environment dot3 path) under a light
// from one side.

#include "grid/flat_grid.h"
#include "grid/sphere_grid.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "tests/support/gl_fixture.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/texture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using enum GridRenderKind;

namespace {

using fixtures::Bytes;

constexpr int kSize = 64;

class GridRendering : public OffscreenGlTest<> {
protected:
    GridRendering() : OffscreenGlTest(kSize, kSize) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OffscreenGlTest::SetUp());
        glDepthFunc(GL_LEQUAL);
        glViewport(0, 0, kSize, kSize);
    }
    // The cache outlives the context: its textures go while the context is current.
    void TearDown() override { textureCache.release(); }

    bool dot3Available() const {
        return glCaps.EXT_texture_env_combine && glCaps.ARB_texture_env_dot3 && glCaps.ARB_texture_cube_map;
    }

    // A grey-level picture in the archive under a name no earlier test used.
    std::string picture(int width, int height, std::uint8_t (*grey)(int x, int y)) {
        static int counter = 0;
        const std::string name = "pictures/g" + std::to_string(counter++) + ".tga";
        Bytes bgr;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bgr.insert(bgr.end(), 3, grey(x, y));
        files.write(name, fixtures::tga({.width = width, .height = height, .descriptor = 0x20}, bgr));
        return name;
    }
    std::string picture(int edge, std::uint8_t (*grey)(int x, int y)) { return picture(edge, edge, grey); }

    // A 2 × 2 flat grid seen from above, filling the viewport, lit by a point light at
    // `light` in the grid's space (GL light 0 for kind 1, the grid's light for the bump
    // kinds). Returns the red channel of every pixel.
    std::vector<int> draw(GridRenderKind kind, const std::string& bump, const Vec3& light) {
        FlatGrid grid(2, 2, kind, 8);
        lookDownOnAFlatGrid();
        return drawGrid(grid, bump, light);
    }

    // The view of a 2 × 2 flat grid from above, the grid filling the viewport.
    static void lookDownOnAFlatGrid() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 2, -2, 0, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);  // +y towards the viewer, z downwards on the screen
    }

    // Draws `grid` in the current projection and modelview; returns the red channels.
    std::vector<int> drawGrid(GridSurface& grid, const std::string& bump, const Vec3& light) {
        return drawGrid(grid, bump, light, white);
    }
    std::vector<int> drawGrid(GridSurface& grid, const std::string& bump, const Vec3& light,
                              const std::string& colour) {
        grid.setColorTexture(colour.c_str(), 1, 1);
        grid.setBumpTexture(bump.c_str(), 1, 1);
        Mat4 identity;
        mat4Identity(identity);
        grid.setLightPosition(identity, light);
        grid.update(0);

        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float position[4] = {light.x, light.y, light.z, 1};
        const float one[4] = {1, 1, 1, 1};
        const float none[4] = {0, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        glColor4f(1, 1, 1, 1);
        renderState->enable(GL_LIGHT0);
        renderState->enable(GL_DEPTH_TEST);
        renderState->disable(GL_BLEND);

        grid.render();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "kind " << static_cast<int>(grid.kind());

        const std::vector<std::uint8_t> rgba = gl.readRgba();
        std::vector<int> red;
        for (std::size_t k = 0; k < rgba.size(); k += 4) red.push_back(rgba[k]);
        return red;
    }

    fixtures::TestArchive files;
    std::string white = picture(8, [](int, int) -> std::uint8_t { return 255; });
    std::string flat = picture(32, [](int, int) -> std::uint8_t { return 128; });
    // Ridges down the picture: four rows dark, four bright. Picture rows run with the
    // grid's columns, along x and the tangent U, across the light from the side.
    std::string ridged = picture(32, [](int, int y) -> std::uint8_t { return (y / 4) % 2 ? 255 : 0; });
};

struct Stats {
    double mean = 0, largestDifference = 0, meanDifference = 0;
};
Stats compare(const std::vector<int>& a, const std::vector<int>& b) {
    Stats s;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double d = std::abs(a[k] - b[k]);
        s.mean += a[k];
        s.meanDifference += d;
        s.largestDifference = std::max(s.largestDifference, d);
    }
    s.mean /= double(a.size());
    s.meanDifference /= double(a.size());
    return s;
}

// The three floats of vertex `vertex` in a per-vertex vector array.
void expectVertexVector(const std::vector<float>& array, int vertex, const Vec3& expected, const char* what) {
    const std::size_t v = 3 * static_cast<std::size_t>(vertex);
    EXPECT_NEAR(array[v], expected.x, 1e-5f) << what;
    EXPECT_NEAR(array[v + 1], expected.y, 1e-5f) << what;
    EXPECT_NEAR(array[v + 2], expected.z, 1e-5f) << what;
}

}  // namespace

TEST_F(GridRendering, BumpKindsGetTheirDataWhereTheDriverDrawsThem) {
    ASSERT_TRUE(dot3Available()) << "Mesa offers the texture-environment dot3 path";
    struct Case {
        GridRenderKind kind, keptKind;
        bool bump, half;
    };
    const bool combiners = glCaps.NV_register_combiners && glCaps.ARB_texture_cube_map;
    const Case cases[] = {
        {LitTextured, LitTextured, false, false},
        {BumpCombiners, BumpCombiners, true, false},
        {BumpSpecularCombiners, combiners ? BumpSpecularCombiners : LitTextured, combiners, combiners},
        {BumpDot3, BumpDot3, true, false},
    };
    for (const Case& c : cases) {
        FlatGrid grid(1, 1, c.kind, 4);
        EXPECT_EQ(grid.kind(), c.keptKind) << static_cast<int>(c.kind);
        EXPECT_EQ(grid.hasBumpData(), c.bump) << static_cast<int>(c.kind);
        EXPECT_EQ(!grid.halfVectors().empty(), c.half) << static_cast<int>(c.kind);
        EXPECT_EQ(grid.normalizerTexture() != nullptr, c.bump) << static_cast<int>(c.kind);
        if (c.bump) EXPECT_TRUE(grid.normalizerTexture()->isCubeMap);
    }
}

TEST_F(GridRendering, LightVectorsAreTheUnitDirectionToTheLightInTangentSpace) {
    ASSERT_TRUE(dot3Available());
    FlatGrid grid(4, 4, BumpDot3, 4);  // vertices one unit apart; U = x, V = z, N = y
    Mat4 identity;
    mat4Identity(identity);
    struct Case {
        const char* what;
        Vec3 light;
        int i, j;
        Vec3 expected;
    };
    const Case cases[] = {
        {"straight above", {1, 5, 2}, 2, 1, {0, 0, 1}},
        {"along the row", {4, 0, 0}, 0, 1, {1, 0, 0}},
        {"along the column, behind", {3, 0, 0}, 2, 3, {0, -1, 0}},
        {"diagonal", {0, 3, 4}, 0, 0, {0, 0.8f, 0.6f}},
        {"below", {2, -1, 2}, 2, 2, {0, 0, -1}},
        // No direction from the light to itself: the surface normal.
        {"exactly at the vertex", {3, 0, 1}, 1, 3, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        grid.setLightPosition(identity, c.light);
        grid.update(0);
        expectVertexVector(grid.lightVectors(), grid.index(c.i, c.j), c.expected, c.what);
    }
}

// The half vector bisects the unit directions to the eye and to the light, so it leans
// towards whichever of the two moves.
TEST_F(GridRendering, HalfVectorsBisectTheDirectionsToTheEyeAndTheLight) {
    ASSERT_TRUE(glCaps.registerCombinersEmulated);
    FlatGrid grid(4, 4, BumpSpecularCombiners, 4);  // vertices one unit apart; U = x, V = z, N = y
    ASSERT_FALSE(grid.halfVectors().empty());
    Mat4 identity;
    mat4Identity(identity);
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* what;
        Vec3 eye, light;
        int i, j;
        Vec3 expected;
    };
    const Case cases[] = {
        {"eye above, light along the row", {1, 5, 0}, {4, 0, 0}, 0, 1, {r, 0, r}},
        {"light above, eye along the column behind", {3, 0, 0}, {3, 2, 2}, 2, 3, {0, -r, r}},
        {"mirrored either side", {2, 1, 1}, {0, 1, 1}, 1, 1, {0, 0, 1}},
        {"eye and light at one point", {0, 3, 4}, {0, 3, 4}, 0, 0, {0, 0.8f, 0.6f}},
    };
    for (const Case& c : cases) {
        grid.setEyePosition(identity, c.eye);
        grid.setLightPosition(identity, c.light);
        grid.update(0);
        expectVertexVector(grid.halfVectors(), grid.index(c.i, c.j), c.expected, c.what);
    }
}

TEST_F(GridRendering, Dot3WithAFlatBumpPictureShadesLikeTheLitKind) {
    ASSERT_TRUE(dot3Available());
    const std::string tiny = picture(1, [](int, int) -> std::uint8_t { return 200; });
    const std::string missing = "pictures/not there.tga";
    const std::string wide = picture(16, 8, [](int, int) -> std::uint8_t { return 90; });
    struct Case {
        const char* what;
        const std::string& bump;
        Vec3 light;
    };
    const Case cases[] = {
        {"from the left side", flat, {-40, 40, 1}},
        {"steeply from the front", flat, {1, 50, 30}},
        {"a 1 x 1 bump picture", tiny, {-40, 40, 1}},
        {"a bump picture that is not square", wide, {-40, 40, 1}},
        // Drawn as the lit kind itself.
        {"a missing bump picture", missing, {-40, 40, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<int> lit = draw(LitTextured, c.bump, c.light);
        const std::vector<int> bumped = draw(BumpDot3, c.bump, c.light);
        const Stats s = compare(bumped, lit);
        EXPECT_GT(s.mean, 100) << c.what << ": the surface is lit";
        EXPECT_LT(s.largestDifference, 12) << c.what;
        EXPECT_LT(s.meanDifference, 4) << c.what;
    }
}

TEST_F(GridRendering, Dot3DarkensTheSurfaceWhenTheLightIsBehindIt) {
    ASSERT_TRUE(dot3Available());
    const std::vector<int> bumped = draw(BumpDot3, ridged, {1, -20, 1});
    for (int r : bumped) ASSERT_LT(r, 8);
}

TEST_F(GridRendering, Dot3ShowsTheRidgesOfTheBumpPicture) {
    ASSERT_TRUE(dot3Available());
    const Vec3 side{-40, 40, 1};
    const std::vector<int> lit = draw(LitTextured, ridged, side);
    const std::vector<int> bumped = draw(BumpDot3, ridged, side);
    const Stats s = compare(bumped, lit);
    EXPECT_GT(s.largestDifference, 40);
    // Along one row of pixels the ridges alternate: slopes facing the light are brighter
    // than the plain surface, slopes facing away darker.
    const int row = kSize / 2;
    const int plain = lit[row * kSize + kSize / 2];
    int darkest = 255, brightest = 0;
    for (int x = 0; x < kSize; ++x) {
        darkest = std::min(darkest, bumped[row * kSize + x]);
        brightest = std::max(brightest, bumped[row * kSize + x]);
    }
    EXPECT_GT(brightest, plain + 20);
    EXPECT_LT(darkest, plain - 20);
    // Down a column (along the ridges) the shade stays put.
    for (int y = 4; y < kSize - 4; ++y) EXPECT_NEAR(bumped[y * kSize + 21], bumped[row * kSize + 21], 12) << y;
}

TEST_F(GridRendering, BumpKindsLeaveBlendingAndLightingOn) {
    ASSERT_TRUE(dot3Available());
    draw(BumpDot3, flat, {0, 10, 0});
    EXPECT_TRUE(renderState->enabled[RenderState::cachedCapIndex(GL_BLEND)]);
    EXPECT_TRUE(renderState->enabled[RenderState::cachedCapIndex(GL_LIGHTING)]);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_DST_COLOR);
    EXPECT_EQ(destination, GL_ZERO);
    EXPECT_FALSE(renderState->units[1].appliedCube);
}

// A unit sphere seen along its axis under a light from the left: the dot3 kind with a flat
// bump picture follows the lit kind, bright on the lit side and dark on the far side.
TEST_F(GridRendering, Dot3OnASphereDarkensTheSideAwayFromTheLight) {
    ASSERT_TRUE(dot3Available());
    std::vector<int> images[2];
    const GridRenderKind kinds[2] = {LitTextured, BumpDot3};
    for (int k = 0; k < 2; ++k) {
        SphereGrid sphere(kinds[k], 40);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1.25, 1.25, -1.25, 1.25, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        images[k] = drawGrid(sphere, flat, {-30, 0, 0});
    }
    const std::vector<int>& lit = images[0];
    const std::vector<int>& bumped = images[1];
    const int row = kSize / 2;
    // Inside the disc, a quarter of the way in from either edge.
    const int left = row * kSize + kSize / 4, right = row * kSize + 3 * kSize / 4;
    EXPECT_GT(lit[left], 120);  // N·L about 0.6
    EXPECT_GT(bumped[left], 120);
    EXPECT_LT(lit[right], 8);
    EXPECT_LT(bumped[right], 8);
    const Stats s = compare(bumped, lit);
    EXPECT_LT(s.meanDifference, 4);
    EXPECT_LT(s.largestDifference, 40);
}

// Mesa has no register combiners of its own: the combiner kinds draw through the
// fragment-program emulation. The diffuse pass gives lightColor (0.7) · N·L where the dot3
// kind gives N·L, so with a flat bump picture the one is 0.7 times the other.
TEST_F(GridRendering, TheCombinerKindsDrawThroughTheEmulatedCombiners) {
    ASSERT_TRUE(dot3Available());
    ASSERT_TRUE(glCaps.registerCombinersEmulated) << "Mesa offers fragment programs";
    for (const Vec3& light : {Vec3{-40, 40, 1}, Vec3{1, 50, 30}, Vec3{30, 8, -20}}) {
        const std::vector<int> dot3 = draw(BumpDot3, flat, light);
        const std::vector<int> diffuse = draw(BumpCombiners, flat, light);
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
        double mean = 0;
        for (std::size_t k = 0; k < dot3.size(); ++k) {
            ASSERT_NEAR(diffuse[k], 0.7 * dot3[k], 4) << "pixel " << k << " light " << light.x;
            mean += diffuse[k];
        }
        EXPECT_GT(mean / double(dot3.size()), 20) << "the surface is lit";
    }
    for (int r : draw(BumpCombiners, ridged, {1, -20, 1})) ASSERT_LT(r, 8) << "light behind";
}

int stripsDrawn = 0;
void countStrips(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++stripsDrawn;
    glDrawElements(mode, count, type, indices);
}

// On a height field, where the combiners have the stages and units, the colour map is
// multiplied into the diffuse bump pass instead of onto the frame by a pass of its own: the
// same picture, fogged or not, with one pass fewer. A surface that can fold onto itself
// keeps the second pass.
TEST_F(GridRendering, TheColourMapTakenIntoTheBumpPassLeavesWhatASecondPassLeft) {
    ASSERT_TRUE(glCaps.registerCombinersEmulated);
    ASSERT_GE(glCaps.maxTextureUnits, 3);
    // Bands of grey across the grid, bright to dark.
    const std::string bands = picture(16, [](int x, int) { return std::uint8_t(255 - 15 * x); });
    GlDispatch counting = defaultGlDispatch();
    counting.drawElements = &countStrips;
    ScopedGlDispatch installed(counting);
    const int combiners = glCaps.maxGeneralCombiners;
    struct Case {
        GridRenderKind kind;
        const std::string& bump;
        bool fogged;
    };
    const Case cases[] = {{BumpCombiners, flat, false},        {BumpCombiners, ridged, true},
                          {BumpSpecularCombiners, flat, true}, {BumpSpecularCombiners, ridged, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + (c.fogged ? ", fogged" : "") +
                     (&c.bump == &ridged ? ", ridged" : ", flat"));
        std::vector<int> images[2];
        int strips[2] = {};
        for (int onePass : {1, 0}) {
            // Without the stages the combiners need, the colour map takes its own pass.
            glCaps.maxGeneralCombiners = onePass ? combiners : 2;
            // Halfway to a bluish fog over the whole grid.
            const float fogColour[4] = {0.4f, 0.3f, 0.9f, 1};
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, -4);
            glFogf(GL_FOG_END, 4);
            glFogfv(GL_FOG_COLOR, fogColour);
            if (c.fogged) renderState->enable(GL_FOG);
            FlatGrid grid(2, 2, c.kind, 8);
            lookDownOnAFlatGrid();
            stripsDrawn = 0;
            images[onePass] = drawGrid(grid, c.bump, {1, 40, 1}, bands);
            strips[onePass] = stripsDrawn;
            renderState->disable(GL_FOG);
        }
        glCaps.maxGeneralCombiners = combiners;
        EXPECT_EQ(strips[0] - strips[1], 8) << "one pass of eight strips fewer";
        EXPECT_LE(compare(images[1], images[0]).largestDifference, 2);
        // The bands show: the bright end is lit well above the dark one.
        const auto [darkest, brightest] = std::minmax_element(images[1].begin(), images[1].end());
        EXPECT_GT(*brightest - *darkest, 60);
    }

    SphereGrid sphere(BumpCombiners, 8);
    stripsDrawn = 0;
    drawGrid(sphere, flat, {1, 40, 1}, bands);
    EXPECT_EQ(stripsDrawn, 16) << "a sphere's bump and colour passes, eight strips each";
}

// The specular pass adds (N·H)^8: with the eye and the light straight above the middle of
// a flat grid the highlight is full there and falls off towards the corners. A dim light
// keeps the diffuse part from filling the channel.
TEST_F(GridRendering, TheSpecularKindAddsAHighlightWhereHalfVectorAndNormalMeet) {
    ASSERT_TRUE(glCaps.registerCombinersEmulated);
    const Vec3 above{1, 3, 1};
    std::vector<int> images[2];
    const GridRenderKind kinds[2] = {BumpCombiners, BumpSpecularCombiners};
    for (int k = 0; k < 2; ++k) {
        FlatGrid grid(2, 2, kinds[k], 8);
        ASSERT_EQ(grid.kind(), kinds[k]);
        grid.setLightColor(0.1f, 0.1f, 0.1f);
        Mat4 identity;
        mat4Identity(identity);
        grid.setEyePosition(identity, above);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 2, -2, 0, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        images[k] = drawGrid(grid, flat, above);
    }
    const std::vector<int>& diffuse = images[0];
    const std::vector<int>& specular = images[1];
    const int middle = (kSize / 2) * kSize + kSize / 2;
    const int corner = 1 * kSize + 1;
    // N·H = 1 in the middle; at a corner, √2 aside and 3 below the light, N·H = 3/√11.
    EXPECT_NEAR(specular[middle], 255, 4);
    const double cornerPower = std::pow(3.0 / std::sqrt(11.0), 8.0);
    EXPECT_NEAR(specular[corner] - diffuse[corner], 255.0 * cornerPower, 16);
    for (std::size_t k = 0; k < specular.size(); ++k) ASSERT_GE(specular[k], diffuse[k] - 2) << k;
}

namespace {

// The grid whose strips are being drawn, and what its draws read that is not its own.
const GridSurface* drawnGrid = nullptr;
std::set<std::string> strayArrays;

bool isArrayOf(const GridSurface& grid, const void* p) {
    for (const std::vector<float>* a :
         {&grid.texCoords(), &grid.bumpTexCoords(), &grid.lightVectors(), &grid.halfVectors()})
        if (!a->empty() && p == a->data()) return true;
    return false;
}

// Before each strip reaches the driver: every enabled coordinate array belongs to a unit that
// textures, and to the grid drawn. Anything else would be read as far as this grid's vertices
// go, whatever its own length, or after its memory is gone.
void drawElementsReadingOnlyTheGrid(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    GLint active = 0, clientActive = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &clientActive);
    for (int u = 0; u < std::min(glCaps.maxTextureUnits, RenderState::unitCount); ++u) {
        glDispatch.clientActiveTexture(GL_TEXTURE0_ARB + u);
        if (!glIsEnabled(GL_TEXTURE_COORD_ARRAY)) continue;
        void* pointer = nullptr;
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        glDispatch.activeTexture(GL_TEXTURE0_ARB + u);
        const bool textures = glIsEnabled(GL_TEXTURE_2D) || glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB);
        if (!textures || !isArrayOf(*drawnGrid, pointer))
            strayArrays.insert("unit " + std::to_string(u) + (textures ? "" : ", texturing off") +
                                  (isArrayOf(*drawnGrid, pointer) ? "" : ", another object's array"));
    }
    if (glIsEnabled(GL_COLOR_ARRAY)) strayArrays.insert("the colour array");
    glDispatch.activeTexture(static_cast<GLenum>(active));
    glDispatch.clientActiveTexture(static_cast<GLenum>(clientActive));
    glDrawElements(mode, count, type, indices);
}

}  // namespace

TEST_F(GridRendering, StripsReadOnlyTheArraysOfTheGridAndTheUnitsItTexturesWith) {
    ASSERT_TRUE(dot3Available());
    GlDispatch checking = defaultGlDispatch();
    checking.drawElements = &drawElementsReadingOnlyTheGrid;
    ScopedGlDispatch installed(checking);
    const int units = std::min(glCaps.maxTextureUnits, RenderState::unitCount);

    // Each bump kind, then a larger lit grid after it, then the bump grid's translucent copy
    // (its lit pass), as the scenes draw them.
    for (GridRenderKind kind : {BumpCombiners, BumpSpecularCombiners, BumpDot3}) {
        FlatGrid bump(2, 2, kind, 4);
        FlatGrid lit(2, 2, LitTextured, 12);
        ASSERT_EQ(bump.kind(), kind);
        struct Step {
            const char* what;
            GridSurface& grid;
            bool translucentCopy;
        };
        const Step steps[] = {{"the bump grid", bump, false},
                              {"a lit grid after it", lit, false},
                              {"the bump grid's translucent copy", bump, true}};
        for (const Step& step : steps) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", " + step.what);
            strayArrays.clear();
            drawnGrid = &step.grid;
            if (step.translucentCopy) {
                step.grid.litPass();
            } else {
                drawGrid(step.grid, flat, {1, 3, 1});
            }
            EXPECT_EQ(strayArrays, std::set<std::string>{});
            // Whatever stays on afterwards, the cache knows of.
            for (int u = 0; u < units; ++u) {
                glDispatch.clientActiveTexture(GL_TEXTURE0_ARB + u);
                EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY) != 0, renderState->units[u].appliedArray != 0)
                    << "unit " << u;
            }
            glDispatch.clientActiveTexture(GL_TEXTURE0_ARB + renderState->clientActiveUnit);
            EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
            EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        }
    }
    drawnGrid = nullptr;
}
