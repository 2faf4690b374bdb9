// Drawing one surface: material, blending, alpha test, then one to four geometry passes
// whose texture units depend on the surface's texture channels and the driver's extensions.

#include "lwo/morph_node.h"
#include "lwo/surface.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/settings.h"
#include "texture/texture.h"

#include <algorithm>

namespace {

// Texture offsets advance by the channel's velocity per 30 frames.
constexpr double scrollPerFrame = 0.0333;

enum class Coords { Channel, SphereMap };

TextureUnitState& unitState(int unit) { return renderState->units[unit]; }

int usableUnits() { return std::clamp(glCaps.maxTextureUnits, 1, RenderState::unitCount); }

bool hasMultitexture() { return glCaps.ARB_multitexture != 0; }

void resetAllUnits() {
    for (int u = 0; u < usableUnits(); ++u) {
        TextureUnitState& unit = unitState(u);
        unit.clearTexGen();
        unit.want2D = 0;
        unit.wantArray = 0;
    }
}

// Puts the texture of a channel on a unit, with the channel's own coordinates or with sphere
// mapping. envMode 0 leaves the unit's mode as last requested. A scrolling layer moves by the
// channel's velocity (a velocity whose x and y cancel does not move); others stay put.
void setLayer(const Surface& s, int unit, int channel, Coords coords, GLenum envMode, bool scrolls, double t) {
    TextureUnitState& u = unitState(unit);
    u.want2D = 1;
    u.texture = s.textures[channel];
    if (coords == Coords::Channel) {
        u.clearTexGen();
        u.wantArray = 1;
        u.pointer = s.base.texCoords[channel];
    } else {
        u.wantArray = 0;
        u.wantGenS = 1;
        u.wantGenT = 1;
        u.genSMode = GL_SPHERE_MAP;
        u.genTMode = GL_SPHERE_MAP;
    }
    if (envMode) u.setEnvMode(envMode);
    u.offsetS = 0.0f;
    u.offsetT = 0.0f;
    const Vec3& v = s.velocities[channel];
    if (scrolls && v.x + v.y != 0.0f) {
        u.offsetS = static_cast<float>(v.x * t * scrollPerFrame);
        u.offsetT = static_cast<float>(v.y * t * scrollPerFrame);
    }
}

void blend(GLenum source, GLenum destination) { glDispatch.blendFunc(source, destination); }

}  // namespace

void Surface::drawSurface(double t) {
    bool morphed = false;
    if (deformers) morphed = (deformers->apply(0, t) & 1) != 0;
    if (pointSprites) {
        drawPointSprites();
        return;
    }

    // Material.
    glDispatch.color4fv(color);
    if (flags & HasColorMap) {
        // The colour texture carries the colour; the material only keeps the opacity.
        const float white[4] = {1.0f, 1.0f, 1.0f, diffuse[3]};
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    } else {
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    }
    glDispatch.materialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);

    if (flags & AlphaTested) {
        glDispatch.alphaFunc(GL_LEQUAL, alphaRef);
        renderState->enable(GL_ALPHA_TEST);
    } else {
        renderState->disable(GL_ALPHA_TEST);
    }
    if (flags & (Transparent | Additive))
        renderState->enable(GL_BLEND);
    else
        renderState->disable(GL_BLEND);
    if (flags & Additive)
        blend(GL_SRC_ALPHA, GL_ONE);
    else if (flags & Transparent)
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glDispatch.vertexPointer(3, GL_FLOAT, 0, morphed && deformed.positions ? deformed.positions : base.positions);
    glDispatch.normalPointer(GL_FLOAT, 0, base.normals);

    auto drawPass = [this] {
        renderState->applyTextureUnits();
        drawTriangles();
        renderState->resetTextureMatrices();
    };
    const bool twoUnitsAdd = hasMultitexture() && glCaps.EXT_texture_env_add;
    const std::uint32_t channels = flags & 0xff;

    if (channels == (HasColorMap | HasSpecularMap)) {
        if (flags & Transparent) {
            blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            resetAllUnits();
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
            setLayer(*this, 0, SpecularChannel, Coords::SphereMap, GL_REPLACE, false, t);
            drawPass();
        } else if (twoUnitsAdd) {
            unitState(0).clearTexGen();
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            setLayer(*this, 1, SpecularChannel, Coords::SphereMap, GL_ADD, true, t);
            drawPass();
        } else {
            // One unit: the reflection is added in a second pass, as the two-unit form adds
            // it with GL_ADD.
            resetAllUnits();
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
            setLayer(*this, 0, SpecularChannel, Coords::SphereMap, GL_REPLACE, false, t);
            blend(GL_SRC_ALPHA, GL_ONE);
            renderState->enable(GL_BLEND);
            drawPass();
        }
    } else if (channels == (HasColorMap | HasLuminosityMap)) {
        if (flags & Transparent) {
            blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            resetAllUnits();
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
            setLayer(*this, 0, LuminosityChannel, Coords::Channel, 0, true, t);
            blend(GL_SRC_ALPHA, GL_ONE);
            renderState->enable(GL_BLEND);
            unitState(0).setEnvMode(GL_REPLACE);
            drawPass();
            unitState(0).setEnvMode(GL_MODULATE);
        } else if (twoUnitsAdd) {
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            setLayer(*this, 1, LuminosityChannel, Coords::Channel, GL_ADD, true, t);
            drawPass();
        } else {
            resetAllUnits();
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
            setLayer(*this, 0, LuminosityChannel, Coords::Channel, GL_REPLACE, true, t);
            blend(GL_SRC_ALPHA, GL_ONE);
            renderState->enable(GL_BLEND);
            drawPass();
        }
    } else {
        // Base pass.
        const bool colorMap = flags & HasColorMap;
        const bool diffuseMap = flags & HasDiffuseMap;
        if (colorMap && diffuseMap && hasMultitexture()) {
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            setLayer(*this, 1, DiffuseChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
        } else if (colorMap) {
            resetAllUnits();
            setLayer(*this, 0, ColorChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
        } else if (diffuseMap) {
            resetAllUnits();
            setLayer(*this, 0, DiffuseChannel, Coords::Channel, GL_MODULATE, true, t);
            drawPass();
        } else if (!(flags & HasLuminosityMap)) {
            resetAllUnits();
            drawPass();
        }

        // Extra passes, added on top.
        renderState->enable(GL_BLEND);
        blend(GL_SRC_ALPHA, GL_ONE);
        const bool reflectionMap = flags & HasReflectionMap;
        const bool specularMap = flags & HasSpecularMap;
        if (reflectionMap && specularMap) {
            if (hasMultitexture()) {
                setLayer(*this, 0, ReflectionChannel, Coords::Channel, GL_MODULATE, true, t);
                setLayer(*this, 1, SpecularChannel, Coords::SphereMap, GL_MODULATE, false, t);
            } else {
                resetAllUnits();
                setLayer(*this, 0, SpecularChannel, Coords::SphereMap, GL_REPLACE, false, t);
            }
            drawPass();
        }
        if (specularMap && !reflectionMap) {
            resetAllUnits();
            setLayer(*this, 0, SpecularChannel, Coords::SphereMap, GL_REPLACE, false, t);
            drawPass();
        }
        if (flags & HasLuminosityMap) {
            resetAllUnits();
            setLayer(*this, 0, LuminosityChannel, Coords::Channel, GL_REPLACE, true, t);
            drawPass();
        }
        if (flags & HasReflectionImage) {
            const float m[4] = {diffuse[0], diffuse[1], diffuse[2], reflectivity};
            glDispatch.materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, m);
            glDispatch.color4fv(m);
            blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            resetAllUnits();
            setLayer(*this, 0, ReflectionImageChannel, Coords::SphereMap, GL_MODULATE, false, t);
            renderState->disable(GL_LIGHTING);
            drawPass();
            renderState->enable(GL_LIGHTING);
        }
    }
    glDispatch.color4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void Surface::drawTriangles() {
    if (flags & DoubleSided)
        renderState->disable(GL_CULL_FACE);
    else
        renderState->enable(GL_CULL_FACE);

    if (renderSettings.noClientArrays) {
        // Immediate mode: the rest positions, whatever the deformers made of them.
        const int units = std::min(glCaps.maxTextureUnits, RenderState::unitCount);
        glDispatch.begin(GL_TRIANGLES);
        for (std::uint16_t index : base.indices) {
            if (hasMultitexture()) {
                for (int k = 0; k < units; ++k) {
                    const TextureUnitState& u = unitState(k);
                    if (u.want2D && u.wantArray && u.pointer)
                        glDispatch.multiTexCoord2fv(GL_TEXTURE0_ARB + k, u.pointer + 2 * index);
                }
            } else {
                const TextureUnitState& u = unitState(0);
                if (u.want2D && u.wantArray && u.pointer) glDispatch.texCoord2fv(u.pointer + 2 * index);
            }
            if (base.normals) glDispatch.normal3fv(base.normals + 3 * index);
            glDispatch.vertex3fv(base.positions + 3 * index);
        }
        glDispatch.end();
        return;
    }

    const bool compiled = glCaps.EXT_compiled_vertex_array != 0;
    const bool outsideRange = !base.inFastMemory && glCaps.NV_vertex_array_range;
    if (compiled) glDispatch.lockArrays(base.firstIndex, base.lastIndex - base.firstIndex + 1);
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glDispatch.drawElements(GL_TRIANGLES, 3 * base.triangleCount, GL_UNSIGNED_SHORT, base.indices.data());
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    if (compiled) glDispatch.unlockArrays();
}
