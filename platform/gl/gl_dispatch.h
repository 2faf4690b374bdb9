#pragma once
// Every GL entry point the program calls, in one table: drawing code calls `glDispatch.foo(...)`
// and never the driver itself (a test fails on a direct call outside platform/gl/). The table
// is filled once, by loadGlExtensions (platform/gl/gl_caps.h) with the context current: core
// GL 1.1 entries call the GL library, extension entries are fetched with SDL_GL_GetProcAddress
// when the driver offers their extension and stay null otherwise, so callers test the
// extension's flag in glCaps first.
//
// Adding an entry: list it below in its group, named after the GL call without its "gl"
// prefix and without its ARB/EXT/NV suffix. A test checks that the loaded table fills every
// entry the driver offers.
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

// wglAllocateMemoryNV / wglFreeMemoryNV (glXAllocateMemoryNV / glXFreeMemoryNV here).
using AllocateMemoryNvProc = void* (*)(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency,
                                       GLfloat priority);
using FreeMemoryNvProc = void (*)(void* pointer);
// wglSwapIntervalEXT, served by SDL's swap interval: nonzero on success.
using SwapIntervalProc = int (*)(int interval);

// GL 1.1 entry points, exported by the GL library: X(member, GL function).
#define QUORVEL_GL_CORE_ENTRIES(X)                      \
    /* Capabilities and client-side arrays. */          \
    X(enable, glEnable)                                 \
    X(disable, glDisable)                               \
    X(isEnabled, glIsEnabled)                           \
    X(enableClientState, glEnableClientState)           \
    X(disableClientState, glDisableClientState)         \
    /* Queries. */                                      \
    X(getError, glGetError)                             \
    X(getString, glGetString)                           \
    X(getIntegerv, glGetIntegerv)                       \
    X(getFloatv, glGetFloatv)                           \
    X(getBooleanv, glGetBooleanv)                       \
    /* Textures. */                                     \
    X(genTextures, glGenTextures)                       \
    X(deleteTextures, glDeleteTextures)                 \
    X(bindTexture, glBindTexture)                       \
    X(texImage2D, glTexImage2D)                         \
    X(texSubImage2D, glTexSubImage2D)                   \
    X(copyTexSubImage2D, glCopyTexSubImage2D)           \
    X(texParameteri, glTexParameteri)                   \
    X(pixelStorei, glPixelStorei)                       \
    X(texCoordPointer, glTexCoordPointer)               \
    X(texGeni, glTexGeni)                               \
    X(texEnvi, glTexEnvi)                               \
    X(texEnvf, glTexEnvf)                               \
    X(texEnvfv, glTexEnvfv)                             \
    /* Matrices and the viewport. */                    \
    X(matrixMode, glMatrixMode)                         \
    X(loadIdentity, glLoadIdentity)                     \
    X(pushMatrix, glPushMatrix)                         \
    X(popMatrix, glPopMatrix)                           \
    X(translatef, glTranslatef)                         \
    X(rotatef, glRotatef)                               \
    X(scalef, glScalef)                                 \
    X(multMatrixf, glMultMatrixf)                       \
    X(frustum, glFrustum)                               \
    X(viewport, glViewport)                             \
    X(scissor, glScissor)                               \
    /* Lights, material and fog. */                     \
    X(lightf, glLightf)                                 \
    X(lightfv, glLightfv)                               \
    X(lightModeli, glLightModeli)                       \
    X(lightModelfv, glLightModelfv)                     \
    X(materialfv, glMaterialfv)                         \
    X(fogf, glFogf)                                     \
    X(fogi, glFogi)                                     \
    X(fogfv, glFogfv)                                   \
    /* Colour, blending, depth and stencil. */          \
    X(color4f, glColor4f)                               \
    X(color4fv, glColor4fv)                             \
    X(alphaFunc, glAlphaFunc)                           \
    X(blendFunc, glBlendFunc)                           \
    X(colorMask, glColorMask)                           \
    X(depthMask, glDepthMask)                           \
    X(depthFunc, glDepthFunc)                           \
    X(stencilFunc, glStencilFunc)                       \
    X(stencilOp, glStencilOp)                           \
    /* Frame buffer. */                                 \
    X(clear, glClear)                                   \
    X(clearColor, glClearColor)                         \
    X(readBuffer, glReadBuffer)                         \
    X(readPixels, glReadPixels)                         \
    X(flush, glFlush)                                   \
    X(finish, glFinish)                                 \
    /* Vertex arrays and draws. */                      \
    X(vertexPointer, glVertexPointer)                   \
    X(normalPointer, glNormalPointer)                   \
    X(colorPointer, glColorPointer)                     \
    X(drawElements, glDrawElements)                     \
    X(drawArrays, glDrawArrays)                         \
    /* Immediate mode, for drivers whose client arrays are switched off. */ \
    X(begin, glBegin)                                   \
    X(end, glEnd)                                       \
    X(texCoord2fv, glTexCoord2fv)                       \
    X(normal3fv, glNormal3fv)                           \
    X(vertex3fv, glVertex3fv)

// Extension entry points: X(member, GL function, type, extension whose offer fetches it).
#define QUORVEL_GL_EXTENSION_ENTRIES(X)                                                                          \
    X(activeTexture, glActiveTextureARB, PFNGLACTIVETEXTUREARBPROC, "GL_ARB_multitexture")                       \
    X(clientActiveTexture, glClientActiveTextureARB, PFNGLCLIENTACTIVETEXTUREARBPROC, "GL_ARB_multitexture")     \
    X(multiTexCoord2fv, glMultiTexCoord2fvARB, PFNGLMULTITEXCOORD2FVARBPROC, "GL_ARB_multitexture")              \
    X(lockArrays, glLockArraysEXT, PFNGLLOCKARRAYSEXTPROC, "GL_EXT_compiled_vertex_array")                       \
    X(unlockArrays, glUnlockArraysEXT, PFNGLUNLOCKARRAYSEXTPROC, "GL_EXT_compiled_vertex_array")                 \
    X(vertexArrayRange, glVertexArrayRangeNV, PFNGLVERTEXARRAYRANGENVPROC, "GL_NV_vertex_array_range")           \
    X(flushVertexArrayRange, glFlushVertexArrayRangeNV, PFNGLFLUSHVERTEXARRAYRANGENVPROC,                        \
      "GL_NV_vertex_array_range")                                                                                \
    X(allocateMemory, glXAllocateMemoryNV, AllocateMemoryNvProc, "GL_NV_vertex_array_range")                     \
    X(freeMemory, glXFreeMemoryNV, FreeMemoryNvProc, "GL_NV_vertex_array_range")                                 \
    X(combinerParameterfv, glCombinerParameterfvNV, PFNGLCOMBINERPARAMETERFVNVPROC, "GL_NV_register_combiners")  \
    X(combinerParameteriv, glCombinerParameterivNV, PFNGLCOMBINERPARAMETERIVNVPROC, "GL_NV_register_combiners")  \
    X(combinerParameterf, glCombinerParameterfNV, PFNGLCOMBINERPARAMETERFNVPROC, "GL_NV_register_combiners")     \
    X(combinerParameteri, glCombinerParameteriNV, PFNGLCOMBINERPARAMETERINVPROC, "GL_NV_register_combiners")     \
    X(combinerInput, glCombinerInputNV, PFNGLCOMBINERINPUTNVPROC, "GL_NV_register_combiners")                    \
    X(combinerOutput, glCombinerOutputNV, PFNGLCOMBINEROUTPUTNVPROC, "GL_NV_register_combiners")                 \
    X(finalCombinerInput, glFinalCombinerInputNV, PFNGLFINALCOMBINERINPUTNVPROC, "GL_NV_register_combiners")     \
    X(getCombinerInputParameterfv, glGetCombinerInputParameterfvNV, PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC,      \
      "GL_NV_register_combiners")                                                                                \
    X(getCombinerInputParameteriv, glGetCombinerInputParameterivNV, PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC,      \
      "GL_NV_register_combiners")                                                                                \
    X(getCombinerOutputParameterfv, glGetCombinerOutputParameterfvNV, PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC,   \
      "GL_NV_register_combiners")                                                                                \
    X(getCombinerOutputParameteriv, glGetCombinerOutputParameterivNV, PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC,   \
      "GL_NV_register_combiners")                                                                                \
    X(getFinalCombinerInputParameterfv, glGetFinalCombinerInputParameterfvNV,                                    \
      PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC, "GL_NV_register_combiners")                                   \
    X(getFinalCombinerInputParameteriv, glGetFinalCombinerInputParameterivNV,                                    \
      PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC, "GL_NV_register_combiners")                                   \
    X(genPrograms, glGenProgramsARB, PFNGLGENPROGRAMSARBPROC, "GL_ARB_fragment_program")                         \
    X(deletePrograms, glDeleteProgramsARB, PFNGLDELETEPROGRAMSARBPROC, "GL_ARB_fragment_program")                \
    X(bindProgram, glBindProgramARB, PFNGLBINDPROGRAMARBPROC, "GL_ARB_fragment_program")                         \
    X(programString, glProgramStringARB, PFNGLPROGRAMSTRINGARBPROC, "GL_ARB_fragment_program")                   \
    X(programLocalParameter4f, glProgramLocalParameter4fARB, PFNGLPROGRAMLOCALPARAMETER4FARBPROC,                \
      "GL_ARB_fragment_program")                                                                                 \
    X(programLocalParameter4fv, glProgramLocalParameter4fvARB, PFNGLPROGRAMLOCALPARAMETER4FVARBPROC,             \
      "GL_ARB_fragment_program")                                                                                 \
    X(fenceSync, glFenceSync, PFNGLFENCESYNCPROC, "GL_ARB_sync")                                                 \
    X(clientWaitSync, glClientWaitSync, PFNGLCLIENTWAITSYNCPROC, "GL_ARB_sync")                                  \
    X(deleteSync, glDeleteSync, PFNGLDELETESYNCPROC, "GL_ARB_sync")                                              \
    X(genQueries, glGenQueries, PFNGLGENQUERIESPROC, "GL_ARB_pipeline_statistics_query")                         \
    X(deleteQueries, glDeleteQueries, PFNGLDELETEQUERIESPROC, "GL_ARB_pipeline_statistics_query")                \
    X(beginQuery, glBeginQuery, PFNGLBEGINQUERYPROC, "GL_ARB_pipeline_statistics_query")                         \
    X(endQuery, glEndQuery, PFNGLENDQUERYPROC, "GL_ARB_pipeline_statistics_query")                               \
    X(getQueryObjectui64v, glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC,                                  \
      "GL_ARB_pipeline_statistics_query")                                                                        \
    X(genFramebuffers, glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, "GL_ARB_framebuffer_object")                 \
    X(deleteFramebuffers, glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC, "GL_ARB_framebuffer_object")        \
    X(bindFramebuffer, glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, "GL_ARB_framebuffer_object")                 \
    X(checkFramebufferStatus, glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC,                         \
      "GL_ARB_framebuffer_object")                                                                               \
    X(blitFramebuffer, glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC, "GL_ARB_framebuffer_object")                 \
    X(genRenderbuffers, glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC, "GL_ARB_framebuffer_object")              \
    X(deleteRenderbuffers, glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC, "GL_ARB_framebuffer_object")     \
    X(bindRenderbuffer, glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC, "GL_ARB_framebuffer_object")              \
    X(renderbufferStorage, glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC, "GL_ARB_framebuffer_object")     \
    X(framebufferRenderbuffer, glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC,                      \
      "GL_ARB_framebuffer_object")                                                                               \
    X(swapInterval, wglSwapIntervalEXT, SwapIntervalProc, "WGL_EXT_swap_control")

struct GlDispatch {
#define QUORVEL_GL_CORE_MEMBER(member, function) decltype(&::function) member;
#define QUORVEL_GL_EXTENSION_MEMBER(member, function, type, extension) type member;
    QUORVEL_GL_CORE_ENTRIES(QUORVEL_GL_CORE_MEMBER)
    QUORVEL_GL_EXTENSION_ENTRIES(QUORVEL_GL_EXTENSION_MEMBER)
#undef QUORVEL_GL_CORE_MEMBER
#undef QUORVEL_GL_EXTENSION_MEMBER
};

// The table calling the driver: its extension entries as the last loadGlExtensions fetched them.
GlDispatch defaultGlDispatch();

// The table every call goes through; the default until a test installs another.
extern GlDispatch glDispatch;

// Fills the extension entries of `table` through `getProcAddress`, each when its extension
// is in `extensions` (the swap interval when caps.WGL_EXT_swap_control is set; SDL serves it)
// and null otherwise, and wraps the entries that need more than the driver's call. Called by
// loadGlExtensions.
struct GlCaps;
void loadGlDispatch(GlDispatch& table, const GlCaps& caps, const char* extensions,
                    void* (*getProcAddress)(const char* name));
// Makes `table` the driver table defaultGlDispatch returns, and the installed one.
void installDriverGlDispatch(const GlDispatch& table);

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
