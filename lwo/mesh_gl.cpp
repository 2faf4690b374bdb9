/*
 * Fills the table through which mesh drawing reaches OpenGL with thin forwarding functions.
 * Callers go through meshGl, which starts as the driver table and can be overwritten entry by
 * entry; defaultMeshGl hands out a fresh copy to restore it.
 */
#include "lwo/mesh_gl.h"

#include "platform/gl_caps.h"

namespace {

void color4fvCall(const GLfloat* rgba) { glColor4fv(rgba); }
void color4fCall(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { glColor4f(r, g, b, a); }
void materialfvCall(GLenum face, GLenum name, const GLfloat* values) { glMaterialfv(face, name, values); }
void alphaFuncCall(GLenum func, GLclampf ref) { glAlphaFunc(func, ref); }
void blendFuncCall(GLenum s, GLenum d) { glBlendFunc(s, d); }
void depthMaskCall(GLboolean flag) { glDepthMask(flag); }
void vertexPointerCall(GLint size, GLenum type, GLsizei stride, const void* p) { glVertexPointer(size, type, stride, p); }
void normalPointerCall(GLenum type, GLsizei stride, const void* p) { glNormalPointer(type, stride, p); }
void drawElementsCall(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    glDrawElements(mode, count, type, indices);
}
void drawArraysCall(GLenum mode, GLint first, GLsizei count) { glDrawArrays(mode, first, count); }
void lockArraysCall(GLint first, GLsizei count) {
    // The extension pointer is looked up at each call, so the table can be built before glCaps is
    // filled. Without the extension the call does nothing.
    if (glCaps.glLockArraysEXT) glCaps.glLockArraysEXT(first, count);
}
void unlockArraysCall() {
    if (glCaps.glUnlockArraysEXT) glCaps.glUnlockArraysEXT();
}
void beginCall(GLenum mode) { glBegin(mode); }
void endCall() { glEnd(); }
void multiTexCoord2fvCall(GLenum unit, const GLfloat* st) {
    // Without the extension the coordinate is dropped and the unit keeps its current one.
    if (glCaps.glMultiTexCoord2fvARB) glCaps.glMultiTexCoord2fvARB(unit, st);
}
void texCoord2fvCall(const GLfloat* st) { glTexCoord2fv(st); }
void normal3fvCall(const GLfloat* n) { glNormal3fv(n); }
void vertex3fvCall(const GLfloat* v) { glVertex3fv(v); }

// Entries are matched by position and must follow the member order of MeshGl. Swapping two of the
// same type, such as normal3fvCall and vertex3fvCall, would still compile.
constexpr MeshGl driverMeshGl{&color4fvCall,     &color4fCall,       &materialfvCall,       &alphaFuncCall,
                              &blendFuncCall,    &depthMaskCall,     &vertexPointerCall,    &normalPointerCall,
                              &drawElementsCall, &drawArraysCall,    &lockArraysCall,       &unlockArraysCall,
                              &beginCall,        &endCall,           &multiTexCoord2fvCall, &texCoord2fvCall,
                              &normal3fvCall,    &vertex3fvCall};

}  // namespace

MeshGl defaultMeshGl() { return driverMeshGl; }

MeshGl meshGl = driverMeshGl;
