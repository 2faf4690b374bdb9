#pragma once
// The GL calls of mesh drawing that are not render state: material, blending, arrays and
// draws. They go through this table so tests can record which passes a surface makes; the
// program keeps the default, which calls the driver (the extension calls through glCaps).
// Client-state switches go through glDispatch (platform/gl_dispatch.h).

#include <SDL2/SDL_opengl.h>

struct MeshGl {
    void (*color4fv)(const GLfloat* rgba);
    void (*color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*materialfv)(GLenum face, GLenum name, const GLfloat* values);
    void (*alphaFunc)(GLenum func, GLclampf ref);
    void (*blendFunc)(GLenum source, GLenum destination);
    void (*depthMask)(GLboolean flag);
    void (*vertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*normalPointer)(GLenum type, GLsizei stride, const void* pointer);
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

MeshGl defaultMeshGl();

extern MeshGl meshGl;

// The client state NV_vertex_array_range adds, switched off around arrays outside the range.
constexpr GLenum vertexArrayRangeNv = 0x851D;
