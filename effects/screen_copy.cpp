#include "effects/screen_copy.h"

#include "platform/screen_size.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "timeline/effect.h"

#include <SDL2/SDL_opengl.h>

#include <cstdint>
#include <vector>

Texture* screenCopyTexture = nullptr;

std::unique_ptr<Texture> createScreenCopyTexture() {
    const std::vector<std::uint8_t> zeros(std::size_t(screenCopyEdge) * screenCopyEdge * 4, 0);
    return std::make_unique<Texture>(screenCopyEdge, screenCopyEdge, zeros.data(), Texture::Rgba);
}

int screenCopyHeight(int height) { return height == 480 ? 480 : screenCopyEdge; }

float screenCopyTop(int height) { return height == 480 ? 0.9375f : 1.0f; }

void captureScreenCopy(Effect& wrapped, int time) {
    glViewport(0, 0, screenCopyEdge, screenCopyHeight(screenHeight));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    wrapped.render(time);
    screenCopyTexture->copyFromFramebuffer(screenCopyEdge);
    glViewport(0, 0, screenWidth, screenHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void drawScreenCopy(const ScreenRect& r) {
    // The texture's row 0 is the frame's bottom line: t runs from the top down to 0.
    drawScreenQuad(screenCopyTexture, r.x0, r.y0, r.x1, r.y1, 0.0f, screenCopyTop(screenHeight), 1.0f, 0.0f, 1,
                   GL_SRC_ALPHA, GL_ONE, 0);
}
