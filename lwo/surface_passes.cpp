#include "lwo/surface_passes.h"

#include "lwo/surface.h"

namespace {

constexpr PassLayer layer(int channel, LayerCoords coords, GLenum envMode, bool scrolls) {
    return {channel, coords, envMode, scrolls};
}

constexpr PassLayer colour = layer(ColorChannel, LayerCoords::Channel, GL_MODULATE, true);

// Colour and one more map: a transparent surface blends both passes over what is behind;
// otherwise two units add the second map in one pass where they can, and one unit adds it
// in a second pass.
void colourAndSecondMap(SurfacePassList& list, std::uint32_t flags, bool twoUnitsAdd, bool specular) {
    const PassLayer second = specular ? layer(SpecularChannel, LayerCoords::SphereMap, GL_REPLACE, false)
                                      : layer(LuminosityChannel, LayerCoords::Channel, GL_REPLACE, true);
    if (flags & Transparent) {
        list.add({.blend = PassBlend::Alpha, .resetUnits = true, .units = {colour}});
        // The reflection keeps the surface's own blending; the glow is added, and unit 0
        // goes back to modulating for the colour layers after it.
        if (specular)
            list.add({.units = {second}});
        else
            list.add({.blend = PassBlend::Additive, .units = {second}, .envModeAfter = GL_MODULATE});
    } else if (twoUnitsAdd) {
        PassLayer added = second;
        added.envMode = GL_ADD;
        added.scrolls = true;
        list.add({.units = {colour, added}});
    } else {
        list.add({.resetUnits = true, .units = {colour}});
        list.add({.blend = PassBlend::Additive, .units = {second}});
    }
}

// A base pass of the colour and diffuse maps, then each further map added on top.
void basePassAndExtras(SurfacePassList& list, std::uint32_t flags, bool multitexture) {
    const PassLayer diffuse = layer(DiffuseChannel, LayerCoords::Channel, GL_MODULATE, true);
    const bool colourMap = flags & HasColorMap;
    const bool diffuseMap = flags & HasDiffuseMap;
    if (colourMap && diffuseMap && multitexture)
        list.add({.units = {colour, diffuse}});
    else if (colourMap)
        list.add({.resetUnits = true, .units = {colour}});
    else if (diffuseMap)
        list.add({.resetUnits = true, .units = {diffuse}});
    else if (!(flags & HasLuminosityMap))
        list.add({.resetUnits = true, .units = {}});  // untextured

    // Left additive even when nothing follows.
    list.add({.blend = PassBlend::Additive, .units = {}, .draws = false});
    const PassLayer specular = layer(SpecularChannel, LayerCoords::SphereMap, GL_REPLACE, false);
    const bool reflectionMap = flags & HasReflectionMap;
    const bool specularMap = flags & HasSpecularMap;
    if (reflectionMap && specularMap) {
        if (multitexture)
            list.add({.units = {layer(ReflectionChannel, LayerCoords::Channel, GL_MODULATE, true),
                                layer(SpecularChannel, LayerCoords::SphereMap, GL_MODULATE, false)}});
        else
            list.add({.resetUnits = true, .units = {specular}});
    }
    if (specularMap && !reflectionMap) list.add({.resetUnits = true, .units = {specular}});
    if (flags & HasLuminosityMap)
        list.add({.resetUnits = true, .units = {layer(LuminosityChannel, LayerCoords::Channel, GL_REPLACE, true)}});
    if (flags & HasReflectionImage)
        list.add({.blend = PassBlend::Alpha,
                  .resetUnits = true,
                  .units = {layer(ReflectionImageChannel, LayerCoords::SphereMap, GL_MODULATE, false)},
                  .reflectionTint = true});
}

// An opaque surface with a reflection image and at most a colour map, drawn in one pass where
// a combiner can mix the image in: the same picture as the blended reflection pass over the
// base pass (a picture without alpha, as an opaque surface's image is requested, and one
// surface in front on every pixel), for half the fragments. The blending is left as the two
// passes leave it.
bool reflectionInOnePass(SurfacePassList& list, std::uint32_t flags, const PassExtensions& extensions) {
    const std::uint32_t channels = flags & 0xff;
    const bool opaque = !(flags & (Transparent | AlphaTested | Additive));
    const bool colourMap = channels == (HasColorMap | HasReflectionImage);
    if (!opaque || !extensions.textureEnvCombine4) return false;
    if (!(channels == HasReflectionImage || (colourMap && extensions.multitexture))) return false;
    const PassLayer image = layer(ReflectionImageChannel, LayerCoords::SphereMap, GL_COMBINE4_NV, false);
    if (colourMap)
        list.add({.resetUnits = true, .units = {colour, image}, .reflectionMix = true});
    else
        list.add({.resetUnits = true, .units = {image}, .reflectionMix = true});
    list.add({.blend = PassBlend::Additive, .units = {}, .draws = false});
    list.add({.blend = PassBlend::Alpha, .units = {}, .draws = false});
    return true;
}

}  // namespace

SurfacePassList chooseSurfacePasses(std::uint32_t flags, const PassExtensions& extensions) {
    SurfacePassList list;
    const bool twoUnitsAdd = extensions.multitexture && extensions.textureEnvAdd;
    const std::uint32_t channels = flags & 0xff;
    if (channels == (HasColorMap | HasSpecularMap))
        colourAndSecondMap(list, flags, twoUnitsAdd, true);
    else if (channels == (HasColorMap | HasLuminosityMap))
        colourAndSecondMap(list, flags, twoUnitsAdd, false);
    else if (!reflectionInOnePass(list, flags, extensions))
        basePassAndExtras(list, flags, extensions.multitexture);
    return list;
}
