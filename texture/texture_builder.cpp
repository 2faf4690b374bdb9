/*
 * Turns a texture request into a GL object, with buildTexture choosing the route by kind. A
 * picture is decoded, squared and given its alpha by preparePicture, then uploaded level by level
 * from one buffer that is halved in place, while unblackBox records where each level has colour.
 * Normal maps run a similar loop on their own image, and the normaliser cube map is generated from
 * its edge length. The builders that make a GL object bind it directly on the active unit, so the
 * caller must reset the render state's record of that unit.
 */
#include "texture/texture_builder.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/settings.h"
#include "platform/gl/gl_caps.h"
#include "texture/alpha_modes.h"
#include "texture/mip_chain.h"
#include "texture/normalizer_cube_map.h"
#include "texture/picture_loader.h"

#include <algorithm>

namespace {

const char* nameOrNull(const std::optional<std::string>& name) { return name ? name->c_str() : nullptr; }

void buildPicture(Texture& texture, const TextureDesc& desc) {
    // The bias goes to a local first, so a failed load leaves the texture's lodBias untouched.
    float lodBias = 0.0f;
    std::unique_ptr<Image> picture = preparePicture(desc, glCaps.maxTextureSize, &lodBias);
    if (!picture) return;
    texture.lodBias = lodBias;

    glDispatch.genTextures(1, &texture.glName);
    glDispatch.bindTexture(GL_TEXTURE_2D, texture.glName);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(desc.magFilter));
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(desc.minFilter));
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(desc.wrapS));
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(desc.wrapT));

    const bool compressed = renderSettings.useCompression != 0;
    const GLint internalFormat = static_cast<GLint>(pictureInternalFormat(desc, compressed));
    const int levels = pictureMipLevels(picture->width, desc.minFilter);
    int edge = picture->width;
    std::uint8_t* pixels = picture->pixels.data();
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDispatch.texImage2D(GL_TEXTURE_2D, 0, internalFormat, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Boxes are measured on the source pixels; a compressed level can decode to slightly different
    // colours, so black texels here would prove nothing and no box is kept.
    if (!compressed) texture.unblackBoxes.push_back(unblackBox(pixels, edge));
    for (int level = 1; level < levels; ++level) {
        // The level above must already be uploaded, since halving overwrites it; this call still
        // needs the old edge, which is halved afterwards.
        halveMipLevel(pixels, edge);
        edge /= 2;
        glDispatch.texImage2D(GL_TEXTURE_2D, level, internalFormat, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        if (!compressed) texture.unblackBoxes.push_back(unblackBox(pixels, edge));
    }
}

void buildNormalMap(Texture& texture, const TextureDesc& desc) {
    std::unique_ptr<Image> map = loadPictureByExtension(nameOrNull(desc.fileName));
    if (!map) return;
    map->toNormalMap();

    glDispatch.genTextures(1, &texture.glName);
    glDispatch.bindTexture(GL_TEXTURE_2D, texture.glName);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    int level = 0;
    glDispatch.texImage2D(GL_TEXTURE_2D, level, GL_RGBA8, map->width, map->height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 map->pixels.data());
    // The size is read again from the map after each halving and level keeps pace, so a map 256
    // wide ends at level 8.
    while (map->width > 1) {
        map->halveNormalMap();
        glDispatch.texImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, map->width, map->height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     map->pixels.data());
    }
}

void buildNormalizerCubeMap(Texture& texture, const TextureDesc& desc) {
    if (!glCaps.ARB_texture_cube_map) showMessage("Cube mapping not supported!");
    texture.isCubeMap = 1;
    glDispatch.genTextures(1, &texture.glName);
    glDispatch.bindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture.glName);
    if (!buildNormalizerFaces(desc.cubeSize)) showMessage("Failed to generate cube map normalizer");
}

void refuseCubeMapFromFiles(Texture& texture) {
    texture.isCubeMap = 1;
    if (!glCaps.ARB_texture_cube_map) showMessage("Cube mapping not supported!");
    showMessage("Incorrect parameters for cube map loader!!!");
}

}  // namespace

TexCoordRect unblackBox(const std::uint8_t* rgba, int edge) {
    // The box starts inverted, so the first texel with colour sets all four sides, and x1 stays -1
    // if there is none.
    int x0 = edge, y0 = edge, x1 = -1, y1 = -1;
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            const std::uint8_t* p = rgba + 4 * (static_cast<std::size_t>(y) * edge + x);
            if ((p[0] | p[1] | p[2]) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    if (x1 < 0) return {0.5f, 0.5f, 0.5f, 0.5f};
    // A texel on the border wraps round into the opposite border's samples.
    if (x0 == 0 || y0 == 0 || x1 == edge - 1 || y1 == edge - 1) return {};
    // A bilinear sample reads the texels whose centres lie within one texel of it.
    const float texel = 1.0f / static_cast<float>(edge);
    // Texel x has its centre at (x + 0.5) / edge, and one texel is added on either side. With edge
    // 8 and colour in columns 2 to 4, s runs from 1.5 / 8 = 0.1875 to 5.5 / 8 = 0.6875.
    return {(static_cast<float>(x0) - 0.5f) * texel, (static_cast<float>(y0) - 0.5f) * texel,
            (static_cast<float>(x1) + 1.5f) * texel, (static_cast<float>(y1) + 1.5f) * texel};
}

std::unique_ptr<Image> preparePicture(const TextureDesc& desc, int maxEdge, float* lodBias) {
    std::unique_ptr<Image> picture = loadPicture(nameOrNull(desc.fileName), desc.fileKind);
    if (!picture) return nullptr;
    picture->toRgba();
    // The proportions must be taken before resizeSquare makes both sides equal. A 512 × 256
    // picture gives 1 - 2 = -1, which favours sharper mip levels to offset the stretching; a
    // square one gives 0.
    const float w = float(picture->width), h = float(picture->height);
    *lodBias = 1.0f - std::max(w / h, h / w);
    picture->resizeSquare(0, maxEdge);

    std::unique_ptr<Image> mask;
    // The mask is brought to the picture's final edge so that the two match texel for texel; if it
    // cannot be loaded, applyAlphaMode gets null.
    if (desc.alphaMode == 3 || desc.alphaMode == 4) {
        mask = loadPicture(nameOrNull(desc.maskFileName), desc.maskFileKind);
        if (mask) {
            mask->toRgba();
            mask->resizeSquare(picture->width, maxEdge);
        }
    }
    if (desc.invertColors == 1) invertColors(*picture);
    applyAlphaMode(*picture, desc, mask.get());
    return picture;
}

GLenum pictureInternalFormat(const TextureDesc& desc, bool useCompression) {
    const bool alpha = desc.alphaMode != 0;
    if (useCompression) return alpha ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGB_ARB;
    return alpha ? GL_RGBA : GL_RGB;
}

// Each halving adds a level, so an edge of 256 gives 9. GL_LINEAR gets the whole chain too,
// although it samples level 0 only.
int pictureMipLevels(int edge, GLenum minFilter) {
    if (minFilter == GL_NEAREST) return 1;
    int levels = 1;
    while (edge > 1) {
        edge /= 2;
        ++levels;
    }
    return levels;
}

void buildTexture(Texture& texture, const TextureDesc& desc) {
    switch (desc.kind) {
    case TextureDesc::CubeMapFromFiles: refuseCubeMapFromFiles(texture); break;
    case TextureDesc::NormalizerCubeMap: buildNormalizerCubeMap(texture, desc); break;
    case TextureDesc::NormalMap: buildNormalMap(texture, desc); break;
    default: buildPicture(texture, desc); break;
    }
}
