#pragma once
// The cached OpenGL state. Drawing code changes the fifteen cached enables and all
// texture-unit state through the current RenderState, which issues a GL call only when the
// wanted value differs from what it last told the driver. Its GL calls go through
// glDispatch (platform/gl/gl_dispatch.h).

#include "platform/gl/gl_texture.h"

#include <SDL2/SDL_opengl.h>

// One texture unit: requested fields are written by drawing code before applyTextureUnits;
// applied fields are written only by the RenderState.
struct TextureUnitState {
    static constexpr int maxCombineParams = 20;

    GLenum envMode = 0;  // GL_TEXTURE_ENV_MODE; 0 means never set
    GLenum appliedEnvMode = 0;
    // glTexEnvi names on GL_TEXTURE_ENV, for GL_COMBINE and GL_COMBINE4_NV
    GLenum combineNames[maxCombineParams] = {};
    int combineValues[maxCombineParams] = {};
    int combineCount = 0;
    int applied2D = 0;
    int appliedCube = 0;
    int appliedArray = 0;
    const float* appliedPointer = nullptr;
    const GlTexture* appliedTexture = nullptr;
    int appliedGenS = 0;
    int appliedGenT = 0;
    float appliedLodBias = 0.0f;
    int want2D = 0;
    int wantCube = 0;
    int wantArray = 0;
    const float* pointer = nullptr;  // 2 floats per vertex for 2D, 3 for a cube map
    const GlTexture* texture = nullptr;  // null binds nothing
    float offsetS = 0.0f;            // texture-matrix translation
    float offsetT = 0.0f;
    GLenum genSMode = 0;  // GL_TEXTURE_GEN_MODE for S; 0 leaves the mode alone
    GLenum genTMode = 0;
    int wantGenS = 0;
    int wantGenT = 0;
    // Set by drawing code after changing the combine list while the mode stays a combine mode.
    int combineDirty = 0;
    // GL_TEXTURE_ENV_COLOR, the combiners' constant; GL starts every unit at zero.
    float envColor[4] = {};
    float appliedEnvColor[4] = {};

    // Requests an env mode; GL_COMBINE and GL_COMBINE4_NV start an empty combine list.
    void setEnvMode(GLenum mode);
    // Appends a combine pair; pairs beyond the twentieth are dropped.
    void addCombineParam(GLenum name, int value);
    void setEnvColor(float r, float g, float b, float a);
    void clearTexGen();
};

class RenderState {
public:
    static constexpr int cachedCapCount = 15;
    static constexpr int unitCount = 8;

    // GL_LIGHTING, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FOG, GL_LIGHT0..7,
    // GL_CULL_FACE and GL_BLEND are cached and obey lock; GL_TEXTURE_2D switches the 2D
    // target of the active unit; anything else goes straight to the driver every time.
    void enable(GLenum cap);
    void disable(GLenum cap);
    // Freezes one of the fifteen cached capabilities in its current state; there is no unlock.
    void lock(GLenum cap);

    // Makes every unit match its requested fields. Units that did not change are skipped
    // without selecting them; afterwards activeUnit names the last unit selected, and after
    // a non-zero texture offset the matrix mode stays GL_TEXTURE until resetTextureMatrices.
    void applyTextureUnits();
    // Undoes the texture offsets and returns to the modelview matrix.
    void resetTextureMatrices();

    // Binds a texture on the active unit: glBindTexture on its target and, for a 2D texture
    // when the driver offers GL_EXT_texture_lod_bias, its LOD bias unless the unit remembers
    // that bias already. Which texture the unit requests or remembers is left alone.
    void bindTexture(const GlTexture& texture);

    // Index 0..14 of a cached capability, or -1.
    static int cachedCapIndex(GLenum cap);

    int enabled[cachedCapCount] = {};
    int locked[cachedCapCount] = {};
    int activeUnit = 0;        // last unit selected with glActiveTextureARB
    int clientActiveUnit = 0;  // last unit selected with glClientActiveTextureARB
    int textureMatrixActive = 0;
    TextureUnitState units[unitCount];

private:
    void applyUnit(int u, bool cubeEnableRebinds);
    bool unitChanged(int i) const;
    void selectClientUnit(int u);
    void issueCombineParams(TextureUnitState& unit);
};

// The program's one instance, and the pointer all drawing code goes through. The pointer
// starts at the instance; window creation sets it again before the first GL call.
extern RenderState globalRenderState;
extern RenderState* renderState;
