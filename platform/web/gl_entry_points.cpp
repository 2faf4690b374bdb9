// The GL 1.1 entries of the driver table that WebGL does not have: the fixed-function
// pipeline (matrices, lights, fog, texture environments, client arrays, immediate mode) and
// glReadBuffer. They let the table link and do nothing; each says once, on the console, that it
// was called. In the browser the show draws through the OpenGL ES 2 renderer's table, which
// keeps that state itself and never calls these.

#include <SDL2/SDL_opengl.h>

#include <cstdio>

namespace {

void unavailable(bool& told, const char* name) {
    if (told) return;
    told = true;
    std::fprintf(stderr, "quorvel: %s is not in WebGL; the call does nothing\n", name);
}

}  // namespace

#define QUORVEL_WEBGL_LACKS(name, parameters)      \
    extern "C" void name parameters {              \
        static bool told = false;                  \
        unavailable(told, #name);                  \
    }

QUORVEL_WEBGL_LACKS(glEnableClientState, (GLenum))
QUORVEL_WEBGL_LACKS(glDisableClientState, (GLenum))
QUORVEL_WEBGL_LACKS(glTexCoordPointer, (GLint, GLenum, GLsizei, const void*))
QUORVEL_WEBGL_LACKS(glVertexPointer, (GLint, GLenum, GLsizei, const void*))
QUORVEL_WEBGL_LACKS(glNormalPointer, (GLenum, GLsizei, const void*))
QUORVEL_WEBGL_LACKS(glColorPointer, (GLint, GLenum, GLsizei, const void*))
QUORVEL_WEBGL_LACKS(glTexGeni, (GLenum, GLenum, GLint))
QUORVEL_WEBGL_LACKS(glTexEnvi, (GLenum, GLenum, GLint))
QUORVEL_WEBGL_LACKS(glTexEnvf, (GLenum, GLenum, GLfloat))
QUORVEL_WEBGL_LACKS(glTexEnvfv, (GLenum, GLenum, const GLfloat*))
QUORVEL_WEBGL_LACKS(glMatrixMode, (GLenum))
QUORVEL_WEBGL_LACKS(glLoadIdentity, ())
QUORVEL_WEBGL_LACKS(glPushMatrix, ())
QUORVEL_WEBGL_LACKS(glPopMatrix, ())
QUORVEL_WEBGL_LACKS(glTranslatef, (GLfloat, GLfloat, GLfloat))
QUORVEL_WEBGL_LACKS(glRotatef, (GLfloat, GLfloat, GLfloat, GLfloat))
QUORVEL_WEBGL_LACKS(glScalef, (GLfloat, GLfloat, GLfloat))
QUORVEL_WEBGL_LACKS(glMultMatrixf, (const GLfloat*))
QUORVEL_WEBGL_LACKS(glFrustum, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))
QUORVEL_WEBGL_LACKS(glLightf, (GLenum, GLenum, GLfloat))
QUORVEL_WEBGL_LACKS(glLightfv, (GLenum, GLenum, const GLfloat*))
QUORVEL_WEBGL_LACKS(glLightModeli, (GLenum, GLint))
QUORVEL_WEBGL_LACKS(glLightModelfv, (GLenum, const GLfloat*))
QUORVEL_WEBGL_LACKS(glMaterialfv, (GLenum, GLenum, const GLfloat*))
QUORVEL_WEBGL_LACKS(glFogf, (GLenum, GLfloat))
QUORVEL_WEBGL_LACKS(glFogi, (GLenum, GLint))
QUORVEL_WEBGL_LACKS(glFogfv, (GLenum, const GLfloat*))
QUORVEL_WEBGL_LACKS(glColor4f, (GLfloat, GLfloat, GLfloat, GLfloat))
QUORVEL_WEBGL_LACKS(glColor4fv, (const GLfloat*))
QUORVEL_WEBGL_LACKS(glAlphaFunc, (GLenum, GLclampf))
QUORVEL_WEBGL_LACKS(glReadBuffer, (GLenum))
QUORVEL_WEBGL_LACKS(glBegin, (GLenum))
QUORVEL_WEBGL_LACKS(glEnd, ())
QUORVEL_WEBGL_LACKS(glTexCoord2fv, (const GLfloat*))
QUORVEL_WEBGL_LACKS(glNormal3fv, (const GLfloat*))
QUORVEL_WEBGL_LACKS(glVertex3fv, (const GLfloat*))
