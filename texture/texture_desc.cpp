/*
 * Gives a request its default filters and the equality the cache relies on.
 */
#include "texture/texture_desc.h"

#include "platform/settings.h"

TextureDesc::TextureDesc()
    : minFilter(static_cast<GLenum>(renderSettings.minFilter)),
      magFilter(static_cast<GLenum>(renderSettings.magFilter)) {}

// A NaN in params makes a request unequal even to itself, so the cache would build it anew each
// time.
bool operator==(const TextureDesc& a, const TextureDesc& b) {
    return a.params == b.params && a.maskFileName == b.maskFileName && a.maskFileKind == b.maskFileKind &&
           a.alphaMode == b.alphaMode && a.fileName == b.fileName && a.fileKind == b.fileKind &&
           a.magFilter == b.magFilter && a.minFilter == b.minFilter && a.kind == b.kind && a.wrapS == b.wrapS &&
           a.wrapT == b.wrapT && a.invertColors == b.invertColors && a.faceFileNames == b.faceFileNames;
}
