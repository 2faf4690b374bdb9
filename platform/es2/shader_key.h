#pragma once
// The state a generated shader depends on, as a small value: two draws with equal keys share
// one program, compiled once. Everything else (matrices, colours, light positions, fog
// distances, the alpha reference) reaches the program as uniforms.

#include "platform/es2/fixed_function_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace es2 {

// Every field is a 32-bit word, so the key has no padding and compares and hashes as bytes.
struct UnitKey {
    std::uint32_t target = 0;  // 0, GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    std::uint32_t hasAlpha = 0;  // the texture's base format keeps an alpha channel
    std::uint32_t sphereS = 0, sphereT = 0;
    std::uint32_t textureMatrix = 0;  // the unit's texture matrix is not the identity
    std::uint32_t lodBias = 0;
    std::uint32_t clampS = 0, clampT = 0;  // GL_CLAMP on a 2D texture
    std::uint32_t envMode = 0;
    // GL_COMBINE and GL_COMBINE4_NV only: functions, sources, operands and whether a scale is set.
    std::uint32_t rgbFunction = 0, alphaFunction = 0;
    std::uint32_t rgbSource[4] = {}, alphaSource[4] = {}, rgbOperand[4] = {}, alphaOperand[4] = {};
    std::uint32_t scaled = 0;
};

struct ShaderKey {
    std::uint32_t lighting = 0;
    std::uint32_t localViewer = 0;
    std::uint32_t normalize = 0;
    std::uint32_t lights[lightCount] = {};  // 0 off, 1 directional, 2 positional, 3 positional spot
    std::uint32_t fogMode = 0;              // 0 when fog is off
    std::uint32_t alphaFunction = 0;        // 0 when the alpha test is off
    std::uint32_t combinerSetUp = 0;        // 0 when the register combiners are off, else 1 + its index
    UnitKey units[textureUnits];

    bool needsEyePosition() const;
    bool needsNormal() const;
    bool operator==(const ShaderKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

struct ShaderKeyHash {
    std::size_t operator()(const ShaderKey& key) const;
};

// The attribute locations every program binds.
enum Attribute : GLuint { positionAttribute, normalAttribute, colorAttribute, texCoordAttribute0 };

// The GLSL ES 1.00 sources for `key`. `combinerGlsl`, for a key with combiners, is the body the
// combiner back end wrote (see combiner_glsl.h); it replaces the texture environments and fog.
void writeVertexShader(const ShaderKey& key, std::string& out);
void writeFragmentShader(const ShaderKey& key, const std::string& combinerGlsl, std::string& out);

}  // namespace es2
