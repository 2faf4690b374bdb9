#include "platform/gl/gl_caps.h"

#include "platform/gl/combiner_emulation.h"
#include "platform/diagnostics.h"

#include <SDL2/SDL.h>

#include <cstring>

GlCaps glCaps;

const GlCapsFlag glCapsFlags[] = {
    {"WGL_ARB_pixel_format", &GlCaps::WGL_ARB_pixel_format},
    {"WGL_ARB_pbuffer", &GlCaps::WGL_ARB_pbuffer},
    {"GL_ARB_multitexture", &GlCaps::ARB_multitexture},
    {"GL_EXT_bgra", &GlCaps::EXT_bgra},
    {"GL_EXT_texture_env_add", &GlCaps::EXT_texture_env_add},
    {"GL_EXT_texture_env_combine", &GlCaps::EXT_texture_env_combine},
    {"GL_EXT_point_parameters", &GlCaps::EXT_point_parameters},
    {"GL_NV_texgen_reflection", &GlCaps::NV_texgen_reflection},
    {"GL_EXT_abgr", &GlCaps::EXT_abgr},
    {"GL_EXT_packed_pixels", &GlCaps::EXT_packed_pixels},
    {"GL_EXT_compiled_vertex_array", &GlCaps::EXT_compiled_vertex_array},
    {"GL_EXT_stencil_wrap", &GlCaps::EXT_stencil_wrap},
    {"GL_NV_texture_env_combine4", &GlCaps::NV_texture_env_combine4},
    {"GL_EXT_fog_coord", &GlCaps::EXT_fog_coord},
    {"GL_EXT_rescale_normal", &GlCaps::EXT_rescale_normal},
    {"GL_EXT_secondary_color", &GlCaps::EXT_secondary_color},
    {"GL_EXT_separate_specular_color", &GlCaps::EXT_separate_specular_color},
    {"GL_EXT_texture_lod_bias", &GlCaps::EXT_texture_lod_bias},
    {"GL_NV_blend_square", &GlCaps::NV_blend_square},
    {"GL_EXT_vertex_weighting", &GlCaps::EXT_vertex_weighting},
    {"GL_NV_fog_distance", &GlCaps::NV_fog_distance},
    {"GL_NV_light_max_exponent", &GlCaps::NV_light_max_exponent},
    {"WGL_EXT_swap_control", &GlCaps::WGL_EXT_swap_control},
    {"GL_NV_vertex_array_range", &GlCaps::NV_vertex_array_range},
    {"GL_ARB_texture_cube_map", &GlCaps::ARB_texture_cube_map},
    {"GL_NV_register_combiners", &GlCaps::NV_register_combiners},
    {"GL_ARB_texture_compression", &GlCaps::ARB_texture_compression},
    {"GL_ARB_texture_env_dot3", &GlCaps::ARB_texture_env_dot3},
};
const std::size_t glCapsFlagCount = sizeof glCapsFlags / sizeof glCapsFlags[0];

int hasExtension(const char* extensions, const char* name) {
    if (!extensions || !name || !*name || std::strchr(name, ' ')) return 0;
    const std::size_t length = std::strlen(name);
    // A match inside a longer entry does not end the search: a later whole entry still counts.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool startsEntry = at == extensions || at[-1] == ' ';
        const bool endsEntry = at[length] == ' ' || at[length] == '\0';
        if (startsEntry && endsEntry) return 1;
    }
    return 0;
}

int hasGlExtension(const char* name) {
    return hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

int hasWglExtension(const char* name) {
    // wglGetExtensionsStringARB is never available here, so there is no string to search.
    return hasExtension(nullptr, name);
}

void loadWglExtensions() {
    // Without wglGetExtensionsStringARB there is nothing to detect and nothing to report.
    if (!glCaps.wglGetExtensionsStringARB) return;
}

namespace {

template <typename Proc>
void fetch(const GlExtensionSource& source, const char* name, Proc& proc) {
    proc = reinterpret_cast<Proc>(source.getProcAddress(name));
}

// Fetches an entry point and reports it by `message` when the driver has none.
template <typename Proc>
void fetchReported(const GlExtensionSource& source, const char* name, Proc& proc, const char* message) {
    fetch(source, name, proc);
    if (!proc) showMessage("%s", message);
}

int sdlSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }
int sdlGetSwapInterval() { return SDL_GL_GetSwapInterval(); }

int queryInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void* sdlProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

// Whether SDL can change the swap interval of the current context. Setting the interval it
// already has changes nothing for the viewer.
int probeSwapInterval() { return SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0; }

}  // namespace

#define QUORVEL_FETCH(name) fetch(source, #name, caps.name)
#define QUORVEL_FETCH_REPORTED(name, message) fetchReported(source, #name, caps.name, message)

void loadGlExtensions(const GlExtensionSource& source) {
    GlCaps& caps = glCaps;
    auto has = [&](const char* name) { return hasExtension(source.extensions, name); };

    if (has("GL_ARB_multitexture")) {
        caps.ARB_multitexture = 1;
        caps.maxTextureUnits = source.getInteger(GL_MAX_TEXTURE_UNITS_ARB);
    }
    caps.maxTextureSize = source.getInteger(GL_MAX_TEXTURE_SIZE);

    // Every GL flag after multitexture, in table order; the swap-control flag is also set
    // when SDL serves the swap interval, which is how this platform offers it.
    for (std::size_t i = 3; i < glCapsFlagCount; ++i) caps.*glCapsFlags[i].flag = has(glCapsFlags[i].extension);
    if (source.swapIntervalAvailable) caps.WGL_EXT_swap_control = 1;
    caps.registerCombinersEmulated = 0;

    if (caps.ARB_multitexture) {
        QUORVEL_FETCH(glActiveTextureARB);
        QUORVEL_FETCH(glClientActiveTextureARB);
        QUORVEL_FETCH(glMultiTexCoord1dARB);
        QUORVEL_FETCH(glMultiTexCoord1dvARB);
        QUORVEL_FETCH(glMultiTexCoord1fARB);
        QUORVEL_FETCH(glMultiTexCoord1fvARB);
        QUORVEL_FETCH(glMultiTexCoord1iARB);
        QUORVEL_FETCH(glMultiTexCoord1ivARB);
        QUORVEL_FETCH(glMultiTexCoord1sARB);
        QUORVEL_FETCH(glMultiTexCoord1svARB);
        QUORVEL_FETCH(glMultiTexCoord2dARB);
        QUORVEL_FETCH(glMultiTexCoord2dvARB);
        QUORVEL_FETCH(glMultiTexCoord2fARB);
        QUORVEL_FETCH(glMultiTexCoord2fvARB);
        QUORVEL_FETCH(glMultiTexCoord2iARB);
        QUORVEL_FETCH(glMultiTexCoord2ivARB);
        QUORVEL_FETCH(glMultiTexCoord2sARB);
        QUORVEL_FETCH(glMultiTexCoord2svARB);
        QUORVEL_FETCH(glMultiTexCoord3dARB);
        QUORVEL_FETCH(glMultiTexCoord3dvARB);
        QUORVEL_FETCH(glMultiTexCoord3fARB);
        QUORVEL_FETCH(glMultiTexCoord3fvARB);
        QUORVEL_FETCH(glMultiTexCoord3iARB);
        QUORVEL_FETCH(glMultiTexCoord3ivARB);
        QUORVEL_FETCH(glMultiTexCoord3sARB);
        QUORVEL_FETCH(glMultiTexCoord3svARB);
        QUORVEL_FETCH(glMultiTexCoord4dARB);
        QUORVEL_FETCH(glMultiTexCoord4dvARB);
        QUORVEL_FETCH(glMultiTexCoord4fARB);
        QUORVEL_FETCH(glMultiTexCoord4fvARB);
        QUORVEL_FETCH(glMultiTexCoord4iARB);
        QUORVEL_FETCH(glMultiTexCoord4ivARB);
        QUORVEL_FETCH(glMultiTexCoord4sARB);
        QUORVEL_FETCH(glMultiTexCoord4svARB);
    }
    if (caps.EXT_point_parameters) {
        QUORVEL_FETCH(glPointParameterfEXT);
        QUORVEL_FETCH(glPointParameterfvEXT);
    }
    if (caps.EXT_compiled_vertex_array) {
        QUORVEL_FETCH(glLockArraysEXT);
        QUORVEL_FETCH(glUnlockArraysEXT);
    }
    if (caps.EXT_fog_coord) {
        QUORVEL_FETCH(glFogCoordfEXT);
        QUORVEL_FETCH(glFogCoorddEXT);
        QUORVEL_FETCH(glFogCoordfvEXT);
        QUORVEL_FETCH(glFogCoorddvEXT);
        QUORVEL_FETCH(glFogCoordPointerEXT);
    }
    if (caps.EXT_secondary_color) {
        QUORVEL_FETCH(glSecondaryColor3bEXT);
        QUORVEL_FETCH(glSecondaryColor3bvEXT);
        QUORVEL_FETCH(glSecondaryColor3dEXT);
        QUORVEL_FETCH(glSecondaryColor3dvEXT);
        QUORVEL_FETCH(glSecondaryColor3fEXT);
        QUORVEL_FETCH(glSecondaryColor3fvEXT);
        QUORVEL_FETCH(glSecondaryColor3iEXT);
        QUORVEL_FETCH(glSecondaryColor3ivEXT);
        QUORVEL_FETCH(glSecondaryColor3sEXT);
        QUORVEL_FETCH(glSecondaryColor3svEXT);
        QUORVEL_FETCH(glSecondaryColor3ubEXT);
        QUORVEL_FETCH(glSecondaryColor3ubvEXT);
        QUORVEL_FETCH(glSecondaryColor3uiEXT);
        QUORVEL_FETCH(glSecondaryColor3uivEXT);
        QUORVEL_FETCH(glSecondaryColor3usEXT);
        QUORVEL_FETCH(glSecondaryColor3usvEXT);
        QUORVEL_FETCH(glSecondaryColorPointerEXT);
    }
    if (caps.EXT_vertex_weighting) {
        QUORVEL_FETCH(glVertexWeightfEXT);
        QUORVEL_FETCH(glVertexWeightfvEXT);
        QUORVEL_FETCH(glVertexWeightPointerEXT);
    }
    if (caps.WGL_EXT_swap_control) {
        caps.wglSwapIntervalEXT = &sdlSwapInterval;
        caps.wglGetSwapIntervalEXT = &sdlGetSwapInterval;
    }
    if (caps.NV_vertex_array_range) {
        QUORVEL_FETCH_REPORTED(glVertexArrayRangeNV, "glVertexArrayRangeNV==NULL!!!!");
        QUORVEL_FETCH_REPORTED(glFlushVertexArrayRangeNV, "glFlushVertexArrayRangeNV==NULL!!!!");
        // The driver memory calls of GLX play the part of wglAllocateMemoryNV / wglFreeMemoryNV.
        fetchReported(source, "glXAllocateMemoryNV", caps.wglAllocateMemoryNV, "wglAllocateMemoryNV==NULL!!!!");
        fetchReported(source, "glXFreeMemoryNV", caps.wglFreeMemoryNV, "wglFreeMemoryNV==NULL!!!!");
    }
    if (caps.NV_register_combiners) {
        QUORVEL_FETCH_REPORTED(glCombinerParameterfvNV, "glCombinerParameterfvNV=NULL!!!");
        QUORVEL_FETCH_REPORTED(glCombinerParameterivNV, "glCombinerParameterivNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glCombinerParameterfNV, "glCombinerParameterfNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glCombinerParameteriNV, "glCombinerParameteriNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glCombinerInputNV, "glCombinerInputNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glCombinerOutputNV, "glCombinerOutputNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glFinalCombinerInputNV, "glFinalCombinerInputNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetCombinerInputParameterfvNV, "glGetCombinerInputParameterfvNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetCombinerInputParameterivNV, "glGetCombinerInputParameterivNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetCombinerOutputParameterfvNV, "glGetCombinerOutputParameterfvNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetCombinerOutputParameterivNV, "glGetCombinerOutputParameterivNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetFinalCombinerInputParameterfvNV,
                               "glGetFinalCombinerInputParameterfvNV==NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetFinalCombinerInputParameterivNV,
                               "glGetFinalCombinerInputParameterivNV==NULL!!!");
    }
    if (!caps.NV_register_combiners && has("GL_ARB_fragment_program"))
        installCombinerEmulation(caps, source.getProcAddress);
    if (caps.ARB_texture_compression) {
        QUORVEL_FETCH_REPORTED(glCompressedTexImage3DARB, "glCompressedTexImage3DARB=NULL!!!");
        QUORVEL_FETCH_REPORTED(glCompressedTexImage2DARB, "glCompressedTexImage2DARB=NULL!!!");
        QUORVEL_FETCH_REPORTED(glCompressedTexImage1DARB, "glCompressedTexImage1DARB=NULL!!!");
        QUORVEL_FETCH_REPORTED(glCompressedTexSubImage3DARB, "glCompressedTexSubImage3DARB=NULL!!!");
        QUORVEL_FETCH_REPORTED(glCompressedTexSubImage2DARB, "glCompressedTexSubImage2DARB=NULL!!!");
        QUORVEL_FETCH_REPORTED(glCompressedTexSubImage1DARB, "glCompressedTexSubImage1DARB=NULL!!!");
        QUORVEL_FETCH_REPORTED(glGetCompressedTexImageARB, "glGetCompressedTexImageARB=NULL!!!");
    }
}

#undef QUORVEL_FETCH
#undef QUORVEL_FETCH_REPORTED

void loadGlExtensions() {
    const GlExtensionSource source{reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), &queryInteger,
                                   &sdlProcAddress, probeSwapInterval()};
    loadGlExtensions(source);
}
