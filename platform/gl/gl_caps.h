#pragma once
// What the OpenGL driver offers: one flag per extension and two limits (the entry points are
// in glDispatch, platform/gl/gl_dispatch.h). Filled once at window creation with the context
// current, then trimmed by the render settings; everything else only reads it.
//
// A flag is named after its extension string without the "GL_" prefix (the driver headers
// already define GL_ARB_multitexture and friends as macros): GL_NV_vertex_array_range is
// `glCaps.NV_vertex_array_range`. The WGL flags keep their full names.

#include <SDL2/SDL_opengl.h>

#include <cstddef>

struct GlCaps {
    // WGL. There is no WGL on this platform: both stay 0.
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

    // Set with NV_register_combiners when glDispatch's combiner entries are the fragment-program
    // emulation of platform/gl/combiner_emulation.h rather than the driver's own.
    int registerCombinersEmulated = 0;

    int maxGeneralCombiners = 0;  // GL_MAX_GENERAL_COMBINERS_NV, or the emulation's count
    int maxTextureUnits = 1;   // GL_MAX_TEXTURE_UNITS_ARB once queried
    int maxTextureSize = 256;  // GL_MAX_TEXTURE_SIZE once queried; the settings may lower it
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

// Detects the GL extensions of the current context into glCaps and loads glDispatch's entry
// points (the driver table, installed). Missing entry points of the vertex-array-range and
// register-combiner groups are reported with showMessage; their flags stay set. A driver
// without GL_NV_register_combiners but with GL_ARB_fragment_program gets the emulated
// combiners (registerCombinersEmulated).
void loadGlExtensions();

// Where loadGlExtensions reads the driver; tests give their own.
struct GlExtensionSource {
    const char* extensions;                  // the GL extension string (may be null)
    int (*getInteger)(GLenum name);          // glGetIntegerv of one value
    void* (*getProcAddress)(const char* name);
    int swapIntervalAvailable;               // whether SDL can set the swap interval
};
// The same against `source`, loading the entry points into `table` and leaving glDispatch alone.
struct GlDispatch;
void loadGlExtensions(const GlExtensionSource& source, GlDispatch& table);
