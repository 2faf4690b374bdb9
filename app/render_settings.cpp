#include "app/render_settings.h"

#include "platform/gl/gl_caps.h"

namespace {

constexpr int linearMipmapLinear = 0x2703;   // GL_LINEAR_MIPMAP_LINEAR (9987)
constexpr int linearMipmapNearest = 0x2701;  // GL_LINEAR_MIPMAP_NEAREST (9985)
constexpr int nearest = 0x2600;              // GL_NEAREST (9728)
constexpr int linear = 0x2601;               // GL_LINEAR (9729)

}  // namespace

void applyRenderSettingsFirstGroup(const Settings& from, RenderSettings& to, GlCaps& caps) {
    if (!from.useMultitexture) caps.ARB_multitexture = 0;
    switch (from.textureFiltering) {
        case 0: to.minFilter = linearMipmapLinear; break;
        case 1: to.minFilter = linearMipmapNearest; break;
        case 2: to.minFilter = nearest; break;
        default: break;
    }
    to.noClientArrays = from.noClientArrays;
}

void applyRenderSettingsSecondGroup(const Settings& from, RenderSettings& to, GlCaps& caps) {
    // maxTextureSize holds the driver limit here; a chosen size never exceeds it.
    switch (from.maxTextureSize) {
        case 0:
            if (caps.maxTextureSize > 256) caps.maxTextureSize = 256;
            break;
        case 1:
            if (caps.maxTextureSize > 512) caps.maxTextureSize = 512;
            break;
        default: break;
    }
    switch (from.magnificationFilter) {
        case 0: to.magFilter = linear; break;
        case 1: to.magFilter = nearest; break;
        default: break;
    }
    if (!from.allowVertexArrayRange || from.disableVertexArrayRange) caps.NV_vertex_array_range = 0;
    // Turns the fragment-program emulation off as well as the driver's combiners.
    if (from.disableRegisterCombiners) {
        caps.NV_register_combiners = 0;
        caps.registerCombinersEmulated = 0;
    }
    // The two array extensions are never used together; vertex array range wins while it is on.
    if (caps.NV_vertex_array_range) caps.EXT_compiled_vertex_array = 0;
    if (caps.ARB_texture_compression && from.useTextureCompression) to.useCompression = 1;
}

void applyRenderSettingsFirstGroup() { applyRenderSettingsFirstGroup(settings, renderSettings, glCaps); }
void applyRenderSettingsSecondGroup() { applyRenderSettingsSecondGroup(settings, renderSettings, glCaps); }
