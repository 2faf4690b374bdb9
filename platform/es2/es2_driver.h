/*
 * Describes the driver's functions as two lists of (member, function, type) and expands them into
 * a struct of function pointers. The loader expands the same lists again to look each function up
 * by its GL name, so the struct and the loader cannot drift apart. Data runs one way: a name goes
 * to getProcAddress, and the address lands in the member of the same entry. The loader has to run
 * with the ES context current, and only a null result means that the required members can be
 * called; optional members need a test of their own.
 */
#pragma once
// The OpenGL ES 2.0 entry points the shader renderer calls on the driver underneath it: the
// real driver's functions, fetched by name once the ES context is current. Nothing outside
// platform/es2/ calls them; the rest of the program reaches GL only through glDispatch.

#include <SDL2/SDL_opengl.h>

// X(member, function, type): the GL 1.1 entries take the type of the library's own declaration.
#define QUORVEL_ES2_ENTRIES(X)                                                        \
    X(activeTexture, glActiveTexture, PFNGLACTIVETEXTUREPROC)                         \
    X(attachShader, glAttachShader, PFNGLATTACHSHADERPROC)                            \
    X(bindAttribLocation, glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)          \
    X(bindBuffer, glBindBuffer, PFNGLBINDBUFFERPROC)                                  \
    X(bindFramebuffer, glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                   \
    X(bindRenderbuffer, glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                \
    X(bindTexture, glBindTexture, decltype(&::glBindTexture))                               \
    X(blendFunc, glBlendFunc, decltype(&::glBlendFunc))                                     \
    X(bufferData, glBufferData, PFNGLBUFFERDATAPROC)                                  \
    X(bufferSubData, glBufferSubData, PFNGLBUFFERSUBDATAPROC)                         \
    X(checkFramebufferStatus, glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
    X(clear, glClear, decltype(&::glClear))                                                 \
    X(clearColor, glClearColor, decltype(&::glClearColor))                                  \
    X(colorMask, glColorMask, decltype(&::glColorMask))                                     \
    X(compileShader, glCompileShader, PFNGLCOMPILESHADERPROC)                         \
    X(copyTexSubImage2D, glCopyTexSubImage2D, decltype(&::glCopyTexSubImage2D))             \
    X(createProgram, glCreateProgram, PFNGLCREATEPROGRAMPROC)                         \
    X(createShader, glCreateShader, PFNGLCREATESHADERPROC)                            \
    X(cullFace, glCullFace, decltype(&::glCullFace))                                        \
    X(deleteBuffers, glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                         \
    X(deleteFramebuffers, glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)          \
    X(deleteProgram, glDeleteProgram, PFNGLDELETEPROGRAMPROC)                         \
    X(deleteRenderbuffers, glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)       \
    X(deleteShader, glDeleteShader, PFNGLDELETESHADERPROC)                            \
    X(deleteTextures, glDeleteTextures, decltype(&::glDeleteTextures))                      \
    X(depthFunc, glDepthFunc, decltype(&::glDepthFunc))                                     \
    X(depthMask, glDepthMask, decltype(&::glDepthMask))                                     \
    X(disable, glDisable, decltype(&::glDisable))                                           \
    X(disableVertexAttribArray, glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) \
    X(drawArrays, glDrawArrays, decltype(&::glDrawArrays))                                  \
    X(drawElements, glDrawElements, decltype(&::glDrawElements))                            \
    X(enable, glEnable, decltype(&::glEnable))                                              \
    X(enableVertexAttribArray, glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(finish, glFinish, decltype(&::glFinish))                                              \
    X(flush, glFlush, decltype(&::glFlush))                                                 \
    X(framebufferRenderbuffer, glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
    X(genBuffers, glGenBuffers, PFNGLGENBUFFERSPROC)                                  \
    X(genFramebuffers, glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                   \
    X(genRenderbuffers, glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                \
    X(genTextures, glGenTextures, decltype(&::glGenTextures))                               \
    X(getBooleanv, glGetBooleanv, decltype(&::glGetBooleanv))                               \
    X(getError, glGetError, decltype(&::glGetError))                                        \
    X(getFloatv, glGetFloatv, decltype(&::glGetFloatv))                                     \
    X(getIntegerv, glGetIntegerv, decltype(&::glGetIntegerv))                               \
    X(getProgramInfoLog, glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)             \
    X(getProgramiv, glGetProgramiv, PFNGLGETPROGRAMIVPROC)                            \
    X(getShaderInfoLog, glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                \
    X(getShaderiv, glGetShaderiv, PFNGLGETSHADERIVPROC)                               \
    X(getString, glGetString, decltype(&::glGetString))                                     \
    X(getUniformLocation, glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)          \
    X(isEnabled, glIsEnabled, decltype(&::glIsEnabled))                                     \
    X(linkProgram, glLinkProgram, PFNGLLINKPROGRAMPROC)                               \
    X(pixelStorei, glPixelStorei, decltype(&::glPixelStorei))                               \
    X(readPixels, glReadPixels, decltype(&::glReadPixels))                                  \
    X(renderbufferStorage, glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)       \
    X(scissor, glScissor, decltype(&::glScissor))                                           \
    X(shaderSource, glShaderSource, PFNGLSHADERSOURCEPROC)                            \
    X(stencilFunc, glStencilFunc, decltype(&::glStencilFunc))                               \
    X(stencilOp, glStencilOp, decltype(&::glStencilOp))                                     \
    X(texImage2D, glTexImage2D, decltype(&::glTexImage2D))                                  \
    X(texParameteri, glTexParameteri, decltype(&::glTexParameteri))                         \
    X(texSubImage2D, glTexSubImage2D, decltype(&::glTexSubImage2D))                         \
    X(uniform1f, glUniform1f, PFNGLUNIFORM1FPROC)                                     \
    X(uniform1i, glUniform1i, PFNGLUNIFORM1IPROC)                                     \
    X(uniform3fv, glUniform3fv, PFNGLUNIFORM3FVPROC)                                  \
    X(uniform4fv, glUniform4fv, PFNGLUNIFORM4FVPROC)                                  \
    X(uniformMatrix3fv, glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                \
    X(uniformMatrix4fv, glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                \
    X(useProgram, glUseProgram, PFNGLUSEPROGRAMPROC)                                  \
    X(vertexAttrib4fv, glVertexAttrib4fv, PFNGLVERTEXATTRIB4FVPROC)                   \
    X(vertexAttribPointer, glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)       \
    X(viewport, glViewport, decltype(&::glViewport))

// Present only where the driver has them (ES 3 contexts, or the extension): the layer then
// offers what the show can do with them.
#define QUORVEL_ES2_OPTIONAL_ENTRIES(X)                                               \
    X(blitFramebuffer, glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)

// Holds one pointer per listed function, so a call reads gl.bindTexture(target, name) and goes
// straight to the driver, past glDispatch. As members, the names do not clash with the layer's own
// functions, several of which are called the same. A fresh object has null in each pointer, and
// loadEs2Driver starts from such an object, so nothing from an earlier load survives a new one.
// The addresses belong to the context that was current at the load; after a change to another
// context they should be fetched again.
struct Es2Driver {
// Turns a list entry into a member with a null initialiser: X(activeTexture, glActiveTexture,
// PFNGLACTIVETEXTUREPROC) becomes PFNGLACTIVETEXTUREPROC activeTexture = nullptr. The function
// argument is not used in this expansion, but the macro must accept it because the lists pass
// three arguments. Where the type is decltype(&::glClear), the library's function is named only
// for its type, calling convention included; decltype does not evaluate it, so this alone needs no
// link to the GL library.
#define QUORVEL_ES2_MEMBER(member, function, type) type member = nullptr;
    // Both lists become members, but they make different promises. An entry of the first list is
    // required: if the driver lacks it, the loader returns its name and installEs2Renderer refuses
    // the context. An entry of the second list may stay null after a successful load, so its users
    // test it first, as bindFramebuffer does with blitFramebuffer. A function that the renderer
    // can do without belongs in the second list; in the first it would shut out drivers that could
    // otherwise be used.
    QUORVEL_ES2_ENTRIES(QUORVEL_ES2_MEMBER)
    QUORVEL_ES2_OPTIONAL_ENTRIES(QUORVEL_ES2_MEMBER)
#undef QUORVEL_ES2_MEMBER
};

// Fetches every entry through `getProcAddress`. Returns the name of the first required entry
// the driver lacks, or null when all are there.
const char* loadEs2Driver(Es2Driver& driver, void* (*getProcAddress)(const char* name));
