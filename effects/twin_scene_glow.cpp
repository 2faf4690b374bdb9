#include "effects/twin_scene_glow.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "scene/scene.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TwinSceneGlow::TwinSceneGlow() : TwinSceneGlow("scenes/rura.lws", "scenes/wnetrze.lws") {}

TwinSceneGlow::TwinSceneGlow(const char* objectScene, const char* roomScene)
    : object_(std::make_unique<Scene>(objectScene, 100.0f)), room_(std::make_unique<Scene>(roomScene, 100.0f)) {
    // Overwritten by the first frame before it is drawn; cleared all the same.
    const std::vector<std::uint8_t> pixels(std::size_t(haloEdge) * haloEdge * 4, 0);
    halo_ = std::make_unique<Texture>(haloEdge, haloEdge, pixels.data(), Texture::Rgba);
    // Only ever magnified; clamping keeps the left and right columns from bleeding into
    // each other at the screen's edges.
    halo_->setSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
}

TwinSceneGlow::~TwinSceneGlow() { halo_->release(); }

ScreenRect TwinSceneGlow::copyCorners(int copy) {
    const float e = 0.005f * static_cast<float>(copy);
    return {-e, -e, 1.0f + e, 1.0f + e};
}

void TwinSceneGlow::render(int time) {
    constexpr GLbitfield everything = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    RenderState& rs = *renderState;

    // The halo's source: the object's visible parts on black, small. The room only hides
    // what lies behind it.
    glDispatch.viewport(0, 0, haloEdge, haloEdge);
    glDispatch.clear(everything);
    glDispatch.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    room_->render(time);
    glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    object_->render(time);
    halo_->copyFromFramebuffer(haloEdge);
    const std::optional<PixelBox> haloBox = haloReach(screenWidth, screenHeight);

    glDispatch.viewport(0, 0, screenWidth, screenHeight);
    glDispatch.clear(everything);

    // Every fragment of the object, hidden or not, raises the stencil: nonzero exactly on
    // its silhouette.
    glDispatch.stencilOp(GL_INCR, GL_INCR, GL_INCR);
    rs.enable(GL_STENCIL_TEST);
    glDispatch.stencilFunc(GL_ALWAYS, 0, 0xffff);
    glDispatch.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    object_->render(time);
    glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // The picture, the stencil left as it is.
    glDispatch.stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    room_->render(time);
    object_->render(time);

    // The halo, only outside the silhouette.
    glDispatch.stencilFunc(GL_EQUAL, 0, 0xffff);
    if (haloBox) {
        // Outside the reach the copies add black: those pixels are not shaded at all.
        ScopedScissor scissor(*haloBox);
        if (!scissor.empty()) drawHaloCopies();
    } else {
        drawHaloCopies();
    }
    rs.disable(GL_STENCIL_TEST);
}

std::optional<PixelBox> TwinSceneGlow::haloReach(int width, int height) const {
    // The source is the object on the cleared colour: only a black clear leaves the rest of
    // the halo black.
    GLfloat clear[4] = {};
    glDispatch.getFloatv(GL_COLOR_CLEAR_VALUE, clear);
    if (clear[0] != 0.0f || clear[1] != 0.0f || clear[2] != 0.0f) return std::nullopt;
    const std::optional<ViewportArea> drawn = object_->drawnArea();
    if (!drawn) return std::nullopt;
    if (drawn->x0 > drawn->x1 || drawn->y0 > drawn->y1) return PixelBox{0, 0, 0, 0};
    // Texels the object can have touched, and one more each side that the magnifying filter
    // blends in.
    const float texel = 1.0f / static_cast<float>(haloEdge);
    const float s0 = drawn->x0 - 2.0f * texel, s1 = drawn->x1 + 2.0f * texel;
    const float t0 = drawn->y0 - 2.0f * texel, t1 = drawn->y1 + 2.0f * texel;
    // Each copy is stretched by its reach about the screen's middle: texture coordinate s
    // lands at s (1 + 2e) - e.
    float x0 = 1.0f, x1 = 0.0f, y0 = 1.0f, y1 = 0.0f;
    for (int i = 0; i < copies; ++i) {
        const float e = -copyCorners(i).x0;
        x0 = std::min(x0, s0 * (1.0f + 2.0f * e) - e);
        x1 = std::max(x1, s1 * (1.0f + 2.0f * e) - e);
        y0 = std::min(y0, t0 * (1.0f + 2.0f * e) - e);
        y1 = std::max(y1, t1 * (1.0f + 2.0f * e) - e);
    }
    const auto pixel = [](float f, int size, float round) {
        return static_cast<int>(std::clamp(round + f * static_cast<float>(size), 0.0f, static_cast<float>(size)));
    };
    // A pixel more each side for the rounding of the corners.
    return PixelBox{pixel(x0, width, -1.0f), pixel(y0, height, -1.0f), pixel(x1, width, 2.0f),
                    pixel(y1, height, 2.0f)};
}

void TwinSceneGlow::drawHaloCopies() {
    // Every copy covers the whole screen, so a group of them is one screen quad sampling the
    // halo once per copy: their mean, added with the group's summed weight. Additive sums of
    // non-negative terms clamp the same way at once or one by one, so three copies at 0.3
    // each are three copies' mean at 0.9; six would need a weight above what the colour's
    // alpha can carry, hence two groups.
    constexpr int group = 3;
    int drawn = 0;
    while (drawn + group <= copies) {
        TexCoordRect layers[group];
        for (int k = 0; k < group; ++k) {
            const ScreenRect r = copyCorners(drawn + k);
            const float w = r.x1 - r.x0;
            const float h = r.y1 - r.y0;
            // The copy's texture coordinates at the screen's corners, where the one quad lies.
            layers[k] = {-r.x0 / w, r.y1 / h, (1.0f - r.x0) / w, (r.y1 - 1.0f) / h};
        }
        glDispatch.color4f(1.0f, 1.0f, 1.0f, haloAlpha * group);
        if (!drawScreenQuadMean(halo_.get(), 0.0f, 0.0f, 1.0f, 1.0f, layers, nullptr, group, GL_SRC_ALPHA, GL_ONE))
            break;
        drawn += group;
    }
    // Without the combine modes or enough units: one pass per copy.
    glDispatch.color4f(1.0f, 1.0f, 1.0f, haloAlpha);
    for (int i = drawn; i < copies; ++i) {
        const ScreenRect r = copyCorners(i);
        drawScreenQuad({.texture = halo_.get(), .x0 = r.x0, .y0 = r.y0, .x1 = r.x1, .y1 = r.y1,
                        .texCoords = {0.0f, 1.0f, 1.0f, 0.0f}, .blend = true, .srcFactor = GL_SRC_ALPHA,
                        .dstFactor = GL_ONE});
    }
}
