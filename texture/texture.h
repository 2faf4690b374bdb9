#pragma once
// One OpenGL texture object, built from a request or from raw pixels. What binding needs
// (glName, isCubeMap, lodBias) is its GlTexture part, which the render state binds.

#include "platform/gl/gl_texture.h"
#include "texture/texture_desc.h"

#include <SDL2/SDL_opengl.h>

#include <vector>

// A rectangle of texture coordinates; left out, the whole texture.
struct TexCoordRect {
    float s0 = 0.0f, t0 = 0.0f, s1 = 1.0f, t1 = 1.0f;
};

class Texture : public GlTexture {
public:
    // Builds the texture the request describes. A picture that cannot be read leaves
    // glName 0 (binding it then binds the default texture).
    explicit Texture(const TextureDesc& desc);

    enum PixelLayout { Rgb = 0, Rgba = 1 };
    // A render target: level 0 only, linear magnification, nearest minification, repeat.
    // layout Rgb uploads 3 bytes per pixel, Rgba 4; any other layout uploads nothing.
    Texture(int width, int height, const void* pixels, int layout);

    // The GL object outlives this C++ object unless release() is called: the owner decides
    // when the texture goes (the cache keeps every texture until exit).
    ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Binds to its target on the active unit through the render state
    // (RenderState::bindTexture): a 2D texture also sets the unit's LOD bias when the driver
    // offers GL_EXT_texture_lod_bias and the remembered bias differs.
    void bind();
    // Deletes the GL object; glName becomes 0.
    void release();
    // Copies the lower-left edge × edge square of the read buffer into level 0 at (0, 0).
    void copyFromFramebuffer(int edge);
    // Sets a 2D texture's minification filter and its wrap mode in both directions.
    void setSampling(GLenum minFilter, GLenum wrap);

    // Per mip level of a picture, the coordinates outside which a bilinear sample of that
    // level is exactly black: where an additive layer of it adds nothing. Empty when unknown
    // (other kinds, a compressed picture), which means the whole texture.
    std::vector<TexCoordRect> unblackBoxes;

protected:
    // A texture without a GL object (glName 0), for stand-ins that are bound but never built
    // (the drawing tests' textures).
    Texture() = default;
};
