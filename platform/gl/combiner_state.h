#pragma once
// The register-combiner set-up as the emulation records it, and the fixed-function state its
// fragment program depends on besides. Both compare by value: equal set-ups get one program.

#include <SDL2/SDL_opengl.h>

constexpr int maxGeneralCombiners = 8;
constexpr int emulatedTextureUnits = 4;
// Inputs TEXTURE0..31 are recorded; only the first four have a register in the program.
constexpr int recordedTextureUnits = 32;

struct CombinerInput {
    GLenum input;
    GLenum mapping;
    GLenum usage;
    bool operator==(const CombinerInput&) const = default;
};

struct CombinerPortion {
    CombinerInput variables[4];
    GLenum abOutput = GL_DISCARD_NV;
    GLenum cdOutput = GL_DISCARD_NV;
    GLenum sumOutput = GL_SPARE0_NV;
    GLenum scale = GL_NONE;
    GLenum bias = GL_NONE;
    GLboolean abDotProduct = GL_FALSE;
    GLboolean cdDotProduct = GL_FALSE;
    GLboolean muxSum = GL_FALSE;
    bool operator==(const CombinerPortion&) const = default;
};

struct CombinerStage {
    CombinerPortion rgb, alpha;
    bool operator==(const CombinerStage&) const = default;
};

// Everything but the two constant colours, which reach the program as parameters.
struct CombinerState {
    int generalCombiners = 1;
    GLboolean colorSumClamp = GL_TRUE;
    CombinerStage stages[maxGeneralCombiners];
    CombinerInput finalInputs[7];
    bool operator==(const CombinerState&) const = default;
};

struct FixedFunctionState {
    GLenum targets[emulatedTextureUnits] = {};  // 0 when the unit has no target enabled
    GLenum fogMode = 0;                          // 0 when fog is off
    bool operator==(const FixedFunctionState&) const = default;
};

inline bool isTextureRegister(GLenum r) {
    return r >= GL_TEXTURE0_ARB && r < GL_TEXTURE0_ARB + recordedTextureUnits;
}
