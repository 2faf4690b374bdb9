/*
 * Parses a SURF chunk in two phases. readSurface picks the surface by name and walks the
 * sub-chunks, storing colours and flags at once while texture layers collect by channel in a
 * ChunkLayers. Only then does it settle opacity and blending and request textures from the last
 * layer of a channel, with makeTexCoords projecting the vertices through the heading functions.
 * The surface's positions and indices must already be in place, or no coordinates result. Requests
 * share one TextureDesc in SurfaceLoadState, so their order and the resets between them decide
 * what each texture gets.
 */
#include "lwo/surface_reader.h"

#include "lwo/mesh.h"
#include "texture/texture_cache.h"

#include <SDL2/SDL_opengl.h>

#include <cmath>
#include <vector>

namespace {

Texture* requestFromCache(const TextureDesc& request) { return textureCache.get(request); }

constexpr float halfPi = 1.5707964f;
constexpr float pi = 3.1415927f;
constexpr float inverseTwoPi = 0.15915494f;
constexpr float inversePi = 0.31830987f;

// Layer types are compared with these by content, so a type string must match exactly, case
// included; with another spelling makeTexCoords returns 0.
const char* const planar = "Planar Image Map";
const char* const cylindrical = "Cylindrical Image Map";
const char* const spherical = "Spherical Image Map";

// Each f32 call advances the span, so the order of these statements is the order of the components
// in the file.
Vec3 readVec3(ByteSpan& s) {
    Vec3 v;
    v.x = s.f32();
    v.y = s.f32();
    v.z = s.f32();
    return v;
}

// The channel a texture-layer sub-chunk starts, or -1.
int layerChannel(std::uint32_t tag) {
    switch (tag) {
    case tagOf("CTEX"): return ColorChannel;
    case tagOf("STEX"): return SpecularChannel;
    case tagOf("LTEX"): return LuminosityChannel;
    case tagOf("DTEX"): return DiffuseChannel;
    case tagOf("BTEX"): return BumpChannel;
    case tagOf("RTEX"): return ReflectionChannel;
    case tagOf("TTEX"): return TransparencyChannel;
    default: return -1;
    }
}

// "Images\\smoke.jpg" names the picture "textures/smoke.jpg": only the part after the last
// backslash counts.
std::string picturePath(const std::string& written) {
    std::size_t slash = written.find_last_of('\\');
    return "textures/" + (slash == std::string::npos ? written : written.substr(slash + 1));
}

// Layers in file order for each channel, with current naming the channel that per-layer fields
// apply to. Starting a layer must both append to maps and set current, as readSurface does. The
// returned pointers last only until the next push_back on the same channel.
struct ChunkLayers {
    std::vector<TextureMap> maps[textureChannelCount];
    int current = 0;

    TextureMap* currentMap() {
        std::vector<TextureMap>& list = maps[current];
        return list.empty() ? nullptr : &list.back();
    }
    const TextureMap* last(int channel) const {
        const std::vector<TextureMap>& list = maps[channel];
        return list.empty() ? nullptr : &list.back();
    }
};

// Applies one per-layer sub-chunk to the current channel's last layer.
void readLayerField(std::uint32_t tag, ByteSpan sub, ChunkLayers& layers, Surface& surface,
                    SurfaceLoadState& state) {
    TextureMap* map = layers.currentMap();
    // A field that arrives before its channel has a layer is dropped.
    if (!map) return;
    switch (tag) {
    case tagOf("TIMG"): map->image = picturePath(sub.lwString()); break;
    case tagOf("TFLG"): map->flags = sub.u16(); break;
    case tagOf("TSIZ"):
        map->size = readVec3(sub);
        // Only colour layers set the particle size, and a later TSIZ overwrites an earlier one.
        if (layers.current == ColorChannel && state.particleFlag) state.particleSize = map->size.x;
        break;
    case tagOf("TCTR"): map->center = readVec3(sub); break;
    case tagOf("TFAL"): map->falloff = readVec3(sub); break;
    case tagOf("TVEL"):
        map->velocity = readVec3(sub);
        if (layers.current != ReflectionImageChannel && layers.current != TransparencyChannel)
            surface.velocities[layers.current] = map->velocity;
        break;
    case tagOf("TFP0"):
        // The meaning of this field depends on the projection, so the layer's type must already be
        // known; it is, because the sub-chunk that starts the layer carries it. Planar layers keep
        // a wrap width of 1.
        if (map->type == cylindrical || map->type == spherical) map->wrapWidth = sub.f32();
        break;
    case tagOf("TFP1"):
        if (map->type == spherical) map->wrapHeight = sub.f32();
        break;
    case tagOf("TWRP"):
        map->wrapModeWidth = sub.u16();
        map->wrapModeHeight = sub.u16();
        break;
    default: break;
    }
}

// Fills only the file name and wrap modes; the alpha mode and mask name are whatever the caller
// left in the shared record. Both wraps go back to GL_REPEAT afterwards, otherwise a clamped layer
// would clamp the next request too. With modes 2 and 1, for example, S stays repeating and T
// clamps for this one request.
Texture* requestTexture(SurfaceLoadState& state, const TextureMap& map, bool clampByWrapModes) {
    state.request.fileName = map.image;
    if (clampByWrapModes) {
        if (map.wrapModeWidth != 2) state.request.wrapS = GL_CLAMP;
        if (map.wrapModeHeight != 2) state.request.wrapT = GL_CLAMP;
    }
    Texture* texture = surfaceTextureSource(state.request);
    state.request.wrapS = GL_REPEAT;
    state.request.wrapT = GL_REPEAT;
    return texture;
}

// A layer whose projection gives coordinates is requested; the others are not.
void requestProjectedLayer(Surface& surface, const ChunkLayers& layers, int channel, SurfaceLoadState& state,
                           bool requestWithoutCoordinates = false) {
    const TextureMap* map = layers.last(channel);
    if (!map) return;
    // makeTexCoords stands first so that it runs even when the flag would allow the request
    // anyway. The flag matters for particle objects: a stream without triangles gives no
    // coordinates, yet the colour picture is still requested. Bump layers are requested without
    // their wrap modes, so they repeat.
    if (makeTexCoords(surface, *map, channel) || requestWithoutCoordinates) {
        surface.textures[channel] = requestTexture(state, *map, channel != BumpChannel);
        surface.textureFiles[channel] = map->image.value_or("");
    }
}

// A sphere-mapped layer needs no coordinates, only its picture.
void requestSphereLayer(Surface& surface, const ChunkLayers& layers, int channel, SurfaceLoadState& state) {
    const TextureMap* map = layers.last(channel);
    if (!map || !map->image) return;
    surface.textures[channel] = requestTexture(state, *map, false);
    surface.textureFiles[channel] = *map->image;
    // makeTexCoords is not called for these layers, so the channel flag has to be set here.
    surface.flags |= channelFlag(channel);
}

}  // namespace

SurfaceTextureSource surfaceTextureSource = requestFromCache;

void readSurface(ByteSpan body, Mesh& mesh, SurfaceLoadState& state) {
    if (mesh.surfaces.empty()) return;
    // The name comes ahead of the sub-chunks, so reading it also moves body to the first tag.
    const std::string name = body.lwString();
    if (state.surfaceIndex.empty()) {
        state.surfaceIndex.reserve(mesh.surfaces.size());
        for (std::size_t i = 0; i < mesh.surfaces.size(); ++i) state.surfaceIndex[mesh.surfaces[i]->name] = i;
    }
    const auto found = state.surfaceIndex.find(name);
    // An index past the end of the current surface list is treated like an unknown name and falls
    // back to surface 0.
    const std::size_t target =
        found != state.surfaceIndex.end() && found->second < mesh.surfaces.size() ? found->second : 0;
    Surface& surface = *mesh.surfaces[target];

    float opacity = 1.0f;
    ChunkLayers layers;
    while (!body.atEnd()) {
        const std::uint32_t tag = body.tag();
        const std::uint16_t size = body.u16();
        // Each sub-chunk gets its own span, so a handler that reads only part of it, or ignores an
        // unknown tag, still leaves body at the next one. A size of 5 moves body on by 6 bytes, a
        // size of 4 by 4.
        ByteSpan sub = body.take(size);
        body.skip(size & 1u);  // the pad byte after an odd-sized sub-chunk
        switch (tag) {
        case tagOf("COLR"):
            // The factor is 1/255, so byte 255 gives 1.0 and byte 51 gives 0.2.
            for (int c = 0; c < 3; ++c) surface.color[c] = sub.u8() * 0.003921569f;
            break;
        case tagOf("FLAG"): {
            std::uint16_t f = sub.u16();
            if (f & 0x100) surface.flags |= DoubleSided;
            if (f & 0x200) surface.flags |= Additive;
            break;
        }
        case tagOf("VLUM"): {
            float v = sub.f32();
            // The product uses the colour as it stands now, so COLR has to precede VLUM and VDIF.
            // A level of 0.5 on a colour component of 0.8 stores 0.4.
            for (int c = 0; c < 3; ++c) surface.emission[c] = v * surface.color[c];
            break;
        }
        case tagOf("VDIF"): {
            float v = sub.f32();
            for (int c = 0; c < 3; ++c) surface.diffuse[c] = v * surface.color[c];
            break;
        }
        case tagOf("VRFL"): surface.reflectivity = sub.f32(); break;
        // Only remembered here, because its effect depends on whether a transparency layer with a
        // picture turns up anywhere in the chunk. A value of 0.25 gives an opacity of 0.75.
        case tagOf("VTRN"): opacity = 1.0f - sub.f32(); break;
        case tagOf("RIMG"): {
            TextureMap map;
            // Unlike the other layer starters, this string is the picture itself and not a
            // projection type, and it does not pass through picturePath.
            map.image = sub.lwString();
            layers.maps[ReflectionImageChannel].push_back(std::move(map));
            layers.current = ReflectionImageChannel;
            break;
        }
        default: {
            int channel = layerChannel(tag);
            if (channel >= 0) {
                TextureMap map;
                map.type = sub.lwString();
                layers.maps[channel].push_back(std::move(map));
                layers.current = channel;
            } else {
                readLayerField(tag, sub, layers, surface, state);
            }
            break;
        }
        }
    }

    // Opacity and transparency. A transparency picture makes the colour texture carry the
    // alpha (mode 4, its brightness as the mask); with a partial opacity as well, the picture
    // cuts the surface out by alpha test instead of blending it.
    surface.diffuse[3] = opacity;
    surface.emission[3] = opacity;
    // The record still holds the mode of the previous surface, so it is cleared before the mask is
    // considered. The mask name is rewritten only when this surface has a transparency layer.
    state.request.alphaMode = 0;
    if (opacity != 1.0f) surface.flags |= Transparent;
    if (const TextureMap* mask = layers.last(TransparencyChannel)) {
        if (mask->image) {
            state.request.alphaMode = 4;
            surface.flags |= Transparent;
        }
        state.request.maskFileName = mask->image;
        // With an opacity of 0.75 and a picture, the surface ends up AlphaTested with alphaRef
        // 0.75, and both material alphas return to 1 so that the opacity is not applied a second
        // time.
        if (mask->image && opacity != 1.0f) {
            surface.flags &= ~std::uint32_t(Transparent);
            surface.flags |= AlphaTested;
            surface.alphaRef = opacity;
            surface.diffuse[3] = 1.0f;
            surface.emission[3] = 1.0f;
        }
    }

    // Texture requests in a fixed order; only the last layer of a channel counts.
    requestProjectedLayer(surface, layers, ColorChannel, state, state.particleFlag != 0);
    // The colour texture has just been requested with the mask, so the diffuse texture and those
    // after it go without. When there is no colour layer the mode stays, and the diffuse request
    // carries the mask instead.
    if (layers.last(DiffuseChannel) && layers.last(ColorChannel)) state.request.alphaMode = 0;
    requestProjectedLayer(surface, layers, DiffuseChannel, state);
    requestProjectedLayer(surface, layers, ReflectionChannel, state);
    requestSphereLayer(surface, layers, ReflectionImageChannel, state);
    requestSphereLayer(surface, layers, SpecularChannel, state);
    if (layers.last(LuminosityChannel)) {
        requestProjectedLayer(surface, layers, LuminosityChannel, state);
        if (!layers.last(ColorChannel)) surface.flags |= Additive;
    }
    if (layers.last(BumpChannel)) state.request.alphaMode = 0;
    requestProjectedLayer(surface, layers, BumpChannel, state);

    // Additive wins over Transparent. This has to come last, because a luminosity layer without a
    // colour layer sets Additive only a few lines above.
    if ((surface.flags & Additive) && (surface.flags & Transparent)) surface.flags &= ~std::uint32_t(Transparent);
}

int makeTexCoords(Surface& surface, const TextureMap& map, int channel) {
    VertexStream& base = surface.base;
    if (base.indices.empty() || !base.positions) return 0;
    const bool isPlanar = map.type == planar;
    const bool isCylindrical = map.type == cylindrical;
    const bool isSpherical = map.type == spherical;
    if (!isPlanar && !isCylindrical && !isSpherical) return 0;

    // In a planar map the bits act separately: bit 0 makes s follow z instead of x, and bit 1
    // makes t follow z instead of y. In the other two projections they choose one axis, and bit 0
    // wins when both are set.
    const bool bitX = map.flags & 1;
    const bool bitY = map.flags & 2;
    std::vector<float> st(static_cast<std::size_t>(base.vertexCount) * 2);
    for (int v = 0; v < base.vertexCount; ++v) {
        const float* p = base.positions + 3 * v;
        // Offsets in LightWave's own axes: the stored z was negated at load.
        const float dx = p[0] - map.center.x;
        const float dy = p[1] - map.center.y;
        const float dz = -p[2] - map.center.z;
        float s = 0, t = 0;
        if (isPlanar) {
            // The centre of the map lands on 0.5. With size.x 2, an offset of -1 gives s = 0 and
            // +1 gives s = 1; t runs the other way, falling as the offset grows.
            s = 0.5f + (bitX ? dz / map.size.z : dx / map.size.x);
            t = 0.5f - (bitY ? dz / map.size.z : dy / map.size.y);
        } else if (isCylindrical) {
            float h;
            if (bitX) {
                // The offset along the cylinder's axis gives t, and the two offsets across it give
                // the heading.
                h = xzToHeading(dz, -dy);
                t = 0.5f - dx / map.size.x;
            } else if (bitY) {
                h = xzToHeading(-dx, dz);
                t = 0.5f - dy / map.size.y;
            } else {
                h = xzToHeading(-dx, -dy);
                t = 0.5f - dz / map.size.z;
            }
            // One full turn spans 1 in s. With the Y axis, an offset of +x alone has heading pi/2
            // and so s = 0.75; a wrap width of 2 makes that 1.5.
            s = 1.0f - h * inverseTwoPi;
            if (map.wrapWidth != 1.0f) s *= map.wrapWidth;
        } else {
            float h, pitch;
            if (bitX)
                xyzToHeadingPitch(dz, dx, -dy, &h, &pitch);
            else if (bitY)
                xyzToHeadingPitch(-dx, dy, dz, &h, &pitch);
            else
                xyzToHeadingPitch(-dx, dz, -dy, &h, &pitch);
            s = 1.0f - h * inverseTwoPi;
            if (map.wrapWidth != 1.0f) s *= map.wrapWidth;
            // Pitch pi/2 gives t = 0 and pitch -pi/2 gives t = 1, before the wrap height
            // multiplies it.
            t = 0.5f - pitch * inversePi;
            if (map.wrapHeight != 1.0f) t *= map.wrapHeight;
        }
        st[2 * static_cast<std::size_t>(v)] = s;
        st[2 * static_cast<std::size_t>(v) + 1] = t;
    }
    base.setTexCoords(channel, std::move(st));
    // The coordinates are stored even without a picture, but the channel is flagged only when
    // there is one.
    if (map.image) surface.flags |= channelFlag(channel);
    return 1;
}

float xzToHeading(float x, float z) {
    // Directions with z = 0 are settled first because the quotient below needs a non-zero z. Where
    // z is negative, pi is added to reach the other half of the circle: (1, -1) gives atan(-1) =
    // -pi/4 and a heading of 5pi/4. Results run from -pi/2 up to 3pi/2.
    if (x != 0.0f && z == 0.0f) return x >= 0.0f ? -halfPi : halfPi;
    if (x == 0.0f && z == 0.0f) return 0.0f;
    const float a = std::atan(x / z);
    return z >= 0.0f ? -a : pi - a;
}

void xyzToHeadingPitch(float x, float y, float z, float* heading, float* pitch) {
    if (x == 0.0f && z == 0.0f) {
        *heading = 0.0f;
        *pitch = y == 0.0f ? 0.0f : (y >= 0.0f ? halfPi : -halfPi);
        return;
    }
    *heading = xzToHeading(x, z);
    // This can still be 0 when x and z are so small that their squares underflow, hence the second
    // test before dividing.
    const float m = std::sqrt(x * x + z * z);
    *pitch = m != 0.0f ? std::atan(y / m) : (y >= 0.0f ? halfPi : -halfPi);
}
