#pragma once
// The GL calls whose exact sequence the render state cache is responsible for. They go
// through this table so tests can replace it with a recorder; the program keeps the
// default, which calls the driver (the multitexture selectors through glCaps).

#include <SDL2/SDL_opengl.h>

class Texture;

struct GlDispatch {
    void (*enable)(GLenum cap);
    void (*disable)(GLenum cap);
    void (*enableClientState)(GLenum array);
    void (*disableClientState)(GLenum array);
    void (*activeTexture)(GLenum unit);        // glActiveTextureARB
    void (*clientActiveTexture)(GLenum unit);  // glClientActiveTextureARB
    void (*texCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*texGeni)(GLenum coord, GLenum name, GLint value);
    void (*texEnvi)(GLenum target, GLenum name, GLint value);
    void (*matrixMode)(GLenum mode);
    void (*loadIdentity)();
    void (*translatef)(GLfloat x, GLfloat y, GLfloat z);
    void (*bindTexture)(Texture* texture);  // Texture::bind on the active unit
};

// The table calling the driver.
GlDispatch defaultGlDispatch();

extern GlDispatch glDispatch;

// Binds a texture the way Texture::bind does (target and LOD bias); the default
// dispatch's bindTexture. The texture module defines it.
void bindTextureObject(Texture* texture);
