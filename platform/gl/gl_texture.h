#pragma once
// What the render state needs of a texture object to bind it: its GL name, its target and
// the LOD bias of its picture. Texture (texture/texture.h) derives from it, so platform code
// binds textures without knowing how they are built.

#include <SDL2/SDL_opengl.h>

struct GlTexture {
    // 0 binds the default texture.
    GLuint glName = 0;
    // Nonzero binds GL_TEXTURE_CUBE_MAP_ARB, otherwise GL_TEXTURE_2D.
    int isCubeMap = 0;
    // 1 − max(w/h, h/w) of the picture before it was made square; 0 for other kinds.
    float lodBias = 0.0f;
};
