/*
 * Keeps a copy of the GL state beside the driver's so that unchanged state need not be sent again.
 * Texture units hold wanted values next to the last applied ones: the setters change the wanted
 * side, and applyTextureUnits sends the differences and updates the applied side. Cached
 * capabilities are compared and sent at once in enable and disable. The texture paths share
 * activeUnit, clientActiveUnit and textureMatrixActive, which must match the driver, so GL state
 * changed elsewhere makes the comparisons wrong. After a draw with texture offsets,
 * resetTextureMatrices has to run before modelview matrix calls.
 */
#include "platform/gl/render_state.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

RenderState globalRenderState;
RenderState* renderState = &globalRenderState;

namespace {

// A capability's position here is its index in enabled and locked: GL_FOG is slot 4 in both.
constexpr GLenum cachedCaps[RenderState::cachedCapCount] = {
    GL_LIGHTING, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FOG,       GL_LIGHT0, GL_LIGHT1, GL_LIGHT2,
    GL_LIGHT3,   GL_LIGHT4,     GL_LIGHT5,       GL_LIGHT6,     GL_LIGHT7,    GL_CULL_FACE, GL_BLEND,
};


void setCap(GLenum cap, int on) { on ? glDispatch.enable(cap) : glDispatch.disable(cap); }
// Acts on the client-active unit, so the caller selects that first.
void setArray(int on) {
    on ? glDispatch.enableClientState(GL_TEXTURE_COORD_ARRAY) : glDispatch.disableClientState(GL_TEXTURE_COORD_ARRAY);
}
bool hasOffset(const TextureUnitState& unit) { return unit.offsetS + unit.offsetT != 0.0f; }
bool takesCombineParams(GLenum mode) { return mode == GL_COMBINE || mode == GL_COMBINE4_NV; }
bool envColorChanged(const TextureUnitState& unit) {
    return !std::equal(std::begin(unit.envColor), std::end(unit.envColor), std::begin(unit.appliedEnvColor));
}

}  // namespace

// Choosing a combine mode empties the parameter list, so the mode is set before its parameters are
// added.
void TextureUnitState::setEnvMode(GLenum mode) {
    envMode = mode;
    if (takesCombineParams(mode)) combineCount = 0;
}

// Parameters beyond maxCombineParams are dropped silently. combineDirty is not set here; while the
// mode stays the same, a changed list is sent when that flag is set.
void TextureUnitState::addCombineParam(GLenum name, int value) {
    if (combineCount < 0 || combineCount >= maxCombineParams) return;
    combineNames[combineCount] = name;
    combineValues[combineCount] = value;
    ++combineCount;
}

void TextureUnitState::setEnvColor(float r, float g, float b, float a) {
    envColor[0] = r;
    envColor[1] = g;
    envColor[2] = b;
    envColor[3] = a;
}

// Changes the wanted side alone; the driver keeps generating until the unit is next applied with a
// texture target on.
void TextureUnitState::clearTexGen() {
    wantGenS = 0;
    wantGenT = 0;
}

int RenderState::cachedCapIndex(GLenum cap) {
    for (int i = 0; i < cachedCapCount; ++i)
        if (cachedCaps[i] == cap) return i;
    return -1;
}

// GL_TEXTURE_2D belongs to the active unit and sends the pending changes of the other units too.
// Capabilities outside the table, the cube map target among them, go straight to the driver and
// leave no record.
void RenderState::enable(GLenum cap) {
    const int i = cachedCapIndex(cap);
    if (i >= 0) {
        if (enabled[i] || locked[i]) return;
        enabled[i] = 1;
        glDispatch.enable(cap);
    } else if (cap == GL_TEXTURE_2D) {
        units[activeUnit].want2D = 1;
        applyTextureUnits();
    } else {
        glDispatch.enable(cap);
    }
}

void RenderState::disable(GLenum cap) {
    const int i = cachedCapIndex(cap);
    if (i >= 0) {
        if (!enabled[i] || locked[i]) return;
        enabled[i] = 0;
        glDispatch.disable(cap);
    } else if (cap == GL_TEXTURE_2D) {
        units[activeUnit].want2D = 0;
        applyTextureUnits();
    } else {
        glDispatch.disable(cap);
    }
}

// Freezes a cached capability at its present value: later enable and disable calls for it return
// early. Other capabilities are ignored.
void RenderState::lock(GLenum cap) {
    const int i = cachedCapIndex(cap);
    if (i >= 0) locked[i] = 1;
}

void RenderState::selectClientUnit(int u) {
    glDispatch.clientActiveTexture(GL_TEXTURE0_ARB + u);
    clientActiveUnit = u;
}

// glTexEnv acts on the active unit, so `unit` must be that one.
void RenderState::issueCombineParams(TextureUnitState& unit) {
    for (int k = 0; k < unit.combineCount && k < TextureUnitState::maxCombineParams; ++k)
        glDispatch.texEnvi(GL_TEXTURE_ENV, unit.combineNames[k], unit.combineValues[k]);
    unit.combineDirty = 0;
}

// Steps for the unit that is active: targets, the client-active unit's array, this unit's
// array, then (when it textures at all) binding, coordinates, generation, env and offset.
// Only the unit active at entry forgets its texture when its cube target is enabled.
void RenderState::applyUnit(int u, bool cubeEnableRebinds) {
    TextureUnitState& unit = units[u];

    if (unit.want2D != unit.applied2D) {
        unit.applied2D = unit.want2D;
        setCap(GL_TEXTURE_2D, unit.want2D);
        if (unit.want2D && unit.texture) unit.appliedTexture = nullptr;
    }
    if (unit.wantCube != unit.appliedCube) {
        unit.appliedCube = unit.wantCube;
        setCap(GL_TEXTURE_CUBE_MAP, unit.wantCube);
        if (cubeEnableRebinds && unit.wantCube && unit.texture) unit.appliedTexture = nullptr;
    }

    // The client-active unit goes first because its array can be changed without a
    // glClientActiveTexture call.
    TextureUnitState& client = units[clientActiveUnit];
    if (client.wantArray != client.appliedArray) {
        client.appliedArray = client.wantArray;
        setArray(client.wantArray);
    }
    // Two coordinates per vertex for a 2D target, three for a cube map. With neither target on,
    // appliedPointer stays old and the pointer remains pending.
    if (client.wantArray && client.pointer != client.appliedPointer) {
        if (client.want2D) {
            client.appliedPointer = client.pointer;
            glDispatch.texCoordPointer(2, GL_FLOAT, 0, client.pointer);
        } else if (client.wantCube) {
            client.appliedPointer = client.pointer;
            glDispatch.texCoordPointer(3, GL_FLOAT, 0, client.pointer);
        }
    }

    if (unit.wantArray != unit.appliedArray) {
        unit.appliedArray = unit.wantArray;
        selectClientUnit(u);
        setArray(unit.wantArray);
    }

    // What follows stays pending while the unit has no target; unitChanged ignores the same
    // differences for such a unit.
    if (!unit.want2D && !unit.wantCube) return;

    if (unit.texture != unit.appliedTexture) {
        unit.appliedTexture = unit.texture;
        // A null texture is recorded without a bind, leaving the driver's previous binding in
        // place.
        if (unit.texture) bindTexture(*unit.texture);
    }

    if (unit.wantArray && unit.pointer != unit.appliedPointer) {
        unit.appliedPointer = unit.pointer;
        if (clientActiveUnit != u) selectClientUnit(u);
        glDispatch.texCoordPointer(unit.want2D ? 2 : 3, GL_FLOAT, 0, unit.pointer);
    }

    // The generation mode is not cached: it is issued on every apply that wants generation.
    if (unit.wantGenS != unit.appliedGenS) {
        unit.appliedGenS = unit.wantGenS;
        setCap(GL_TEXTURE_GEN_S, unit.wantGenS);
    }
    if (unit.wantGenS && unit.genSMode) glDispatch.texGeni(GL_S, GL_TEXTURE_GEN_MODE, unit.genSMode);
    if (unit.wantGenT != unit.appliedGenT) {
        unit.appliedGenT = unit.wantGenT;
        setCap(GL_TEXTURE_GEN_T, unit.wantGenT);
    }
    if (unit.wantGenT && unit.genTMode) glDispatch.texGeni(GL_T, GL_TEXTURE_GEN_MODE, unit.genTMode);

    if (unit.envMode != unit.appliedEnvMode) {
        unit.appliedEnvMode = unit.envMode;
        glDispatch.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(unit.envMode));
        if (takesCombineParams(unit.envMode)) issueCombineParams(unit);
    }
    // A mode change above has already sent the list and cleared combineDirty, so it does not go
    // out twice.
    if (takesCombineParams(unit.envMode) && unit.combineDirty) issueCombineParams(unit);
    if (envColorChanged(unit)) {
        std::copy(std::begin(unit.envColor), std::end(unit.envColor), std::begin(unit.appliedEnvColor));
        glDispatch.texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, unit.envColor);
    }

    if (hasOffset(unit)) {
        if (!textureMatrixActive) {
            glDispatch.matrixMode(GL_TEXTURE);
            textureMatrixActive = 1;
        }
        // Starting from identity keeps repeated applies from adding up. Whole turns are dropped:
        // 2.75 becomes 0.75 and -1.25 becomes -0.25, the same place in a repeating texture.
        glDispatch.loadIdentity();
        glDispatch.translatef(static_cast<GLfloat>(std::fmod(unit.offsetS, 1.0)),
                              static_cast<GLfloat>(std::fmod(unit.offsetT, 1.0)), 0.0f);
    }
}

// Wanted generation with a mode, or an offset, counts as a change even when already sent, so such
// a unit is applied again at each call. An array switch alone does not count; applyTextureUnits
// handles it in its last loop.
bool RenderState::unitChanged(int i) const {
    const TextureUnitState& unit = units[i];
    if (unit.want2D != unit.applied2D || unit.wantCube != unit.appliedCube) return true;
    const bool textures = unit.want2D || unit.wantCube;
    if (!textures) return false;
    if (unit.wantArray && unit.pointer != unit.appliedPointer) return true;
    return unit.texture != unit.appliedTexture || unit.wantGenS != unit.appliedGenS ||
           (unit.wantGenS && unit.genSMode) || unit.wantGenT != unit.appliedGenT || (unit.wantGenT && unit.genTMode) ||
           unit.envMode != unit.appliedEnvMode || unit.combineDirty || envColorChanged(unit) || hasOffset(unit);
}

// The entry unit goes first, saving a unit switch. Afterwards activeUnit is the last unit applied,
// not necessarily the one at entry.
void RenderState::applyTextureUnits() {
    const int entryUnit = activeUnit;
    applyUnit(entryUnit, true);

    for (int i = 0; i < unitCount; ++i) {
        if (i == entryUnit || !unitChanged(i)) continue;
        // Set before applyUnit, since bindTexture finds the remembered LOD bias through
        // activeUnit.
        activeUnit = i;
        glDispatch.activeTexture(GL_TEXTURE0_ARB + i);
        applyUnit(i, false);
    }

    // Catches units skipped above: one without a target whose wantArray went from 1 to 0 still has
    // its array disabled here, or draws would go on reading it.
    for (int j = 0; j < unitCount; ++j) {
        TextureUnitState& unit = units[j];
        if (unit.wantArray == unit.appliedArray) continue;
        unit.appliedArray = unit.wantArray;
        if (clientActiveUnit != j) selectClientUnit(j);
        setArray(unit.wantArray);
    }
}

// Binds on the active unit and leaves appliedTexture to the caller.
void RenderState::bindTexture(const GlTexture& texture) {
    if (texture.isCubeMap) {
        glDispatch.bindTexture(GL_TEXTURE_CUBE_MAP, texture.glName);
        return;
    }
    glDispatch.bindTexture(GL_TEXTURE_2D, texture.glName);
    if (!glCaps.EXT_texture_lod_bias) return;
    // The extension keeps the bias per texture unit, not per texture object, so it is remembered
    // per unit and sent when the next 2D texture differs.
    float& remembered = units[activeUnit].appliedLodBias;
    if (remembered != texture.lodBias) {
        remembered = texture.lodBias;
        glDispatch.texEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, texture.lodBias);
    }
}

void RenderState::resetTextureMatrices() {
    // Without this return the matrix mode might not be GL_TEXTURE, and loadIdentity would wipe
    // another matrix.
    if (!textureMatrixActive) return;
    for (int i = 0; i < unitCount; ++i) {
        TextureUnitState& unit = units[i];
        if (!hasOffset(unit)) continue;
        if (i != activeUnit) {
            glDispatch.activeTexture(GL_TEXTURE0_ARB + i);
            activeUnit = i;
        }
        glDispatch.loadIdentity();
        // Offsets last until this reset, so the next draw must set them again.
        unit.offsetS = 0.0f;
        unit.offsetT = 0.0f;
    }
    textureMatrixActive = 0;
    glDispatch.matrixMode(GL_MODELVIEW);
}
