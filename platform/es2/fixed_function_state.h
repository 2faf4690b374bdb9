#pragma once
// The fixed-function state the shader renderer keeps on the driver's behalf: what a GL 1.x
// driver would hold for the calls the show makes (matrices, lights, material, fog, alpha test,
// texture units with their environments and coordinate generation, current vertex values and
// client arrays). The real ES driver keeps the rest: blending, depth, stencil, culling,
// scissor, viewport, textures and their bindings.

#include <SDL2/SDL_opengl.h>

#include <array>
#include <cstdint>
#include <vector>

namespace es2 {

using Matrix = std::array<float, 16>;  // column-major, as GL keeps it

constexpr Matrix identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
Matrix multiply(const Matrix& a, const Matrix& b);  // a × b
// The inverse transpose of the upper 3×3 of `m`, the matrix that carries normals to eye space.
std::array<float, 9> normalMatrix(const Matrix& m);
void transformPoint(const Matrix& m, const float in[4], float out[4]);

constexpr int textureUnits = 4;  // units the layer offers: the combiners read four
constexpr int lightCount = 8;

class MatrixStack {
public:
    explicit MatrixStack(std::size_t depth) : depth_(depth) { stack_.reserve(depth); stack_.push_back(identityMatrix()); }
    Matrix& top() { return stack_.back(); }
    const Matrix& top() const { return stack_.back(); }
    bool push() {
        if (stack_.size() >= depth_) return false;
        stack_.push_back(stack_.back());
        return true;
    }
    bool pop() {
        if (stack_.size() <= 1) return false;
        stack_.pop_back();
        return true;
    }

private:
    std::size_t depth_;
    std::vector<Matrix> stack_;
};

struct Light {
    bool enabled = false;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};  // light 0 starts white
    float position[4] = {0, 0, 1, 0};  // in eye space, as glLightfv left it
    float spotDirection[3] = {0, 0, -1};
    float spotExponent = 0;
    float spotCutoff = 180;
    float attenuation[3] = {1, 0, 0};  // constant, linear, quadratic
};

struct Material {
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    float emission[4] = {0, 0, 0, 1};
};

// GL_TEXTURE_ENV_MODE GL_COMBINE / GL_COMBINE4_NV state of one unit, kept across mode changes as
// the driver would keep it.
struct CombineState {
    GLenum rgbFunction = GL_MODULATE;
    GLenum alphaFunction = GL_MODULATE;
    GLenum rgbSource[4] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT, GL_ZERO};
    GLenum alphaSource[4] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT, GL_ZERO};
    GLenum rgbOperand[4] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR};
    GLenum alphaOperand[4] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    float rgbScale = 1;
    float alphaScale = 1;
};

struct TextureUnit {
    bool enabled2D = false;
    bool enabledCube = false;
    bool genS = false;
    bool genT = false;
    GLenum genModeS = GL_EYE_LINEAR;
    GLenum genModeT = GL_EYE_LINEAR;
    GLenum envMode = GL_MODULATE;
    CombineState combine;
    float envColor[4] = {0, 0, 0, 0};
    float lodBias = 0;
    GLuint bound2D = 0;
    GLuint boundCube = 0;
    float currentCoord[4] = {0, 0, 0, 1};
};

// A client array as glXxxPointer described it.
struct ClientArray {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

struct FixedFunctionState {
    GLenum matrixMode = GL_MODELVIEW;
    MatrixStack modelview{32};
    MatrixStack projection{4};
    std::vector<MatrixStack> texture = std::vector<MatrixStack>(textureUnits, MatrixStack(4));
    int activeUnit = 0;
    int clientActiveUnit = 0;

    bool lighting = false;
    bool localViewer = false;
    bool normalize = false;
    float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    Light lights[lightCount];
    Material material;

    bool fog = false;
    GLenum fogMode = GL_EXP;
    float fogDensity = 1, fogStart = 0, fogEnd = 1;
    float fogColor[4] = {0, 0, 0, 0};

    bool alphaTest = false;
    GLenum alphaFunction = GL_ALWAYS;
    float alphaReference = 0;

    bool registerCombiners = false;

    TextureUnit units[textureUnits];

    float currentColor[4] = {1, 1, 1, 1};
    float currentNormal[3] = {0, 0, 1};
    ClientArray vertexArray, normalArray, colorArray;
    ClientArray texCoordArrays[textureUnits];

    GLint packAlignment = 4;
    GLint unpackAlignment = 4;

    Matrix& currentMatrix() {
        if (matrixMode == GL_PROJECTION) return projection.top();
        if (matrixMode == GL_TEXTURE) return texture[activeUnit].top();
        return modelview.top();
    }
    MatrixStack& currentStack() {
        if (matrixMode == GL_PROJECTION) return projection;
        if (matrixMode == GL_TEXTURE) return texture[activeUnit];
        return modelview;
    }
};

}  // namespace es2
