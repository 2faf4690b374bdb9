#include "effects/screen_copy.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "timeline/effect.h"

#include <SDL2/SDL_opengl.h>

#include <cstdint>
#include <vector>

Texture* screenCopyTexture = nullptr;

void ReleasingDelete::operator()(Texture* texture) const {
    texture->release();
    delete texture;
}

ScreenCopy createScreenCopyTexture() {
    const std::vector<std::uint8_t> zeros(std::size_t(screenCopyEdge) * screenCopyEdge * 4, 0);
    ScreenCopy texture(new Texture(screenCopyEdge, screenCopyEdge, zeros.data(), Texture::Rgba));
    // The copies are only ever stretched over the screen. One filter for both directions
    // spares the driver choosing per pixel at the 1:1 rows of a 480-line screen, and edge
    // clamping keeps the frame's left and right columns from bleeding into each other.
    texture->setSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    return texture;
}

int screenCopyHeight(int height) { return height == 480 ? 480 : screenCopyEdge; }

float screenCopyTop(int height) { return height == 480 ? 0.9375f : 1.0f; }

void captureScreenCopy(Effect& wrapped, int time) {
    glDispatch.viewport(0, 0, screenCopyEdge, screenCopyHeight(screenHeight));
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    wrapped.render(time);
    screenCopyTexture->copyFromFramebuffer(screenCopyEdge);
    glDispatch.viewport(0, 0, screenWidth, screenHeight);
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void drawScreenCopy(const ScreenRect& r) {
    // The texture's row 0 is the frame's bottom line: t runs from the top down to 0.
    drawScreenQuad({.texture = screenCopyTexture, .x0 = r.x0, .y0 = r.y0, .x1 = r.x1, .y1 = r.y1,
                    .texCoords = {0.0f, screenCopyTop(screenHeight), 1.0f, 0.0f}, .blend = true,
                    .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE});
}

namespace {

bool coversScreen(const ScreenRect& r) { return r.x0 <= 0.0f && r.y0 <= 0.0f && r.x1 >= 1.0f && r.y1 >= 1.0f; }

bool screenHasAlpha() {
    GLint bits = 0;
    glDispatch.getIntegerv(GL_ALPHA_BITS, &bits);
    return bits > 0;
}

}  // namespace

void drawScreenCopies(const ScreenRect* corners, int count, float alpha) {
    // Copies over the same corners are one layer with their weights summed: a glow whose
    // copies still coincide samples the capture once.
    TexCoordRect layers[RenderState::unitCount];
    float weights[RenderState::unitCount];
    ScreenRect distinct[RenderState::unitCount];
    int layerCount = 0;
    bool single = count >= 1 && count <= RenderState::unitCount && static_cast<float>(count) * alpha <= 1.0f &&
                  !screenHasAlpha();
    const float top = screenCopyTop(screenHeight);
    for (int i = 0; single && i < count; ++i) {
        const ScreenRect& r = corners[i];
        single = coversScreen(r) && r.x1 > r.x0 && r.y1 > r.y0;
        if (!single) break;
        int j = 0;
        while (j < layerCount && !(distinct[j] == r)) ++j;
        if (j < layerCount) {
            weights[j] += 1.0f;
            continue;
        }
        // The copy's coordinates at the screen's own corners, where the one quad lies.
        const float w = r.x1 - r.x0;
        const float h = r.y1 - r.y0;
        distinct[layerCount] = r;
        weights[layerCount] = 1.0f;
        layers[layerCount++] = {-r.x0 / w, top * r.y1 / h, (1.0f - r.x0) / w, top * (r.y1 - 1.0f) / h};
    }
    if (single) {
        glDispatch.color4f(1.0f, 1.0f, 1.0f, static_cast<float>(count) * alpha);
        if (drawScreenQuadMean(screenCopyTexture, 0.0f, 0.0f, 1.0f, 1.0f, layers, weights, layerCount, GL_SRC_ALPHA,
                               GL_ONE)) {
            glDispatch.color4f(1.0f, 1.0f, 1.0f, alpha);
            return;
        }
    }
    glDispatch.color4f(1.0f, 1.0f, 1.0f, alpha);
    for (int i = 0; i < count; ++i) drawScreenCopy(corners[i]);
}
