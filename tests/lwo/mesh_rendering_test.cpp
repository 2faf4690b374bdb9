// Surfaces drawn on an offscreen Mesa context: colour, additive, transparent and alpha-tested
// surfaces, and the two-unit and one-unit forms of a colour-and-luminosity surface giving the
// same picture.

#include "lwo/mesh.h"
#include "platform/gl_caps.h"
#include "platform/render_state.h"
#include "tests/support/gl_context.h"
#include "texture/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(std::uint32_t p) { return {int(p & 0xff), int((p >> 8) & 0xff), int((p >> 16) & 0xff)}; }

void expectColor(std::uint32_t pixel, Rgb want, const char* what) {
    Rgb got = rgbOf(pixel);
    EXPECT_LE(std::abs(got.r - want.r), 2) << what << ": red " << got.r;
    EXPECT_LE(std::abs(got.g - want.g), 2) << what << ": green " << got.g;
    EXPECT_LE(std::abs(got.b - want.b), 2) << what << ": blue " << got.b;
}

class SurfaceRendering : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        savedCaps_ = glCaps;
        loadGlExtensions();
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
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        for (auto& t : textures_) t->release();
        renderState = savedState_;
        glCaps = savedCaps_;
    }

    // A double-sided quad over the whole viewport, its coordinates running 0..1 left to right.
    Surface& addQuad(std::uint32_t flags) {
        auto s = std::make_unique<Surface>();
        s->flags = flags | DoubleSided;
        VertexStream& b = s->base;
        b.setPositions({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
        b.setNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        b.vertexCount = 4;
        b.indices = {0, 1, 2, 0, 2, 3};
        b.triangleCount = 2;
        b.lastIndex = 3;
        for (int c = 0; c < textureChannelCount; ++c) b.setTexCoords(c, {0, 0, 1, 0, 1, 1, 0, 1});
        s->mesh = &mesh_;
        mesh_.surfaces.push_back(std::move(s));
        mesh_.surfaceCount = static_cast<int>(mesh_.surfaces.size());
        return *mesh_.surfaces.back();
    }
    Texture* texture(int width, const std::uint8_t* rgba) {
        textures_.push_back(std::make_unique<Texture>(width, 1, rgba, Texture::Rgba));
        return textures_.back().get();
    }
    std::uint32_t centre() const { return context_.pixel(16, 16); }

    TestGlContext context_{32, 32};
    RenderState state_;
    Mesh mesh_;

private:
    GlCaps savedCaps_;
    RenderState* savedState_ = nullptr;
    std::vector<std::unique_ptr<Texture>> textures_;
};

TEST_F(SurfaceRendering, OpaqueColour) {
    Surface& s = addQuad(0);
    s.color[0] = 1.0f;
    s.color[1] = 0.0f;
    s.color[2] = 0.0f;
    mesh_.drawOpaque(0);
    mesh_.drawAdditive(0);
    mesh_.drawTransparent(0);
    expectColor(centre(), {255, 0, 0}, "opaque red");
}

TEST_F(SurfaceRendering, AdditiveAddsToTheBackground) {
    Surface& s = addQuad(Additive);
    s.color[0] = 0.0f;
    s.color[2] = 0.0f;
    mesh_.drawOpaque(0);
    expectColor(centre(), {0, 0, 255}, "the opaque pass leaves additive surfaces");
    mesh_.drawAdditive(0);
    expectColor(centre(), {0, 255, 255}, "green added to blue");
}

TEST_F(SurfaceRendering, TransparentBlendsByTheMaterialOpacity) {
    Surface& s = addQuad(Transparent);
    s.color[1] = 0.0f;
    s.color[2] = 0.0f;
    s.diffuse[3] = 0.5f;
    s.emission[3] = 0.5f;
    state_.enable(GL_LIGHTING);
    mesh_.drawTransparent(0);
    expectColor(centre(), {128, 0, 128}, "half red over blue");
}

// The test keeps fragments whose alpha is at most the reference: the opaque half of the
// picture is cut away, the faint half stays.
TEST_F(SurfaceRendering, AlphaTestCutsByTheColourTexture) {
    const std::uint8_t pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 51, 0, 255, 0, 51};
    Surface& s = addQuad(AlphaTested | HasColorMap);
    s.textures[ColorChannel] = texture(4, pixels);
    s.alphaRef = 0.75f;
    mesh_.drawOpaque(0);
    expectColor(context_.pixel(4, 16), {0, 0, 255}, "opaque texels are cut away");
    expectColor(context_.pixel(20, 16), {0, 255, 0}, "faint texels stay");
}

TEST_F(SurfaceRendering, LuminosityAddsOnOneOrTwoUnits) {
    ASSERT_TRUE(glCaps.ARB_multitexture && glCaps.EXT_texture_env_add);
    const std::uint8_t grey[4] = {128, 128, 128, 255};
    const std::uint8_t glow[4] = {64, 0, 0, 255};
    Surface& s = addQuad(HasColorMap | HasLuminosityMap);
    s.textures[ColorChannel] = texture(1, grey);
    s.textures[LuminosityChannel] = texture(1, glow);
    mesh_.drawOpaque(0);
    expectColor(centre(), {192, 128, 128}, "two units");

    glClear(GL_COLOR_BUFFER_BIT);
    glCaps.EXT_texture_env_add = 0;
    mesh_.drawOpaque(0);
    expectColor(centre(), {192, 128, 128}, "one unit, two passes");
}

}  // namespace
