// Drawing one surface: material, blending, alpha test, then the geometry passes that
// chooseSurfacePasses picks for its texture channels and the driver's extensions.

#include "lwo/morph_node.h"
#include "lwo/surface.h"
#include "lwo/surface_passes.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/settings.h"
#include "texture/texture.h"

#include <algorithm>

namespace {

// Texture offsets advance by the channel's velocity per 30 frames.
constexpr double scrollPerFrame = 0.0333;

TextureUnitState& unitState(int unit) { return renderState->units[unit]; }

// A driver that reports 0 units still gets unit 0, and one that reports more than unitCount is
// held to that number.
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

// Puts a layer's texture on a unit. A scrolling layer moves by the channel's velocity (a
// velocity whose x and y cancel does not move); others stay put.
void setLayer(const Surface& s, int unit, const PassLayer& layer, double t) {
    const int channel = layer.channel;
    TextureUnitState& u = unitState(unit);
    u.want2D = 1;
    u.texture = s.textures[channel];
    // Channel layers read the surface's own coordinate array. Sphere-mapped ones have OpenGL
    // generate S and T from the normals and eye-space positions, so their array is switched off.
    if (layer.coords == LayerCoords::Channel) {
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
    if (layer.envMode) u.setEnvMode(layer.envMode);
    // Cleared first, so a layer that does not scroll cannot keep the offset of the layer that used
    // the unit before it.
    u.offsetS = 0.0f;
    u.offsetT = 0.0f;
    const Vec3& v = s.velocities[channel];
    if (layer.scrolls && v.x + v.y != 0.0f) {
        // A velocity of 1 at t = 30 gives 1 × 30 × 0.0333 = 0.999, almost one whole repeat of the
        // texture. The product is computed in double and narrowed last.
        u.offsetS = static_cast<float>(v.x * t * scrollPerFrame);
        u.offsetT = static_cast<float>(v.y * t * scrollPerFrame);
    }
}

void blend(GLenum source, GLenum destination) { glDispatch.blendFunc(source, destination); }

// The reflection mix on a unit in GL_COMBINE4_NV mode, with the constant colour
// (diffuse × reflectivity, reflectivity), clamped as the blended pass's vertex colour is:
// colour = previous × (1 − reflectivity) + image × diffuse × reflectivity,
// alpha = previous × (1 − reflectivity) + reflectivity², what blending by the reflectivity
// makes of the colour and the alpha over the lit surface.
void setReflectionMix(TextureUnitState& u, const float diffuse[4], float reflectivity) {
    const float r = std::clamp(reflectivity, 0.0f, 1.0f);
    // With reflectivity 0.25 and a diffuse of 0.8, the constant is 0.2 with alpha 0.25. A lit
    // value of 0.6 under an image value of 1 then becomes 0.6 × 0.75 + 1 × 0.2 = 0.65.
    const auto tint = [r](float c) { return std::clamp(c, 0.0f, 1.0f) * r; };
    u.setEnvColor(tint(diffuse[0]), tint(diffuse[1]), tint(diffuse[2]), r);
    // In this mode GL_ADD computes argument 0 × argument 1 + argument 2 × argument 3, so the
    // sources work in pairs. Moving one to another slot changes the formula.
    const GLenum params[][2] = {
        {GL_COMBINE_RGB, GL_ADD},
        {GL_SOURCE0_RGB, GL_PREVIOUS},          {GL_OPERAND0_RGB, GL_SRC_COLOR},
        {GL_SOURCE1_RGB, GL_CONSTANT},          {GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SOURCE2_RGB, GL_TEXTURE},           {GL_OPERAND2_RGB, GL_SRC_COLOR},
        {GL_SOURCE3_RGB_NV, GL_CONSTANT},       {GL_OPERAND3_RGB_NV, GL_SRC_COLOR},
        {GL_COMBINE_ALPHA, GL_ADD},
        {GL_SOURCE0_ALPHA, GL_PREVIOUS},        {GL_OPERAND0_ALPHA, GL_SRC_ALPHA},
        {GL_SOURCE1_ALPHA, GL_CONSTANT},        {GL_OPERAND1_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SOURCE2_ALPHA, GL_CONSTANT},        {GL_OPERAND2_ALPHA, GL_SRC_ALPHA},
        {GL_SOURCE3_ALPHA_NV, GL_CONSTANT},     {GL_OPERAND3_ALPHA_NV, GL_SRC_ALPHA},
    };
    u.setEnvMode(GL_COMBINE4_NV);
    for (const auto& [name, value] : params) u.addCombineParam(name, static_cast<int>(value));
    u.combineDirty = 1;
}

}  // namespace

// Runs the deformers, sets the state shared by the whole surface, then walks the pass list, where
// each pass changes only what it names and inherits the rest from the steps before it. The order
// of the passes therefore matters.
void Surface::drawSurface(double t) {
    bool morphed = false;
    // The chain starts with 0 because nothing has written this frame's positions yet. If bit 0
    // comes back clear, the rest positions are drawn.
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
        // Fragments pass when their alpha is at or below alphaRef: with 0.5, an alpha of 0.3 is
        // kept and 0.7 is dropped. The default of 1 lets everything through.
        glDispatch.alphaFunc(GL_LEQUAL, alphaRef);
        renderState->enable(GL_ALPHA_TEST);
    } else {
        renderState->disable(GL_ALPHA_TEST);
    }
    if (flags & (Transparent | Additive))
        renderState->enable(GL_BLEND);
    else
        renderState->disable(GL_BLEND);
    // Additive wins when both flags are set. With neither, the blend function keeps its old value,
    // which has no effect while blending is disabled.
    if (flags & Additive)
        blend(GL_SRC_ALPHA, GL_ONE);
    else if (flags & Transparent)
        blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glDispatch.vertexPointer(3, GL_FLOAT, 0, morphed && deformed.positions ? deformed.positions : base.positions);
    // The normals are those of the rest shape even when the positions are morphed, as the
    // deformers rewrite positions only.
    glDispatch.normalPointer(GL_FLOAT, 0, base.normals);

    const PassExtensions extensions{.multitexture = hasMultitexture(),
                                    .textureEnvAdd = glCaps.EXT_texture_env_add != 0,
                                    .textureEnvCombine4 = glCaps.NV_texture_env_combine4 != 0};
    for (const SurfacePass& pass : chooseSurfacePasses(flags, extensions)) {
        if (pass.reflectionTint) {
            // The reflectivity travels as alpha, so alpha blending lays the image over the surface
            // by that share: for an image without alpha, 0.3 gives 0.3 of the image and 0.7 of
            // what is already there.
            const float m[4] = {diffuse[0], diffuse[1], diffuse[2], reflectivity};
            glDispatch.materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, m);
            glDispatch.color4fv(m);
        }
        if (pass.blend == PassBlend::Alpha) {
            // Only the function changes. GL_BLEND is already on, through the Transparent flag or
            // an additive step earlier in the list.
            blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else if (pass.blend == PassBlend::Additive) {
            blend(GL_SRC_ALPHA, GL_ONE);
            renderState->enable(GL_BLEND);
        }
        // Must come before setLayer, or it would switch off the layers this pass has just placed.
        if (pass.resetUnits) resetAllUnits();
        for (int unit = 0; unit < 2; ++unit)
            if (pass.units[unit].channel >= 0) setLayer(*this, unit, pass.units[unit], t);
        // A step that does not draw has done its work by now: its blending stays in force for the
        // passes after it and beyond the end of the list.
        if (!pass.draws) continue;
        // The mix is on the last unit the pass uses; it modulates again afterwards.
        TextureUnitState& mixUnit = unitState(pass.units[1].channel >= 0 ? 1 : 0);
        if (pass.reflectionMix) setReflectionMix(mixUnit, diffuse, reflectivity);
        // Without lighting the vertex colour set above is used directly, so the tint does not
        // depend on the lights. Lighting comes back after the draw because later passes and
        // surfaces count on it.
        if (pass.reflectionTint) renderState->disable(GL_LIGHTING);
        renderState->applyTextureUnits();
        drawTriangles();
        renderState->resetTextureMatrices();
        if (pass.reflectionTint) renderState->enable(GL_LIGHTING);
        if (pass.reflectionMix) mixUnit.setEnvMode(GL_MODULATE);
        if (pass.envModeAfter) unitState(0).setEnvMode(pass.envModeAfter);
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
                    // Sphere-mapped units have wantArray at 0 and are skipped, since their
                    // coordinates are generated.
                    if (u.want2D && u.wantArray && u.pointer)
                        glDispatch.multiTexCoord2fv(GL_TEXTURE0_ARB + k, u.pointer + 2 * index);
                }
            } else {
                const TextureUnitState& u = unitState(0);
                if (u.want2D && u.wantArray && u.pointer) glDispatch.texCoord2fv(u.pointer + 2 * index);
            }
            if (base.normals) glDispatch.normal3fv(base.normals + 3 * index);
            // The position goes last: glVertex emits the vertex with whatever coordinates and
            // normal are current at that moment.
            glDispatch.vertex3fv(base.positions + 3 * index);
        }
        glDispatch.end();
        return;
    }

    const bool compiled = glCaps.EXT_compiled_vertex_array != 0;
    // While the vertex array range is enabled, arrays must lie inside it, so a stream kept in
    // ordinary memory turns it off around the draw.
    const bool outsideRange = !base.inFastMemory && glCaps.NV_vertex_array_range;
    // The second argument is a count: indices 10 to 25 lock 25 − 10 + 1 = 16 vertices. The array
    // contents must not change until unlockArrays.
    if (compiled) glDispatch.lockArrays(base.firstIndex, base.lastIndex - base.firstIndex + 1);
    if (outsideRange) glDispatch.disableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    // Indices are 16 bits wide, so a stream can address vertices 0 to 65535 at the most.
    glDispatch.drawElements(GL_TRIANGLES, 3 * base.triangleCount, GL_UNSIGNED_SHORT, base.indices.data());
    if (outsideRange) glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    if (compiled) glDispatch.unlockArrays();
}
