#pragma once
// What the OpenGL driver offers: one flag per extension, two limits and the extension entry
// points. Filled once at window creation with the context current, then trimmed by the
// render settings; everything else only reads it.
//
// A flag is named after its extension string without the "GL_" prefix (the driver headers
// already define GL_ARB_multitexture and friends as macros): GL_NV_vertex_array_range is
// `glCaps.NV_vertex_array_range`. The WGL flags keep their full names.

#include <SDL2/SDL_opengl.h>

#include <cstddef>

// Entry points without a prototype type of their own (WGL calls, never used on this
// platform beyond the ones below).
using GlGenericProc = void (*)();
// wglAllocateMemoryNV / wglFreeMemoryNV (glXAllocateMemoryNV / glXFreeMemoryNV here).
using AllocateMemoryNvProc = void* (*)(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency,
                                       GLfloat priority);
using FreeMemoryNvProc = void (*)(void* pointer);
// wglSwapIntervalEXT / wglGetSwapIntervalEXT, served by SDL's swap interval.
using SwapIntervalProc = int (*)(int interval);
using GetSwapIntervalProc = int (*)();

struct GlCaps {
    // WGL. There is no WGL on this platform: both stay 0 and their entry points null.
    int WGL_ARB_pixel_format = 0;
    int WGL_ARB_pbuffer = 0;

    // GL, in detection order.
    int ARB_multitexture = 0;
    int EXT_bgra = 0;
    int EXT_texture_env_add = 0;
    int EXT_texture_env_combine = 0;
    int EXT_point_parameters = 0;
    int NV_texgen_reflection = 0;
    int EXT_abgr = 0;
    int EXT_packed_pixels = 0;
    int EXT_compiled_vertex_array = 0;
    int EXT_stencil_wrap = 0;
    int NV_texture_env_combine4 = 0;
    int EXT_fog_coord = 0;
    int EXT_rescale_normal = 0;
    int EXT_secondary_color = 0;
    int EXT_separate_specular_color = 0;
    int EXT_texture_lod_bias = 0;
    int NV_blend_square = 0;
    int EXT_vertex_weighting = 0;
    int NV_fog_distance = 0;
    int NV_light_max_exponent = 0;
    int WGL_EXT_swap_control = 0;
    int NV_vertex_array_range = 0;
    int ARB_texture_cube_map = 0;
    int NV_register_combiners = 0;
    int ARB_texture_compression = 0;
    int ARB_texture_env_dot3 = 0;

    // Set with NV_register_combiners when its entry points are the fragment-program
    // emulation of platform/gl/combiner_emulation.h rather than the driver's own.
    int registerCombinersEmulated = 0;

    int maxTextureUnits = 1;   // GL_MAX_TEXTURE_UNITS_ARB once queried
    int maxTextureSize = 256;  // GL_MAX_TEXTURE_SIZE once queried; the settings may lower it

    // WGL_ARB_extensions_string, WGL_ARB_pixel_format, WGL_ARB_pbuffer.
    GlGenericProc wglGetExtensionsStringARB = nullptr;
    GlGenericProc wglGetPixelFormatAttribivARB = nullptr;
    GlGenericProc wglGetPixelFormatAttribfvARB = nullptr;
    GlGenericProc wglChoosePixelFormatARB = nullptr;
    GlGenericProc wglCreatePbufferARB = nullptr;
    GlGenericProc wglGetPbufferDCARB = nullptr;
    GlGenericProc wglReleasePbufferDCARB = nullptr;
    GlGenericProc wglDestroyPbufferARB = nullptr;
    GlGenericProc wglQueryPbufferARB = nullptr;

    // GL_ARB_multitexture.
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD1DARBPROC glMultiTexCoord1dARB = nullptr;
    PFNGLMULTITEXCOORD1DVARBPROC glMultiTexCoord1dvARB = nullptr;
    PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB = nullptr;
    PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB = nullptr;
    PFNGLMULTITEXCOORD1IARBPROC glMultiTexCoord1iARB = nullptr;
    PFNGLMULTITEXCOORD1IVARBPROC glMultiTexCoord1ivARB = nullptr;
    PFNGLMULTITEXCOORD1SARBPROC glMultiTexCoord1sARB = nullptr;
    PFNGLMULTITEXCOORD1SVARBPROC glMultiTexCoord1svARB = nullptr;
    PFNGLMULTITEXCOORD2DARBPROC glMultiTexCoord2dARB = nullptr;
    PFNGLMULTITEXCOORD2DVARBPROC glMultiTexCoord2dvARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
    PFNGLMULTITEXCOORD2IARBPROC glMultiTexCoord2iARB = nullptr;
    PFNGLMULTITEXCOORD2IVARBPROC glMultiTexCoord2ivARB = nullptr;
    PFNGLMULTITEXCOORD2SARBPROC glMultiTexCoord2sARB = nullptr;
    PFNGLMULTITEXCOORD2SVARBPROC glMultiTexCoord2svARB = nullptr;
    PFNGLMULTITEXCOORD3DARBPROC glMultiTexCoord3dARB = nullptr;
    PFNGLMULTITEXCOORD3DVARBPROC glMultiTexCoord3dvARB = nullptr;
    PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB = nullptr;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB = nullptr;
    PFNGLMULTITEXCOORD3IARBPROC glMultiTexCoord3iARB = nullptr;
    PFNGLMULTITEXCOORD3IVARBPROC glMultiTexCoord3ivARB = nullptr;
    PFNGLMULTITEXCOORD3SARBPROC glMultiTexCoord3sARB = nullptr;
    PFNGLMULTITEXCOORD3SVARBPROC glMultiTexCoord3svARB = nullptr;
    PFNGLMULTITEXCOORD4DARBPROC glMultiTexCoord4dARB = nullptr;
    PFNGLMULTITEXCOORD4DVARBPROC glMultiTexCoord4dvARB = nullptr;
    PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB = nullptr;
    PFNGLMULTITEXCOORD4FVARBPROC glMultiTexCoord4fvARB = nullptr;
    PFNGLMULTITEXCOORD4IARBPROC glMultiTexCoord4iARB = nullptr;
    PFNGLMULTITEXCOORD4IVARBPROC glMultiTexCoord4ivARB = nullptr;
    PFNGLMULTITEXCOORD4SARBPROC glMultiTexCoord4sARB = nullptr;
    PFNGLMULTITEXCOORD4SVARBPROC glMultiTexCoord4svARB = nullptr;

    // GL_EXT_point_parameters.
    PFNGLPOINTPARAMETERFEXTPROC glPointParameterfEXT = nullptr;
    PFNGLPOINTPARAMETERFVEXTPROC glPointParameterfvEXT = nullptr;

    // GL_EXT_compiled_vertex_array.
    PFNGLLOCKARRAYSEXTPROC glLockArraysEXT = nullptr;
    PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT = nullptr;

    // GL_EXT_fog_coord.
    PFNGLFOGCOORDFEXTPROC glFogCoordfEXT = nullptr;
    PFNGLFOGCOORDDEXTPROC glFogCoorddEXT = nullptr;
    PFNGLFOGCOORDFVEXTPROC glFogCoordfvEXT = nullptr;
    PFNGLFOGCOORDDVEXTPROC glFogCoorddvEXT = nullptr;
    PFNGLFOGCOORDPOINTEREXTPROC glFogCoordPointerEXT = nullptr;

    // GL_EXT_secondary_color.
    PFNGLSECONDARYCOLOR3BEXTPROC glSecondaryColor3bEXT = nullptr;
    PFNGLSECONDARYCOLOR3BVEXTPROC glSecondaryColor3bvEXT = nullptr;
    PFNGLSECONDARYCOLOR3DEXTPROC glSecondaryColor3dEXT = nullptr;
    PFNGLSECONDARYCOLOR3DVEXTPROC glSecondaryColor3dvEXT = nullptr;
    PFNGLSECONDARYCOLOR3FEXTPROC glSecondaryColor3fEXT = nullptr;
    PFNGLSECONDARYCOLOR3FVEXTPROC glSecondaryColor3fvEXT = nullptr;
    PFNGLSECONDARYCOLOR3IEXTPROC glSecondaryColor3iEXT = nullptr;
    PFNGLSECONDARYCOLOR3IVEXTPROC glSecondaryColor3ivEXT = nullptr;
    PFNGLSECONDARYCOLOR3SEXTPROC glSecondaryColor3sEXT = nullptr;
    PFNGLSECONDARYCOLOR3SVEXTPROC glSecondaryColor3svEXT = nullptr;
    PFNGLSECONDARYCOLOR3UBEXTPROC glSecondaryColor3ubEXT = nullptr;
    PFNGLSECONDARYCOLOR3UBVEXTPROC glSecondaryColor3ubvEXT = nullptr;
    PFNGLSECONDARYCOLOR3UIEXTPROC glSecondaryColor3uiEXT = nullptr;
    PFNGLSECONDARYCOLOR3UIVEXTPROC glSecondaryColor3uivEXT = nullptr;
    PFNGLSECONDARYCOLOR3USEXTPROC glSecondaryColor3usEXT = nullptr;
    PFNGLSECONDARYCOLOR3USVEXTPROC glSecondaryColor3usvEXT = nullptr;
    PFNGLSECONDARYCOLORPOINTEREXTPROC glSecondaryColorPointerEXT = nullptr;

    // GL_EXT_vertex_weighting.
    PFNGLVERTEXWEIGHTFEXTPROC glVertexWeightfEXT = nullptr;
    PFNGLVERTEXWEIGHTFVEXTPROC glVertexWeightfvEXT = nullptr;
    PFNGLVERTEXWEIGHTPOINTEREXTPROC glVertexWeightPointerEXT = nullptr;

    // WGL_EXT_swap_control, served by SDL: wglSwapIntervalEXT returns nonzero on success.
    SwapIntervalProc wglSwapIntervalEXT = nullptr;
    GetSwapIntervalProc wglGetSwapIntervalEXT = nullptr;

    // GL_NV_vertex_array_range.
    PFNGLVERTEXARRAYRANGENVPROC glVertexArrayRangeNV = nullptr;
    PFNGLFLUSHVERTEXARRAYRANGENVPROC glFlushVertexArrayRangeNV = nullptr;
    AllocateMemoryNvProc wglAllocateMemoryNV = nullptr;
    FreeMemoryNvProc wglFreeMemoryNV = nullptr;

    // GL_NV_register_combiners.
    PFNGLCOMBINERPARAMETERFVNVPROC glCombinerParameterfvNV = nullptr;
    PFNGLCOMBINERPARAMETERIVNVPROC glCombinerParameterivNV = nullptr;
    PFNGLCOMBINERPARAMETERFNVPROC glCombinerParameterfNV = nullptr;
    PFNGLCOMBINERPARAMETERINVPROC glCombinerParameteriNV = nullptr;
    PFNGLCOMBINERINPUTNVPROC glCombinerInputNV = nullptr;
    PFNGLCOMBINEROUTPUTNVPROC glCombinerOutputNV = nullptr;
    PFNGLFINALCOMBINERINPUTNVPROC glFinalCombinerInputNV = nullptr;
    PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC glGetCombinerInputParameterfvNV = nullptr;
    PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC glGetCombinerInputParameterivNV = nullptr;
    PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC glGetCombinerOutputParameterfvNV = nullptr;
    PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC glGetCombinerOutputParameterivNV = nullptr;
    PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC glGetFinalCombinerInputParameterfvNV = nullptr;
    PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC glGetFinalCombinerInputParameterivNV = nullptr;

    // GL_ARB_texture_compression.
    PFNGLCOMPRESSEDTEXIMAGE3DARBPROC glCompressedTexImage3DARB = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC glCompressedTexImage2DARB = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE1DARBPROC glCompressedTexImage1DARB = nullptr;
    PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC glCompressedTexSubImage3DARB = nullptr;
    PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC glCompressedTexSubImage2DARB = nullptr;
    PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC glCompressedTexSubImage1DARB = nullptr;
    PFNGLGETCOMPRESSEDTEXIMAGEARBPROC glGetCompressedTexImageARB = nullptr;
};

extern GlCaps glCaps;

// One detected extension: its string and its flag in GlCaps.
struct GlCapsFlag {
    const char* extension;
    int GlCaps::*flag;
};
// Every flag of GlCaps: the two WGL flags, then the GL flags in detection order.
extern const GlCapsFlag glCapsFlags[];
extern const std::size_t glCapsFlagCount;

// The extension-string test: nonzero when `name` is a whole entry of the space-separated
// `extensions`. An empty name, a name with a space, or a null string is never found.
int hasExtension(const char* extensions, const char* name);
// The test against glGetString(GL_EXTENSIONS) of the current context.
int hasGlExtension(const char* name);
// The test against the WGL extension string; there is none on this platform, so always 0.
int hasWglExtension(const char* name);

// Detects the WGL extensions. On this platform wglGetExtensionsStringARB does not exist,
// so the WGL flags stay 0 and nothing is reported.
void loadWglExtensions();

// Detects the GL extensions of the current context into glCaps and fetches their entry
// points through SDL_GL_GetProcAddress. Missing entry points of the vertex-array-range,
// register-combiner and texture-compression groups are reported with showMessage; their
// flags stay set. A driver without GL_NV_register_combiners but with
// GL_ARB_fragment_program gets the emulated combiners (registerCombinersEmulated).
void loadGlExtensions();

// Where loadGlExtensions reads the driver; tests give their own.
struct GlExtensionSource {
    const char* extensions;                  // the GL extension string (may be null)
    int (*getInteger)(GLenum name);          // glGetIntegerv of one value
    void* (*getProcAddress)(const char* name);
    int swapIntervalAvailable;               // whether SDL can set the swap interval
};
void loadGlExtensions(const GlExtensionSource& source);
