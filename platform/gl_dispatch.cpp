/*
 * Builds the table of plain functions through which the render state cache reaches the driver.
 * Most entries forward straight to GL, the two unit selectors go through glCaps, and texture
 * binding goes to the texture module.
 */
#include "platform/gl_dispatch.h"

#include "platform/gl_caps.h"

namespace {

// Without the entry point the selection is silently dropped, so following calls act on the unit
// already active.
void activeTextureThroughCaps(GLenum unit) {
    if (glCaps.glActiveTextureARB) glCaps.glActiveTextureARB(unit);
}

void clientActiveTextureThroughCaps(GLenum unit) {
    if (glCaps.glClientActiveTextureARB) glCaps.glClientActiveTextureARB(unit);
}

void enableCap(GLenum cap) { glEnable(cap); }
void disableCap(GLenum cap) { glDisable(cap); }
void enableArray(GLenum array) { glEnableClientState(array); }
void disableArray(GLenum array) { glDisableClientState(array); }
void texCoordPointerCall(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    glTexCoordPointer(size, type, stride, pointer);
}
void texGeniCall(GLenum coord, GLenum name, GLint value) { glTexGeni(coord, name, value); }
void texEnviCall(GLenum target, GLenum name, GLint value) { glTexEnvi(target, name, value); }
void matrixModeCall(GLenum mode) { glMatrixMode(mode); }
void loadIdentityCall() { glLoadIdentity(); }
void translatefCall(GLfloat x, GLfloat y, GLfloat z) { glTranslatef(x, y, z); }

// The entries are matched to GlDispatch's fields by position. Several share a signature, such as
// enable and disable, so swapping them would still compile.
constexpr GlDispatch driverDispatch{&enableCap,         &disableCap,      &enableArray,
                                    &disableArray,      &activeTextureThroughCaps,
                                    &clientActiveTextureThroughCaps,      &texCoordPointerCall,
                                    &texGeniCall,       &texEnviCall,     &matrixModeCall,
                                    &loadIdentityCall,  &translatefCall,  &bindTextureObject};

}  // namespace

// Returns a copy, so assigning it to glDispatch puts the driver calls back after a test has
// replaced them.
GlDispatch defaultGlDispatch() { return driverDispatch; }

// Constant-initialised, so it is usable from any other global's constructor.
GlDispatch glDispatch = driverDispatch;
