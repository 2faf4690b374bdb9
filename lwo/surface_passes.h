#pragma once
// The geometry passes of one surface as data: which texture channel goes on which unit and
// how, and how each pass blends. The surface's texture channels and the driver's extensions
// choose the passes; Surface::drawSurface sets each one up and draws it.

#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL_opengl.h>

#include <cstdint>

enum class LayerCoords { Channel, SphereMap };

// One texture layer: the texture of `channel` on a unit, with the channel's own coordinates
// or sphere-mapped. envMode 0 leaves the unit's mode as last requested; a scrolling layer
// moves by the channel's velocity.
struct PassLayer {
    int channel = -1;  // -1: the unit is left as it is
    LayerCoords coords = LayerCoords::Channel;
    GLenum envMode = 0;
    bool scrolls = true;
};

// What a pass does to the blending before it draws.
enum class PassBlend {
    Keep,
    Alpha,     // glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
    Additive,  // glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE), then GL_BLEND enabled
};

struct SurfacePass {
    PassBlend blend = PassBlend::Keep;
    bool resetUnits = false;  // every unit off and without texture generation first
    PassLayer units[2];
    // The reflection image: material and colour (diffuse, reflectivity), drawn unlit.
    bool reflectionTint = false;
    // The reflection image mixed in by the combiner of the last unit used, over the lit colour
    // of the units before it, in the pass that draws the surface: lit × (1 − reflectivity) +
    // image × diffuse × reflectivity, what the blended reflection pass makes of an opaque
    // surface.
    bool reflectionMix = false;
    // A step that only sets the blending for the passes after it.
    bool draws = true;
    // Unit 0's mode requested once the pass is drawn; 0 leaves it.
    GLenum envModeAfter = 0;
};

struct SurfacePassList {
    static constexpr int capacity = 8;
    SurfacePass passes[capacity];
    int count = 0;

    void add(const SurfacePass& pass) { passes[count++] = pass; }
    const SurfacePass* begin() const { return passes; }
    const SurfacePass* end() const { return passes + count; }
};

// The texture-environment extensions the passes can use.
struct PassExtensions {
    bool multitexture = false;        // GL_ARB_multitexture
    bool textureEnvAdd = false;       // GL_EXT_texture_env_add
    bool textureEnvCombine4 = false;  // GL_NV_texture_env_combine4
};

// The passes of a surface with these flags (SurfaceFlag) on a driver with these extensions.
SurfacePassList chooseSurfacePasses(std::uint32_t flags, const PassExtensions& extensions);
