/*
 * Finds out which OpenGL extensions the current context offers and records them as flags and
 * limits in the global glCaps. The flags are set from the extension string first, then the
 * dispatch table is loaded according to them, then missing entry points are reported. When
 * register combiners are not offered, their emulation is installed into the same flags and table.
 * The overload without arguments gathers its inputs from the live context and hands the finished
 * table to the dispatch layer.
 */
#include "platform/gl/gl_caps.h"

#include "platform/gl/combiner_emulation.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/diagnostics.h"

#include <SDL2/SDL.h>

#include <cstring>

GlCaps glCaps;

// Order matters: loadGlExtensions skips the first three rows, the two WGL flags and multitexture,
// by starting at index 3. A row inserted among them would shift that boundary, so new GL rows
// belong after them.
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

// Returns 1 for a match on a whole space-separated entry, so GL_EXT_texture does not match inside
// GL_EXT_texture_env_add. Null or empty arguments give 0, and so does a name containing a space,
// which could otherwise match across two neighbouring entries.
int hasExtension(const char* extensions, const char* name) {
    if (!extensions || !name || !*name || std::strchr(name, ' ')) return 0;
    const std::size_t length = std::strlen(name);
    // A match inside a longer entry does not end the search: a later whole entry still counts.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        // The start test comes first so that at[-1] is never read before the beginning of the
        // string.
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

// wglGetExtensionsStringARB never exists here: there is nothing to detect and nothing to report.
void loadWglExtensions() {}

namespace {

int queryInteger(GLenum name) {
    // Starts at 0 so that a query the driver rejects, which leaves the variable untouched, yields
    // 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void* sdlProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

// Whether SDL can change the swap interval of the current context. Setting the interval it
// already has changes nothing for the viewer.
int probeSwapInterval() { return SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0; }

// Reports a missing entry point of an offered group; the group's flag stays set.
template <typename Entry>
void reportMissing(Entry entry, const char* message) {
    if (!entry) showMessage("%s", message);
}

}  // namespace

void loadGlExtensions(const GlExtensionSource& source, GlDispatch& table) {
    GlCaps& caps = glCaps;
    auto has = [&](const char* name) { return hasExtension(source.extensions, name); };

    // Handled apart from the loop below because the unit limit is queried just when the extension
    // is present. Without it, both fields keep the values they had.
    if (has("GL_ARB_multitexture")) {
        caps.ARB_multitexture = 1;
        caps.maxTextureUnits = source.getInteger(GL_MAX_TEXTURE_UNITS_ARB);
    }
    caps.maxTextureSize = source.getInteger(GL_MAX_TEXTURE_SIZE);

    // Every GL flag after multitexture, in table order; the swap-control flag is also set
    // when SDL serves the swap interval, which is how this platform offers it.
    for (std::size_t i = 3; i < glCapsFlagCount; ++i) caps.*glCapsFlags[i].flag = has(glCapsFlags[i].extension);
    // Must follow the loop, which would otherwise reset the flag to 0 whenever the extension
    // string lacks the WGL name.
    if (source.swapIntervalAvailable) caps.WGL_EXT_swap_control = 1;
    // Cleared on each load so that values from an earlier context do not survive into this one.
    caps.registerCombinersEmulated = 0;
    caps.maxGeneralCombiners = 0;

    // Needs the flags set above, and has to run before the checks below, which inspect the entries
    // of the table.
    loadGlDispatch(table, caps, source.extensions, source.getProcAddress);
    if (caps.NV_vertex_array_range) {
        reportMissing(table.vertexArrayRange, "glVertexArrayRangeNV==NULL!!!!");
        reportMissing(table.flushVertexArrayRange, "glFlushVertexArrayRangeNV==NULL!!!!");
        reportMissing(table.allocateMemory, "wglAllocateMemoryNV==NULL!!!!");
        reportMissing(table.freeMemory, "wglFreeMemoryNV==NULL!!!!");
    }
    if (caps.NV_register_combiners) {
        caps.maxGeneralCombiners = source.getInteger(GL_MAX_GENERAL_COMBINERS_NV);
        reportMissing(table.combinerParameterfv, "glCombinerParameterfvNV=NULL!!!");
        reportMissing(table.combinerParameteriv, "glCombinerParameterivNV==NULL!!!");
        reportMissing(table.combinerParameterf, "glCombinerParameterfNV==NULL!!!");
        reportMissing(table.combinerParameteri, "glCombinerParameteriNV==NULL!!!");
        reportMissing(table.combinerInput, "glCombinerInputNV==NULL!!!");
        reportMissing(table.combinerOutput, "glCombinerOutputNV==NULL!!!");
        reportMissing(table.finalCombinerInput, "glFinalCombinerInputNV==NULL!!!");
        reportMissing(table.getCombinerInputParameterfv, "glGetCombinerInputParameterfvNV==NULL!!!");
        reportMissing(table.getCombinerInputParameteriv, "glGetCombinerInputParameterivNV==NULL!!!");
        reportMissing(table.getCombinerOutputParameterfv, "glGetCombinerOutputParameterfvNV==NULL!!!");
        reportMissing(table.getCombinerOutputParameteriv, "glGetCombinerOutputParameterivNV==NULL!!!");
        reportMissing(table.getFinalCombinerInputParameterfv, "glGetFinalCombinerInputParameterfvNV==NULL!!!");
        reportMissing(table.getFinalCombinerInputParameteriv, "glGetFinalCombinerInputParameterivNV==NULL!!!");
    }
    // Comes last, after the loader has filled the table, and is skipped when the driver has the
    // real extension, whose limit was queried above.
    if (!caps.NV_register_combiners) installCombinerEmulation(caps, table);
}

void loadGlExtensions() {
    // Needs a current context: the extension string and the swap-interval probe both depend on it.
    const GlExtensionSource source{reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), &queryInteger,
                                   &sdlProcAddress, probeSwapInterval()};
    // Filled locally and installed once loading has finished, so the dispatch layer is handed a
    // complete table, including whatever the emulation put there.
    GlDispatch table{};
    loadGlExtensions(source, table);
    installDriverGlDispatch(table);
}
