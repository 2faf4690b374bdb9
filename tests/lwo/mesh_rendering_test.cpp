// Surfaces drawn on an offscreen Mesa context, one table case each: colour, additive,
// transparent and alpha-tested surfaces, the two-unit and one-unit forms of a
// colour-and-luminosity surface giving the same picture, a reflection image mixed in by a
// combiner or blended by a pass of its own giving the same picture, and immediate mode giving
// the picture client arrays give.

#include "lwo/mesh.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "platform/settings.h"
#include "tests/support/gl_context.h"
#include "texture/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(std::uint32_t p) { return {int(p & 0xff), int((p >> 8) & 0xff), int((p >> 16) & 0xff)}; }

void expectColor(std::uint32_t pixel, Rgb want, const std::string& what) {
    Rgb got = rgbOf(pixel);
    EXPECT_LE(std::abs(got.r - want.r), 2) << what << ": red " << got.r;
    EXPECT_LE(std::abs(got.g - want.g), 2) << what << ": green " << got.g;
    EXPECT_LE(std::abs(got.b - want.b), 2) << what << ": blue " << got.b;
}

// Names parameterised cases after their `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The mesh passes a step draws.
enum Passes { OpaquePass = 1, AdditivePass = 2, TransparentPass = 4, AllPasses = 7 };

// What the driver offers a step: everything Mesa has, one texture unit's worth of adding
// (no GL_EXT_texture_env_add), no combiner with four inputs (no GL_NV_texture_env_combine4),
// or no client arrays (immediate mode).
enum class Driver { Mesa, WithoutEnvAdd, WithoutCombine4, ImmediateMode };

// A pixel of the 32 × 32 picture and the colour it should have.
struct Probe {
    int x, y;
    Rgb want;
    const char* what;
};
constexpr int centre = 16;

struct Step {
    Driver driver;
    int passes;
    bool clearFirst;  // to the blue background
    std::vector<Probe> probes;
};

// A texture of width × 1 RGBA texels on one channel.
struct Layer {
    int channel;
    int width;
    std::vector<std::uint8_t> rgba;
};

struct RenderCase {
    const char* name;
    std::uint32_t flags;  // DoubleSided is always added
    float colour[3];
    float opacity;  // the alpha of the diffuse and emission material
    bool lit;
    float alphaRef;
    std::vector<Layer> layers;
    std::vector<Step> steps;  // drawn in turn on the same mesh and render state
    // The diffuse colour and the reflectivity that tint a reflection image.
    float diffuse[3] = {1, 1, 1};
    float reflectivity = 0;
};
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

// Four texels: two opaque red, two faint (alpha 0.2) green.
const std::vector<std::uint8_t> redThenFaintGreen = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 51, 0, 255, 0, 51};
// Four opaque texels: two red, two green.
const std::vector<std::uint8_t> redThenGreen = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};

const RenderCase renderCases[] = {
    {.name = "OpaqueColour",
     .flags = 0,
     .colour = {1, 0, 0},
     .opacity = 1,
     .lit = false,
     .alphaRef = 1,
     .layers = {},
     .steps = {{Driver::Mesa, AllPasses, false, {{centre, centre, {255, 0, 0}, "opaque red"}}}}},
    {.name = "AdditiveAddsToTheBackground",
     .flags = Additive,
     .colour = {0, 1, 0},
     .opacity = 1,
     .lit = false,
     .alphaRef = 1,
     .layers = {},
     .steps = {{Driver::Mesa, OpaquePass, false,
                {{centre, centre, {0, 0, 255}, "the opaque pass leaves additive surfaces"}}},
               {Driver::Mesa, AdditivePass, false, {{centre, centre, {0, 255, 255}, "green added to blue"}}}}},
    {.name = "TransparentBlendsByTheMaterialOpacity",
     .flags = Transparent,
     .colour = {1, 0, 0},
     .opacity = 0.5f,
     .lit = true,
     .alphaRef = 1,
     .layers = {},
     .steps = {{Driver::Mesa, TransparentPass, false, {{centre, centre, {128, 0, 128}, "half red over blue"}}}}},
    // The test keeps fragments whose alpha is at most the reference: the opaque half of the
    // picture is cut away, the faint half stays.
    {.name = "AlphaTestCutsByTheColourTexture",
     .flags = AlphaTested | HasColorMap,
     .colour = {1, 1, 1},
     .opacity = 1,
     .lit = false,
     .alphaRef = 0.75f,
     .layers = {{ColorChannel, 4, redThenFaintGreen}},
     .steps = {{Driver::Mesa, OpaquePass, false,
                {{4, centre, {0, 0, 255}, "opaque texels are cut away"},
                 {20, centre, {0, 255, 0}, "faint texels stay"}}}}},
    {.name = "LuminosityAddsOnOneOrTwoUnits",
     .flags = HasColorMap | HasLuminosityMap,
     .colour = {1, 1, 1},
     .opacity = 1,
     .lit = false,
     .alphaRef = 1,
     .layers = {{ColorChannel, 1, {128, 128, 128, 255}}, {LuminosityChannel, 1, {64, 0, 0, 255}}},
     .steps = {{Driver::Mesa, OpaquePass, false, {{centre, centre, {192, 128, 128}, "two units"}}},
               {Driver::WithoutEnvAdd, OpaquePass, true, {{centre, centre, {192, 128, 128}, "one unit, two passes"}}}}},
    // A reflectivity above 1 is full reflection, tinted by the diffuse colour (1, 0.5, 1):
    // the image (40, 220, 120) covers the colour map, mixed in one pass or blended by a second.
    {.name = "ReflectionImageOverTheColourMap",
     .flags = HasColorMap | HasReflectionImage,
     .colour = {1, 1, 1},
     .opacity = 1,
     .lit = true,
     .alphaRef = 1,
     .layers = {{ColorChannel, 1, {200, 100, 50, 255}}, {ReflectionImageChannel, 1, {40, 220, 120, 255}}},
     .steps = {{Driver::Mesa, AllPasses, false, {{centre, centre, {40, 110, 120}, "one pass"}}},
               {Driver::WithoutCombine4, AllPasses, true, {{centre, centre, {40, 110, 120}, "two passes"}}}},
     .diffuse = {1, 0.5f, 1},
     .reflectivity = 1.5f},
    // The lit colour (0.8, 0.4, 0.2) × 0.5 + the image × 0.5.
    {.name = "ReflectionImageOverTheLitColour",
     .flags = HasReflectionImage,
     .colour = {0.8f, 0.4f, 0.2f},
     .opacity = 1,
     .lit = true,
     .alphaRef = 1,
     .layers = {{ReflectionImageChannel, 1, {40, 220, 120, 255}}},
     .steps = {{Driver::Mesa, AllPasses, false, {{centre, centre, {122, 161, 86}, "one pass"}}},
               {Driver::WithoutCombine4, AllPasses, true, {{centre, centre, {122, 161, 86}, "two passes"}}}},
     .reflectivity = 0.5f},
    {.name = "ImmediateModeDrawsWhatArraysDraw",
     .flags = HasColorMap | HasDiffuseMap,
     .colour = {1, 1, 1},
     .opacity = 1,
     .lit = false,
     .alphaRef = 1,
     .layers = {{ColorChannel, 4, redThenGreen}, {DiffuseChannel, 1, {128, 128, 128, 255}}},
     .steps = {{Driver::Mesa, OpaquePass, false,
                {{4, centre, {128, 0, 0}, "arrays, red half"}, {20, centre, {0, 128, 0}, "arrays, green half"}}},
               {Driver::ImmediateMode, OpaquePass, true,
                {{4, centre, {128, 0, 0}, "immediate, red half"},
                 {20, centre, {0, 128, 0}, "immediate, green half"}}}}},
};

class SurfaceRendering : public ::testing::TestWithParam<RenderCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        savedCaps_ = glCaps;
        loadGlExtensions();
        // Every case uses both units, adds on them and mixes on them unless a step says otherwise.
        ASSERT_TRUE(glCaps.ARB_multitexture && glCaps.EXT_texture_env_add && glCaps.NV_texture_env_combine4);
        ASSERT_GE(glCaps.maxTextureUnits, 2);
        mesaCaps_ = glCaps;
        savedState_ = renderState;
        renderState = &state_;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        const float ambient[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        clear();
    }
    void TearDown() override {
        for (auto& t : textures_) t->release();
        renderSettings.noClientArrays = 0;
        renderState = savedState_;
        glCaps = savedCaps_;
    }

    static void clear() {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void useDriver(Driver driver) {
        glCaps = mesaCaps_;
        renderSettings.noClientArrays = 0;
        if (driver == Driver::WithoutEnvAdd) glCaps.EXT_texture_env_add = 0;
        if (driver == Driver::WithoutCombine4) glCaps.NV_texture_env_combine4 = 0;
        if (driver == Driver::ImmediateMode) renderSettings.noClientArrays = 1;
    }
    void draw(int passes) {
        if (passes & OpaquePass) mesh_.drawOpaque(0);
        if (passes & AdditivePass) mesh_.drawAdditive(0);
        if (passes & TransparentPass) mesh_.drawTransparent(0);
    }

    // A double-sided quad over the whole viewport, its coordinates running 0..1 left to right.
    Surface& addQuad(const RenderCase& c) {
        auto s = std::make_unique<Surface>();
        s->flags = c.flags | DoubleSided;
        for (int i = 0; i < 3; ++i) s->color[i] = c.colour[i];
        s->diffuse[3] = c.opacity;
        s->emission[3] = c.opacity;
        s->alphaRef = c.alphaRef;
        for (int i = 0; i < 3; ++i) s->diffuse[i] = c.diffuse[i];
        s->reflectivity = c.reflectivity;
        for (const Layer& layer : c.layers) s->textures[layer.channel] = texture(layer.width, layer.rgba.data());
        VertexStream& b = s->base;
        b.setPositions({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
        b.setNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        b.vertexCount = 4;
        b.indices = {0, 1, 2, 0, 2, 3};
        b.triangleCount = 2;
        b.lastIndex = 3;
        for (int ch = 0; ch < textureChannelCount; ++ch) b.setTexCoords(ch, {0, 0, 1, 0, 1, 1, 0, 1});
        s->mesh = &mesh_;
        mesh_.surfaces.push_back(std::move(s));
        mesh_.surfaceCount = static_cast<int>(mesh_.surfaces.size());
        return *mesh_.surfaces.back();
    }
    Texture* texture(int width, const std::uint8_t* rgba) {
        textures_.push_back(std::make_unique<Texture>(width, 1, rgba, Texture::Rgba));
        return textures_.back().get();
    }

    TestGlContext context_{32, 32};
    RenderState state_;
    Mesh mesh_;

private:
    GlCaps savedCaps_;
    GlCaps mesaCaps_;
    RenderState* savedState_ = nullptr;
    std::vector<std::unique_ptr<Texture>> textures_;
};

TEST_P(SurfaceRendering, DrawsTheExpectedPicture) {
    const RenderCase& c = GetParam();
    addQuad(c);
    if (c.lit) state_.enable(GL_LIGHTING);
    for (const Step& step : c.steps) {
        if (step.clearFirst) clear();
        useDriver(step.driver);
        draw(step.passes);
        for (const Probe& probe : step.probes) expectColor(context_.pixel(probe.x, probe.y), probe.want, probe.what);
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SurfaceRendering, ::testing::ValuesIn(renderCases),
                         caseName<RenderCase>);

}  // namespace
