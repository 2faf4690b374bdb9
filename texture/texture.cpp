/*
 * Builds, samples, refills and deletes one GL texture object. Work on glName binds it directly
 * through glDispatch, past the render state, so each such method ends by clearing the active
 * unit's appliedTexture; bind() goes through the render state instead. The methods act on
 * whichever unit is active and need a current GL context.
 */
#include "texture/texture.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/texture_builder.h"

namespace {

// Building and copying bind textures behind the render state's back; the active unit then
// binds its requested texture again instead of trusting what it remembers.
void forgetActiveBinding() { renderState->units[renderState->activeUnit].appliedTexture = nullptr; }

}  // namespace

Texture::Texture(const TextureDesc& desc) {
    // Both are set before the build, because buildTexture writes them only where a request needs
    // other values.
    isCubeMap = 0;
    lodBias = 0.0f;
    buildTexture(*this, desc);
    forgetActiveBinding();
}

Texture::Texture(int width, int height, const void* pixels, int layout) {
    glDispatch.genTextures(1, &glName);
    glDispatch.bindTexture(GL_TEXTURE_2D, glName);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minification filter reads mip levels; with only level 0 uploaded the texture
    // would be incomplete.
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Rgb rows are packed without padding: at width 5 a row is 15 bytes, and alignment 4 would
    // step 16 and skew the picture.
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, layout == Rgb ? 1 : 4);
    if (layout == Rgb) glDispatch.texImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    else if (layout == Rgba) glDispatch.texImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    forgetActiveBinding();
}

void Texture::bind() { renderState->bindTexture(*this); }

void Texture::release() {
    // Zero marks a texture never built or already released, so a second call deletes nothing.
    if (glName) glDispatch.deleteTextures(1, &glName);
    glName = 0;
    // No unit may go on believing a deleted texture is bound, nor bind it later.
    for (TextureUnitState& unit : renderState->units) {
        if (unit.appliedTexture == this) unit.appliedTexture = nullptr;
        if (unit.texture == this) unit.texture = nullptr;
    }
}

void Texture::setSampling(GLenum minFilter, GLenum wrap) {
    glDispatch.bindTexture(GL_TEXTURE_2D, glName);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    forgetActiveBinding();
}

void Texture::copyFromFramebuffer(int edge) {
    glDispatch.bindTexture(GL_TEXTURE_2D, glName);
    glDispatch.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, edge, edge);
    forgetActiveBinding();
}
