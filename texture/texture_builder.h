#pragma once
// Turning a request into an OpenGL texture: every picture becomes a square power-of-two
// RGBA texture with its alpha mode and a box-filtered mip chain; normal maps come from a
// height picture; the normaliser cube map is computed.

#include "texture/image.h"
#include "texture/texture.h"
#include "texture/texture_desc.h"

#include <cstdint>
#include <memory>

// Builds the GL object of a texture whose isCubeMap and lodBias are still 0, by the
// request's kind (unknown kinds build a picture). Shows a message for cube maps the driver
// or the request cannot give; a picture that cannot be decoded leaves glName 0 silently.
void buildTexture(Texture& texture, const TextureDesc& desc);

// The pixels a picture texture uploads as level 0: decoded, made RGBA and square (edge at
// most maxEdge), inverted when asked, alpha applied. *lodBias gets 1 − max(w/h, h/w) of the
// decoded picture. Null when the main picture cannot be decoded.
std::unique_ptr<Image> preparePicture(const TextureDesc& desc, int maxEdge, float* lodBias);

// GL_RGB for alpha mode 0, GL_RGBA otherwise, or their generic compressed forms.
GLenum pictureInternalFormat(const TextureDesc& desc, bool useCompression);
// Levels a picture texture of this edge uploads: 1 with GL_NEAREST minification, else the
// whole chain down to 1 × 1.
int pictureMipLevels(int edge, GLenum minFilter);
// The coordinates outside which a bilinear sample of these edge × edge RGBA texels (wrapping
// round) is exactly black: the box of the texels with colour, widened by a texel; the whole
// texture when one lies on the border, an empty box at the centre when none has colour.
TexCoordRect unblackBox(const std::uint8_t* rgba, int edge);
