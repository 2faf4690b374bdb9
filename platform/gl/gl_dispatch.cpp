#include "platform/gl/gl_dispatch.h"

#include "platform/gl/combiner_emulation.h"
#include "platform/gl/gl_caps.h"

namespace {

// Core entry points call the driver; extension entry points go through glCaps and do
// nothing when the driver lacks them.
namespace driver {

// GL_REGISTER_COMBINERS_NV of the emulated combiners never reaches the driver; texture
// targets and fog switched under them choose the program anew.
void enable(GLenum cap) {
    if (combinerEmulationSetCap(cap, true)) return;
    glEnable(cap);
    combinerEmulationCapChanged(cap);
}
void disable(GLenum cap) {
    if (combinerEmulationSetCap(cap, false)) return;
    glDisable(cap);
    combinerEmulationCapChanged(cap);
}
void enableClientState(GLenum array) { glEnableClientState(array); }
void disableClientState(GLenum array) { glDisableClientState(array); }

void activeTexture(GLenum unit) {
    if (glCaps.glActiveTextureARB) glCaps.glActiveTextureARB(unit);
}
void clientActiveTexture(GLenum unit) {
    if (glCaps.glClientActiveTextureARB) glCaps.glClientActiveTextureARB(unit);
}
void bindTexture(GLenum target, GLuint texture) { glBindTexture(target, texture); }
void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    glTexCoordPointer(size, type, stride, pointer);
}
void texGeni(GLenum coord, GLenum name, GLint value) { glTexGeni(coord, name, value); }
void texEnvi(GLenum target, GLenum name, GLint value) { glTexEnvi(target, name, value); }
void texEnvf(GLenum target, GLenum name, GLfloat value) { glTexEnvf(target, name, value); }

void matrixMode(GLenum mode) { glMatrixMode(mode); }
void loadIdentity() { glLoadIdentity(); }
void translatef(GLfloat x, GLfloat y, GLfloat z) { glTranslatef(x, y, z); }

void color4fv(const GLfloat* rgba) { glColor4fv(rgba); }
void color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { glColor4f(r, g, b, a); }
void materialfv(GLenum face, GLenum name, const GLfloat* values) { glMaterialfv(face, name, values); }
void alphaFunc(GLenum func, GLclampf ref) { glAlphaFunc(func, ref); }
void blendFunc(GLenum source, GLenum destination) { glBlendFunc(source, destination); }
void depthMask(GLboolean flag) { glDepthMask(flag); }

void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    glVertexPointer(size, type, stride, pointer);
}
void normalPointer(GLenum type, GLsizei stride, const void* pointer) { glNormalPointer(type, stride, pointer); }
void colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    glColorPointer(size, type, stride, pointer);
}
void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    glDrawElements(mode, count, type, indices);
}
void drawArrays(GLenum mode, GLint first, GLsizei count) { glDrawArrays(mode, first, count); }
void lockArrays(GLint first, GLsizei count) {
    if (glCaps.glLockArraysEXT) glCaps.glLockArraysEXT(first, count);
}
// apitrace (11.1, Debian 12) keeps the last locked range after the unlock and copies that
// many vertices from every enabled array at every later draw: after a 2601-vertex grid, the
// screen quad's 4 corners were read 2601 vertices long, past the end of the program's data.
// A one-vertex lock, released at once, leaves it a range every draw covers; to the driver it
// is a lock of vertices it has just drawn from.
void unlockArrays() {
    if (!glCaps.glUnlockArraysEXT) return;
    glCaps.glUnlockArraysEXT();
    if (!glCaps.glLockArraysEXT) return;
    glCaps.glLockArraysEXT(0, 1);
    glCaps.glUnlockArraysEXT();
}

void begin(GLenum mode) { glBegin(mode); }
void end() { glEnd(); }
void multiTexCoord2fv(GLenum unit, const GLfloat* st) {
    if (glCaps.glMultiTexCoord2fvARB) glCaps.glMultiTexCoord2fvARB(unit, st);
}
void texCoord2fv(const GLfloat* st) { glTexCoord2fv(st); }
void normal3fv(const GLfloat* n) { glNormal3fv(n); }
void vertex3fv(const GLfloat* v) { glVertex3fv(v); }

}  // namespace driver

constexpr GlDispatch driverTable{
    .enable = &driver::enable,
    .disable = &driver::disable,
    .enableClientState = &driver::enableClientState,
    .disableClientState = &driver::disableClientState,

    .activeTexture = &driver::activeTexture,
    .clientActiveTexture = &driver::clientActiveTexture,
    .bindTexture = &driver::bindTexture,
    .texCoordPointer = &driver::texCoordPointer,
    .texGeni = &driver::texGeni,
    .texEnvi = &driver::texEnvi,
    .texEnvf = &driver::texEnvf,

    .matrixMode = &driver::matrixMode,
    .loadIdentity = &driver::loadIdentity,
    .translatef = &driver::translatef,

    .color4fv = &driver::color4fv,
    .color4f = &driver::color4f,
    .materialfv = &driver::materialfv,
    .alphaFunc = &driver::alphaFunc,
    .blendFunc = &driver::blendFunc,
    .depthMask = &driver::depthMask,

    .vertexPointer = &driver::vertexPointer,
    .normalPointer = &driver::normalPointer,
    .colorPointer = &driver::colorPointer,
    .drawElements = &driver::drawElements,
    .drawArrays = &driver::drawArrays,
    .lockArrays = &driver::lockArrays,
    .unlockArrays = &driver::unlockArrays,

    .begin = &driver::begin,
    .end = &driver::end,
    .multiTexCoord2fv = &driver::multiTexCoord2fv,
    .texCoord2fv = &driver::texCoord2fv,
    .normal3fv = &driver::normal3fv,
    .vertex3fv = &driver::vertex3fv,
};

}  // namespace

GlDispatch defaultGlDispatch() { return driverTable; }

// Constant-initialised, so it is usable from any other global's constructor.
constinit GlDispatch glDispatch = driverTable;
