#pragma once
// A texture request: which picture(s) to read, how to build the texture and how OpenGL
// samples it. Requests are the texture cache's key: two equal requests share one Texture.

#include <SDL2/SDL_opengl.h>

#include <array>
#include <optional>
#include <string>

struct TextureDesc {
    // What to build.
    enum Kind { Picture = 0, CubeMapFromFiles = 1, NormalizerCubeMap = 2, NormalMap = 3 };
    // Which decoder reads a picture file.
    enum FileKind { ByExtension = 0, Png = 1, Jpeg = 2, Tga = 3 };

    // Defaults: a picture chosen by extension, no alpha, not inverted, the filters of the
    // render settings current at the moment of construction, repeat on both axes.
    TextureDesc();

    int kind = Picture;
    int fileKind = ByExtension;
    int maskFileKind = ByExtension;
    int alphaMode = 0;     // 0: stored as RGB, without alpha; see applyAlphaMode
    int invertColors = 0;  // 1 inverts red, green and blue before the alpha step
    // Archive paths; no value means "none" (distinct from an empty name).
    std::optional<std::string> fileName;
    std::optional<std::string> maskFileName;  // brightness gives the alpha of modes 3 and 4
    GLenum minFilter;
    GLenum magFilter;
    // [0] constant alpha (mode 1) or centre x as a fraction of the width (modes 8, 9);
    // [1] centre y as a fraction of the height; [2] radius as a fraction of the width;
    // [3], [4] read by no builder, only compared.
    std::array<float, 5> params{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    GLenum wrapS = GL_REPEAT;
    GLenum wrapT = GL_REPEAT;
    int cubeSize = 0;  // face edge of a normaliser cube map; not part of the key
    std::array<std::optional<std::string>, 6> faceFileNames;
};

// The cache key: every field except cubeSize; names compare byte for byte, case-sensitively,
// and a missing name equals only a missing name. Floats compare exactly.
bool operator==(const TextureDesc& a, const TextureDesc& b);
