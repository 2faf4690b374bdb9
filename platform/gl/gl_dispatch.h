#pragma once
// The GL entry points whose calls tests record, in one table: the render state cache, mesh
// drawing and every later drawing module call these through `glDispatch` instead of calling
// the driver. The program keeps the default table, which calls the driver (the extension
// entry points through glCaps, doing nothing when the driver lacks them). Drawing code whose
// calls no test needs to record may call GL directly and is tested by reading pixels back.
//
// Adding an entry: declare it below in its group, named after the GL call without its "gl"
// prefix (and without the ARB/EXT suffix), then give it its driver call in the default table
// in gl_dispatch.cpp. A test checks that the default table fills every entry.
//
// Recording in a test: start from an empty table (`GlDispatch recorder{};`), set the entries
// the code under test calls (a call through an entry left empty crashes, so nothing reaches
// the driver unnoticed) and install it for a scope:
//
//     ScopedGlDispatch recording(recorder);  // glDispatch = recorder
//     ...                                    // the code under test
//                                            // the previous table is back at scope exit
//
// `glDispatch = defaultGlDispatch();` puts the driver back by hand.

#include <SDL2/SDL_opengl.h>

struct GlDispatch {
    // Capabilities and client-side arrays.
    void (*enable)(GLenum cap);
    void (*disable)(GLenum cap);
    void (*enableClientState)(GLenum array);
    void (*disableClientState)(GLenum array);

    // Texture units.
    void (*activeTexture)(GLenum unit);        // glActiveTextureARB
    void (*clientActiveTexture)(GLenum unit);  // glClientActiveTextureARB
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*texCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*texGeni)(GLenum coord, GLenum name, GLint value);
    void (*texEnvi)(GLenum target, GLenum name, GLint value);
    void (*texEnvf)(GLenum target, GLenum name, GLfloat value);

    // Matrices.
    void (*matrixMode)(GLenum mode);
    void (*loadIdentity)();
    void (*translatef)(GLfloat x, GLfloat y, GLfloat z);

    // Material and blending.
    void (*color4fv)(const GLfloat* rgba);
    void (*color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*materialfv)(GLenum face, GLenum name, const GLfloat* values);
    void (*alphaFunc)(GLenum func, GLclampf ref);
    void (*blendFunc)(GLenum source, GLenum destination);
    void (*depthMask)(GLboolean flag);

    // Vertex arrays and draws.
    void (*vertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*normalPointer)(GLenum type, GLsizei stride, const void* pointer);
    void (*colorPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    void (*drawArrays)(GLenum mode, GLint first, GLsizei count);
    void (*lockArrays)(GLint first, GLsizei count);  // glLockArraysEXT
    void (*unlockArrays)();                          // glUnlockArraysEXT

    // Immediate mode, for drivers whose client arrays are switched off.
    void (*begin)(GLenum mode);
    void (*end)();
    void (*multiTexCoord2fv)(GLenum unit, const GLfloat* st);  // glMultiTexCoord2fvARB
    void (*texCoord2fv)(const GLfloat* st);
    void (*normal3fv)(const GLfloat* n);
    void (*vertex3fv)(const GLfloat* v);
};

// The table calling the driver.
GlDispatch defaultGlDispatch();

// The table every call goes through; the default until a test installs another.
extern GlDispatch glDispatch;

// Installs a table for the length of a scope and puts the previous one back.
class ScopedGlDispatch {
public:
    explicit ScopedGlDispatch(const GlDispatch& table) : previous_(glDispatch) { glDispatch = table; }
    ~ScopedGlDispatch() { glDispatch = previous_; }
    ScopedGlDispatch(const ScopedGlDispatch&) = delete;
    ScopedGlDispatch& operator=(const ScopedGlDispatch&) = delete;

private:
    GlDispatch previous_;
};

