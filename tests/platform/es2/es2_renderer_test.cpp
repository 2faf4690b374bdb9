// The shader renderer against the driver's own fixed function: each scene draws through
// glDispatch only, as the program does, once on a compatibility context with the driver's
// table and once on an ES context with the shader renderer, and the two pictures must agree
// pixel by pixel within a few levels.

#include "grid/bump_combiners.h"
#include "platform/es2/es2_renderer.h"
#include "platform/es2/fixed_function_state.h"
#include "platform/gl/combiner_emulation.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl_window.h"
#include "texture/normalizer_cube_map.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int side = 64;

// Lighting and fog are per vertex on both sides and every texture lookup is the same
// driver's sampler, so what remains is float rounding in two compilations of the same
// arithmetic. On Mesa's llvmpipe that is at most 1 level in most scenes, 2 in a few, and 3 in
// the specular bump pass, whose eighth power of N·H multiplies the rounding: the limit.
constexpr int channelLimit = 3;

constexpr float background[4] = {0.25f, 0.35f, 0.45f, 1.0f};

using Picture = std::vector<std::uint8_t>;  // side × side RGBA, bottom row first, as GL reads

// ---- Geometry: plain arrays, handed to the client-array entries -------------------------------

struct Mesh {
    std::vector<float> position;  // xyz
    std::vector<float> normal;    // xyz
    std::vector<float> texCoord;  // st
    std::vector<float> color;     // rgba
    std::vector<float> lightVector;  // xyz towards a light above the surface, unnormalised
    std::vector<GLushort> indices;   // triangles
};

void addVertex(Mesh& m, float x, float y, float z, float nx, float ny, float nz, float s, float t) {
    m.position.insert(m.position.end(), {x, y, z});
    m.normal.insert(m.normal.end(), {nx, ny, nz});
    m.texCoord.insert(m.texCoord.end(), {s, t});
    // Affine in the position and within [0, 1], so no clamp bends it and either diagonal of a quad
    // interpolates it alike (GL leaves the diagonal to the driver).
    m.color.insert(m.color.end(), {0.5f + 0.5f * x, 0.5f + 0.5f * y, 0.6f - 0.2f * (x + y), 0.35f + 0.3f * (s + t)});
    m.lightVector.insert(m.lightVector.end(), {0.4f - x, 0.3f - y, 0.8f - z});
}

// A unit sphere of `stacks` × `slices` quads, each as two triangles, normals outwards.
Mesh sphere(int stacks = 16, int slices = 20) {
    Mesh m;
    for (int i = 0; i <= stacks; ++i) {
        const float phi = 3.14159265f * static_cast<float>(i) / static_cast<float>(stacks);
        for (int j = 0; j <= slices; ++j) {
            const float theta = 2.0f * 3.14159265f * static_cast<float>(j) / static_cast<float>(slices);
            const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
            addVertex(m, x, y, z, x, y, z, static_cast<float>(j) / static_cast<float>(slices),
                      static_cast<float>(i) / static_cast<float>(stacks));
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const auto at = [&](int a, int b) { return static_cast<GLushort>(a * (slices + 1) + b); };
            m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1),
                                               at(i + 1, j + 1)});
        }
    return m;
}

// A square of n × n quads over [-1, 1]² at z = 0, facing +z, its normals bent like a low
// dome so that lighting varies across it.
Mesh grid(int n = 12) {
    Mesh m;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const float x = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
            const float y = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
            const float length = std::sqrt(0.25f * x * x + 0.25f * y * y + 1.0f);
            addVertex(m, x, y, 0.0f, 0.5f * x / length, 0.5f * y / length, 1.0f / length, 0.5f + 0.5f * x,
                      0.5f + 0.5f * y);
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const auto at = [&](int a, int b) { return static_cast<GLushort>(a * (n + 1) + b); };
            m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                               at(i + 1, j)});
        }
    return m;
}

void pointTexCoords(int unit, int size, const float* values) {
    glDispatch.clientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glDispatch.enableClientState(GL_TEXTURE_COORD_ARRAY);
    glDispatch.texCoordPointer(size, GL_FLOAT, 0, values);
    glDispatch.clientActiveTexture(GL_TEXTURE0);
}

// Points the arrays at `m`; texture coordinates go to the units listed.
void pointArrays(const Mesh& m, bool colors, std::initializer_list<int> texUnits = {}) {
    glDispatch.enableClientState(GL_VERTEX_ARRAY);
    glDispatch.vertexPointer(3, GL_FLOAT, 0, m.position.data());
    glDispatch.enableClientState(GL_NORMAL_ARRAY);
    glDispatch.normalPointer(GL_FLOAT, 0, m.normal.data());
    if (colors) {
        glDispatch.enableClientState(GL_COLOR_ARRAY);
        glDispatch.colorPointer(4, GL_FLOAT, 0, m.color.data());
    } else {
        glDispatch.disableClientState(GL_COLOR_ARRAY);
    }
    for (int unit : texUnits) pointTexCoords(unit, 2, m.texCoord.data());
}

void drawTriangles(const Mesh& m) {
    glDispatch.drawElements(GL_TRIANGLES, static_cast<GLsizei>(m.indices.size()), GL_UNSIGNED_SHORT, m.indices.data());
}

// ---- Scene set-up ----------------------------------------------------------------------------

// A perspective camera three units in front of the origin; the modelview is left as the
// camera, so light positions given now are in eye space.
void camera() {
    glDispatch.matrixMode(GL_PROJECTION);
    glDispatch.loadIdentity();
    glDispatch.frustum(-0.1, 0.1, -0.1, 0.1, 0.2, 20.0);
    glDispatch.matrixMode(GL_MODELVIEW);
    glDispatch.loadIdentity();
    glDispatch.translatef(0.0f, 0.0f, -3.0f);
    glDispatch.enable(GL_DEPTH_TEST);
    glDispatch.depthFunc(GL_LEQUAL);
    glDispatch.enable(GL_CULL_FACE);
}

// The same with identity matrices: positions are clip coordinates, [-1, 1] fills the frame.
void flatCamera() {
    glDispatch.matrixMode(GL_PROJECTION);
    glDispatch.loadIdentity();
    glDispatch.matrixMode(GL_MODELVIEW);
    glDispatch.loadIdentity();
}

void blendOver() {
    glDispatch.enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A smooth 16 × 16 picture: red across, green up, blue a soft checker, alpha a diagonal ramp.
std::vector<std::uint8_t> pattern(int channels, int edge = 16) {
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            const int values[4] = {x * 255 / (edge - 1), y * 255 / (edge - 1), ((x / 4 + y / 4) % 2) ? 230 : 40,
                                   (x + y) * 255 / (2 * edge - 2)};
            for (int c = 0; c < channels; ++c) texels.push_back(static_cast<std::uint8_t>(values[c]));
        }
    return texels;
}

// A 2D texture bound to the active unit, with linear filters and repeating edges, as the
// show's pictures are made (texture/texture.cpp): internal format 3 or 4.
GLuint texture2D(int channels, const std::vector<std::uint8_t>& texels, int edge = 16) {
    GLuint name = 0;
    glDispatch.genTextures(1, &name);
    glDispatch.bindTexture(GL_TEXTURE_2D, name);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDispatch.texImage2D(GL_TEXTURE_2D, 0, channels, edge, edge, 0, channels == 3 ? GL_RGB : GL_RGBA,
                          GL_UNSIGNED_BYTE, texels.data());
    return name;
}

GLuint patternTexture(int channels) { return texture2D(channels, pattern(channels), 16); }

// A bumpy normal map as texture/texture_builder.cpp makes one: the normal in RGB
// (n × 127 + 128), a gloss in alpha, sent as BGRA into GL_RGBA8 with every mipmap level.
void normalMapTexture() {
    GLuint name = 0;
    glDispatch.genTextures(1, &name);
    glDispatch.bindTexture(GL_TEXTURE_2D, name);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int edge = 16, level = 0; edge >= 1; edge /= 2, ++level) {
        std::vector<std::uint8_t> bgra;
        const float step = 16.0f / static_cast<float>(edge);
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x) {
                const float nx = 0.6f * std::sin(static_cast<float>(x) * step * 0.8f);
                const float ny = 0.6f * std::cos(static_cast<float>(y) * step * 0.6f);
                const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                const float n[3] = {nx / length, ny / length, 1.0f / length};
                for (int c : {2, 1, 0}) bgra.push_back(static_cast<std::uint8_t>(n[c] * 127.0f + 128.0f));
                bgra.push_back(static_cast<std::uint8_t>(140 + (x * 7 + y * 5) % 115));
            }
        glDispatch.texImage2D(GL_TEXTURE_2D, level, GL_RGBA8, edge, edge, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    }
}

// The show's normaliser cube map, on the active unit.
void normalizerTexture() {
    GLuint name = 0;
    glDispatch.genTextures(1, &name);
    glDispatch.bindTexture(GL_TEXTURE_CUBE_MAP, name);
    buildNormalizerFaces(16);
}

void activeUnit(int unit) { glDispatch.activeTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)); }

void envMode(GLenum mode) { glDispatch.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mode)); }

// ---- The scenes ------------------------------------------------------------------------------

void litSphere(void (*lights)(), float turn = 0.0f) {
    camera();
    lights();
    glDispatch.enable(GL_LIGHTING);
    glDispatch.rotatef(turn, 1.0f, 1.0f, 0.0f);
    const Mesh m = sphere();
    pointArrays(m, false);
    drawTriangles(m);
}

void directionalLight() {
    litSphere([] {
        const float position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        const float diffuse[4] = {1.0f, 0.8f, 0.6f, 1.0f};
        const float ambient[4] = {0.1f, 0.1f, 0.2f, 1.0f};
        glDispatch.lightfv(GL_LIGHT0, GL_POSITION, position);
        glDispatch.lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glDispatch.lightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glDispatch.enable(GL_LIGHT0);
    });
}

// The same, the sphere turned under the light: its normals turn with the modelview.
void directionalLightOnATurnedModel() {
    litSphere(
        [] {
            const float position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
            glDispatch.lightfv(GL_LIGHT0, GL_POSITION, position);
            glDispatch.enable(GL_LIGHT0);
        },
        60.0f);
}

void positionalLight() {
    litSphere([] {
        // Given under a rotated modelview: the light's eye position is the rotated one.
        glDispatch.pushMatrix();
        glDispatch.rotatef(40.0f, 0.0f, 1.0f, 0.0f);
        const float position[4] = {1.2f, 0.8f, 1.5f, 1.0f};
        const float diffuse[4] = {0.9f, 1.0f, 0.7f, 1.0f};
        const float ambient[4] = {0.2f, 0.1f, 0.1f, 1.0f};
        glDispatch.lightfv(GL_LIGHT1, GL_POSITION, position);
        glDispatch.popMatrix();
        glDispatch.lightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
        glDispatch.lightfv(GL_LIGHT1, GL_AMBIENT, ambient);
        glDispatch.lightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 0.4f);
        glDispatch.lightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.3f);
        glDispatch.lightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.15f);
        glDispatch.enable(GL_LIGHT1);
    });
}

void spotLight() {
    litSphere([] {
        const float position[4] = {0.0f, 1.5f, 2.0f, 1.0f};
        const float direction[3] = {0.0f, -0.5f, -1.0f};
        const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glDispatch.lightfv(GL_LIGHT2, GL_POSITION, position);
        glDispatch.lightfv(GL_LIGHT2, GL_SPOT_DIRECTION, direction);
        glDispatch.lightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
        glDispatch.lightf(GL_LIGHT2, GL_SPOT_CUTOFF, 25.0f);
        glDispatch.lightf(GL_LIGHT2, GL_SPOT_EXPONENT, 6.0f);
        glDispatch.lightf(GL_LIGHT2, GL_LINEAR_ATTENUATION, 0.1f);
        glDispatch.enable(GL_LIGHT2);
    });
}

// Emission, material ambient under the scene's and a light's ambient, diffuse with an alpha
// that blends the sphere over the background.
void materialAndSceneAmbient() {
    litSphere([] {
        const float sceneAmbient[4] = {0.3f, 0.25f, 0.1f, 1.0f};
        const float emission[4] = {0.15f, 0.0f, 0.1f, 1.0f};
        const float ambient[4] = {0.6f, 0.3f, 0.2f, 1.0f};
        const float diffuse[4] = {0.3f, 0.6f, 0.9f, 0.6f};
        const float lightAmbient[4] = {0.2f, 0.2f, 0.3f, 1.0f};
        const float position[4] = {-1.0f, 0.5f, 1.0f, 0.0f};
        glDispatch.lightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glDispatch.materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glDispatch.lightfv(GL_LIGHT0, GL_POSITION, position);
        glDispatch.lightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
        glDispatch.enable(GL_LIGHT0);
        blendOver();
    });
}

// A scaled modelview: without GL_NORMALIZE the longer normals brighten the light as the
// driver's do; with it they are unit length again.
void scaledNormals(bool normalize) {
    camera();
    const float position[4] = {0.5f, 1.0f, 1.0f, 0.0f};
    glDispatch.lightfv(GL_LIGHT0, GL_POSITION, position);
    glDispatch.enable(GL_LIGHT0);
    glDispatch.enable(GL_LIGHTING);
    if (normalize) glDispatch.enable(GL_NORMALIZE);
    glDispatch.scalef(0.6f, 0.6f, 0.6f);
    const Mesh m = sphere();
    pointArrays(m, false);
    drawTriangles(m);
}

// A coloured, textured floor leaning back into the distance, fogged in `mode`.
void fog(GLenum mode) {
    camera();
    glDispatch.rotatef(-70.0f, 1.0f, 0.0f, 0.0f);
    glDispatch.scalef(2.0f, 3.0f, 1.0f);
    glDispatch.disable(GL_CULL_FACE);
    const float color[4] = {0.8f, 0.7f, 0.6f, 1.0f};
    glDispatch.enable(GL_FOG);
    glDispatch.fogi(GL_FOG_MODE, static_cast<GLint>(mode));
    glDispatch.fogfv(GL_FOG_COLOR, color);
    glDispatch.fogf(GL_FOG_START, 1.5f);
    glDispatch.fogf(GL_FOG_END, 5.0f);
    glDispatch.fogf(GL_FOG_DENSITY, 0.35f);
    patternTexture(3);
    glDispatch.enable(GL_TEXTURE_2D);
    const Mesh m = grid();
    pointArrays(m, true, {0});
    drawTriangles(m);
}

void sphereMap() {
    camera();
    patternTexture(3);
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.texGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glDispatch.texGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glDispatch.enable(GL_TEXTURE_GEN_S);
    glDispatch.enable(GL_TEXTURE_GEN_T);
    const Mesh m = sphere();
    pointArrays(m, true);
    drawTriangles(m);
}

// A coloured grid, textured on unit 0 in `mode`, blended over the background so the
// resulting alpha shows too.
void environment(GLenum mode, int channels) {
    flatCamera();
    blendOver();
    patternTexture(channels);
    glDispatch.enable(GL_TEXTURE_2D);
    envMode(mode);
    const float constant[4] = {0.9f, 0.2f, 0.6f, 0.5f};
    glDispatch.texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    glDispatch.scalef(0.9f, 0.9f, 1.0f);
    const Mesh m = grid();
    pointArrays(m, true, {0});
    drawTriangles(m);
}

// An RGB texture made from RGBA data, as texture/texture_builder.cpp makes pictures that keep
// no alpha: the data's alpha must not reach the fragment.
void rgbFromRgbaData() {
    flatCamera();
    blendOver();
    texture2D(4, pattern(4));
    glDispatch.texImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern(4).data());
    glDispatch.enable(GL_TEXTURE_2D);
    const Mesh m = grid();
    pointArrays(m, true, {0});
    drawTriangles(m);
}

// A mipmapped picture far off, sampled one level finer by the unit's LOD bias, as the show
// sharpens its non-square pictures (platform/gl/render_state.cpp).
void lodBias() {
    camera();
    glDispatch.rotatef(-75.0f, 1.0f, 0.0f, 0.0f);
    glDispatch.scalef(3.0f, 8.0f, 1.0f);
    glDispatch.disable(GL_CULL_FACE);
    GLuint name = 0;
    glDispatch.genTextures(1, &name);
    glDispatch.bindTexture(GL_TEXTURE_2D, name);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int edge = 32, level = 0; edge >= 1; edge /= 2, ++level) {
        // Each level its own colour, so the level chosen shows.
        std::vector<std::uint8_t> texels = pattern(4, std::max(edge, 2));
        texels.resize(static_cast<std::size_t>(edge) * edge * 4);
        for (std::size_t i = 0; i < texels.size(); i += 4) texels[i + 2] = static_cast<std::uint8_t>(40 * level);
        glDispatch.texImage2D(GL_TEXTURE_2D, level, GL_RGBA, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.texEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -1.0f);
    const Mesh m = grid();
    std::vector<float> tiled = m.texCoord;
    for (float& c : tiled) c *= 4.0f;
    pointArrays(m, false);
    pointTexCoords(0, 2, tiled.data());
    drawTriangles(m);
}

// texture/screen_quad.cpp's weighted mean of two layers: unit 0 replaces with its texture,
// unit 1 interpolates towards its own by the constant colour; alpha is the vertex colour's.
void combineInterpolate() {
    flatCamera();
    blendOver();
    const Mesh m = grid();
    std::vector<float> shifted = m.texCoord;
    for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] = shifted[i] * 1.5f + 0.3f;
    for (int u = 0; u < 2; ++u) {
        activeUnit(u);
        patternTexture(u == 0 ? 3 : 4);
        glDispatch.enable(GL_TEXTURE_2D);
        envMode(GL_COMBINE);
        if (u == 0) {
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        } else {
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
            const float weight[4] = {0.35f, 0.35f, 0.35f, 0.35f};
            glDispatch.texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, weight);
        }
        glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glDispatch.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, u == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS);
        glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    }
    activeUnit(0);
    pointArrays(m, true, {0});
    pointTexCoords(1, 2, shifted.data());
    drawTriangles(m);
}

// grid/grid_surface_drawing.cpp's dot3 pass: unit 0 hands on the normal map, unit 1 dots it
// with the light vector the normaliser cube map turns to unit length.
void combineDot3() {
    flatCamera();
    const Mesh m = grid();
    activeUnit(0);
    normalMapTexture();
    glDispatch.enable(GL_TEXTURE_2D);
    envMode(GL_REPLACE);
    activeUnit(1);
    normalizerTexture();
    glDispatch.enable(GL_TEXTURE_CUBE_MAP);
    envMode(GL_COMBINE);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glDispatch.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA_EXT);
    activeUnit(0);
    pointArrays(m, true, {0});
    pointTexCoords(1, 3, m.lightVector.data());
    drawTriangles(m);
}

// lwo/surface_drawing.cpp's reflection mix: a lit, textured sphere, and on unit 1 a sphere-
// mapped image mixed in by GL_COMBINE4_NV with the constant (diffuse × r, r).
void combine4Reflection() {
    camera();
    const float position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glDispatch.lightfv(GL_LIGHT0, GL_POSITION, position);
    glDispatch.enable(GL_LIGHT0);
    glDispatch.enable(GL_LIGHTING);
    blendOver();
    activeUnit(0);
    patternTexture(3);
    glDispatch.enable(GL_TEXTURE_2D);
    envMode(GL_MODULATE);
    activeUnit(1);
    const std::vector<std::uint8_t> image = [] {
        std::vector<std::uint8_t> t = pattern(3);
        std::reverse(t.begin(), t.end());
        return t;
    }();
    texture2D(3, image);
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.texGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glDispatch.texGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glDispatch.enable(GL_TEXTURE_GEN_S);
    glDispatch.enable(GL_TEXTURE_GEN_T);
    const float r = 0.4f;
    const float constant[4] = {0.9f * r, 0.7f * r, 0.5f * r, r};
    glDispatch.texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    envMode(GL_COMBINE4_NV);
    const GLenum params[][2] = {
        {GL_COMBINE_RGB, GL_ADD},
        {GL_SOURCE0_RGB, GL_PREVIOUS},      {GL_OPERAND0_RGB, GL_SRC_COLOR},
        {GL_SOURCE1_RGB, GL_CONSTANT},      {GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SOURCE2_RGB, GL_TEXTURE},       {GL_OPERAND2_RGB, GL_SRC_COLOR},
        {GL_SOURCE3_RGB_NV, GL_CONSTANT},   {GL_OPERAND3_RGB_NV, GL_SRC_COLOR},
        {GL_COMBINE_ALPHA, GL_ADD},
        {GL_SOURCE0_ALPHA, GL_PREVIOUS},    {GL_OPERAND0_ALPHA, GL_SRC_ALPHA},
        {GL_SOURCE1_ALPHA, GL_CONSTANT},    {GL_OPERAND1_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SOURCE2_ALPHA, GL_CONSTANT},    {GL_OPERAND2_ALPHA, GL_SRC_ALPHA},
        {GL_SOURCE3_ALPHA_NV, GL_CONSTANT}, {GL_OPERAND3_ALPHA_NV, GL_SRC_ALPHA},
    };
    for (const auto& [name, value] : params) glDispatch.texEnvi(GL_TEXTURE_ENV, name, static_cast<GLint>(value));
    activeUnit(0);
    const Mesh m = sphere();
    pointArrays(m, false, {0});
    drawTriangles(m);
}

// A texture scrolled and stretched by its texture matrix.
void textureMatrixOffset() {
    flatCamera();
    patternTexture(3);
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.matrixMode(GL_TEXTURE);
    glDispatch.translatef(0.3f, 0.15f, 0.0f);
    glDispatch.scalef(2.0f, 1.5f, 1.0f);
    glDispatch.matrixMode(GL_MODELVIEW);
    const Mesh m = grid();
    pointArrays(m, true, {0});
    drawTriangles(m);
    glDispatch.matrixMode(GL_TEXTURE);
    glDispatch.loadIdentity();
    glDispatch.matrixMode(GL_MODELVIEW);
}

// A picture with GL_CLAMP edges (the show's clamped surface maps) stretched so the grid's texture
// coordinates run past both edges: the edge texels blend with the black border.
void clampedEdges(int channels) {
    flatCamera();
    patternTexture(channels);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.matrixMode(GL_TEXTURE);
    glDispatch.translatef(-0.25f, -0.25f, 0.0f);
    glDispatch.scalef(1.5f, 1.5f, 1.0f);
    glDispatch.matrixMode(GL_MODELVIEW);
    const Mesh m = grid();
    pointArrays(m, true, {0});
    drawTriangles(m);
    glDispatch.matrixMode(GL_TEXTURE);
    glDispatch.loadIdentity();
    glDispatch.matrixMode(GL_MODELVIEW);
}

// Four flat quads of alpha 0.2, 0.4, 0.6 and 0.8, an RGBA texture modulating them, under the
// alpha test.
void alphaTest(GLenum function) {
    flatCamera();
    patternTexture(4);
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.enable(GL_ALPHA_TEST);
    glDispatch.alphaFunc(function, 0.3f);
    std::vector<float> position, color, texCoord;
    for (int q = 0; q < 4; ++q) {
        const float x0 = -1.0f + 0.5f * static_cast<float>(q), x1 = x0 + 0.5f;
        const float alpha = 0.2f * static_cast<float>(q + 1);
        position.insert(position.end(), {x0, -1, 0, x1, -1, 0, x1, 1, 0, x0, 1, 0});
        texCoord.insert(texCoord.end(), {0, 0, 1, 0, 1, 1, 0, 1});
        for (int v = 0; v < 4; ++v) color.insert(color.end(), {1.0f, 0.8f, 0.6f, alpha});
    }
    glDispatch.enableClientState(GL_VERTEX_ARRAY);
    glDispatch.vertexPointer(3, GL_FLOAT, 0, position.data());
    glDispatch.disableClientState(GL_NORMAL_ARRAY);
    glDispatch.enableClientState(GL_COLOR_ARRAY);
    glDispatch.colorPointer(4, GL_FLOAT, 0, color.data());
    pointTexCoords(0, 2, texCoord.data());
    glDispatch.drawArrays(GL_QUADS, 0, 16);
}

// glBegin/glEnd quads with a colour and texture coordinates per vertex.
void immediateQuads() {
    flatCamera();
    blendOver();
    patternTexture(4);
    glDispatch.enable(GL_TEXTURE_2D);
    glDispatch.disableClientState(GL_VERTEX_ARRAY);
    glDispatch.disableClientState(GL_NORMAL_ARRAY);
    glDispatch.begin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int q = 0; q < 3; ++q) {
        const float x0 = -0.9f + 0.6f * static_cast<float>(q), y0 = -0.8f + 0.3f * static_cast<float>(q);
        for (int v = 0; v < 4; ++v) {
            // Affine over each quad: either diagonal gives the same colours.
            glDispatch.color4f(0.3f * static_cast<float>(q + 1), corners[v][0], corners[v][1],
                               0.4f + 0.2f * corners[v][0] + 0.3f * corners[v][1]);
            const float st[2] = {corners[v][0] * 2.0f, corners[v][1]};
            glDispatch.texCoord2fv(st);
            const float xyz[3] = {x0 + corners[v][0] * 1.1f, y0 + corners[v][1] * 1.0f, 0.0f};
            glDispatch.vertex3fv(xyz);
        }
    }
    glDispatch.end();
}

// The grid's quads straight from the arrays, and through GL_UNSIGNED_INT indices.
std::vector<GLuint> gridQuads(int n) {
    std::vector<GLuint> quads;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const auto at = [&](int a, int b) { return static_cast<GLuint>(a * (n + 1) + b); };
            quads.insert(quads.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
    return quads;
}

void drawArraysQuads() {
    flatCamera();
    patternTexture(3);
    glDispatch.enable(GL_TEXTURE_2D);
    const Mesh m = grid(6);
    // Unrolled into quads of four vertices each.
    Mesh unrolled;
    for (GLuint i : gridQuads(6)) {
        unrolled.position.insert(unrolled.position.end(), &m.position[3 * i], &m.position[3 * i] + 3);
        unrolled.normal.insert(unrolled.normal.end(), &m.normal[3 * i], &m.normal[3 * i] + 3);
        unrolled.texCoord.insert(unrolled.texCoord.end(), &m.texCoord[2 * i], &m.texCoord[2 * i] + 2);
        unrolled.color.insert(unrolled.color.end(), &m.color[4 * i], &m.color[4 * i] + 4);
    }
    pointArrays(unrolled, true, {0});
    glDispatch.drawArrays(GL_QUADS, 0, static_cast<GLsizei>(unrolled.position.size() / 3));
}

void drawElementsUnsignedInt(GLenum mode) {
    flatCamera();
    patternTexture(3);
    glDispatch.enable(GL_TEXTURE_2D);
    const Mesh m = grid(6);
    pointArrays(m, true, {0});
    if (mode == GL_QUADS) {
        const std::vector<GLuint> quads = gridQuads(6);
        glDispatch.drawElements(GL_QUADS, static_cast<GLsizei>(quads.size()), GL_UNSIGNED_INT, quads.data());
    } else {
        const std::vector<GLuint> triangles(m.indices.begin(), m.indices.end());
        glDispatch.drawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.size()), GL_UNSIGNED_INT,
                                triangles.data());
    }
}

// The bump grid's register-combiner passes (grid/bump_combiners.cpp): unit 0 the normal map,
// unit 1 the light vectors through the normaliser, unit 2 the colour map where it is used.
void bumpCombiners(void (*setUp)(), bool withColour, bool fogged) {
    flatCamera();
    glDispatch.rotatef(-20.0f, 1.0f, 0.0f, 0.0f);
    glDispatch.translatef(0.0f, 0.0f, -0.3f);
    const Mesh m = grid();
    activeUnit(0);
    normalMapTexture();
    glDispatch.enable(GL_TEXTURE_2D);
    activeUnit(1);
    normalizerTexture();
    glDispatch.enable(GL_TEXTURE_CUBE_MAP);
    if (withColour) {
        activeUnit(2);
        patternTexture(3);
        glDispatch.enable(GL_TEXTURE_2D);
    }
    activeUnit(0);
    if (fogged) {
        const float color[4] = {0.7f, 0.6f, 0.9f, 1.0f};
        glDispatch.enable(GL_FOG);
        glDispatch.fogi(GL_FOG_MODE, GL_LINEAR);
        glDispatch.fogfv(GL_FOG_COLOR, color);
        glDispatch.fogf(GL_FOG_START, -0.2f);
        glDispatch.fogf(GL_FOG_END, 0.8f);
    }
    setUp();
    glDispatch.enable(GL_REGISTER_COMBINERS_NV);
    pointArrays(m, true, {0});
    pointTexCoords(1, 3, m.lightVector.data());
    if (withColour) pointTexCoords(2, 2, m.texCoord.data());
    drawTriangles(m);
    glDispatch.disable(GL_REGISTER_COMBINERS_NV);
}

const float bumpLight[4] = {1.0f, 0.85f, 0.6f, 1.0f};

// Stencil: the sphere marks its pixels without drawing, then two flat quads fill inside and
// outside the mark.
void stencilMask() {
    camera();
    glDispatch.enable(GL_STENCIL_TEST);
    glDispatch.stencilFunc(GL_ALWAYS, 1, 0xFF);
    glDispatch.stencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glDispatch.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const Mesh m = sphere();
    pointArrays(m, false);
    glDispatch.scalef(1.1f, 0.7f, 1.0f);
    drawTriangles(m);
    glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDispatch.disable(GL_DEPTH_TEST);
    glDispatch.stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    flatCamera();
    const Mesh square = grid(2);
    pointArrays(square, true);
    glDispatch.stencilFunc(GL_EQUAL, 1, 0xFF);
    drawTriangles(square);
    glDispatch.stencilFunc(GL_NOTEQUAL, 1, 0xFF);
    glDispatch.color4f(0.9f, 0.3f, 0.1f, 1.0f);
    glDispatch.disableClientState(GL_COLOR_ARRAY);
    drawTriangles(square);
    glDispatch.disable(GL_STENCIL_TEST);
}

// The screen copy (effects/screen_copy.cpp): an RGBA texture made from zeros, the frame's
// corner copied into it, then drawn stretched over a cleared frame.
void copyFromFrame() {
    directionalLight();
    glDispatch.disable(GL_LIGHTING);
    glDispatch.disable(GL_DEPTH_TEST);
    glDispatch.disable(GL_CULL_FACE);
    constexpr int edge = 32;
    const std::vector<std::uint8_t> zeros(edge * edge * 4, 0);
    const GLuint copy = texture2D(4, zeros, edge);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glDispatch.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDispatch.bindTexture(GL_TEXTURE_2D, copy);
    glDispatch.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, edge, edge);
    glDispatch.clearColor(0.1f, 0.6f, 0.2f, 1.0f);
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDispatch.enable(GL_TEXTURE_2D);
    envMode(GL_REPLACE);
    flatCamera();
    glDispatch.scalef(0.8f, 0.8f, 1.0f);
    const Mesh m = grid(2);
    pointArrays(m, false, {0});
    drawTriangles(m);
}

struct Scene {
    const char* name;
    void (*draw)();
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

std::string sceneName(const ::testing::TestParamInfo<Scene>& info) { return info.param.name; }

// ---- Drawing a scene both ways ---------------------------------------------------------------

void* procAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

GlWindowRequest showRequest(bool openGlEs) {
    GlWindowRequest request;
    request.title = "es2 test";
    request.x = 0;
    request.y = 0;
    request.width = side;
    request.height = side;
    request.flags = SDL_WINDOW_HIDDEN;
    request.channelBits = 8;  // as the show asks
    request.openGlEs = openGlEs;
    return request;
}

// Draws `scene` on a fresh context of the kind asked for, through that kind's table, and
// reads the frame back through the table.
Picture draw(bool shaderRenderer, void (*scene)()) {
    Picture picture(static_cast<std::size_t>(side) * side * 4, 0);
    GlWindow window(showRequest(shaderRenderer));
    if (!window.ok()) {
        ADD_FAILURE() << "no " << (shaderRenderer ? "ES" : "compatibility") << " context: " << SDL_GetError();
        return picture;
    }
    if (shaderRenderer) {
        std::string why;
        if (!installEs2Renderer(procAddress, why)) {
            ADD_FAILURE() << "the shader renderer does not install: " << why;
            return picture;
        }
    } else {
        loadGlExtensions();
        // An ES 3 driver, the one under the shader renderer here, filters cube maps across
        // their seams; the compatibility driver then does the same, or every light vector
        // near a face's edge would differ by the driver's filtering alone.
        glDispatch.enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    }
    glDispatch.viewport(0, 0, side, side);
    glDispatch.clearColor(background[0], background[1], background[2], background[3]);
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    scene();
    glDispatch.pixelStorei(GL_PACK_ALIGNMENT, 4);
    glDispatch.readPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    EXPECT_EQ(glDispatch.getError(), static_cast<GLenum>(GL_NO_ERROR))
        << "a GL error on the " << (shaderRenderer ? "shader renderer" : "driver");
    if (shaderRenderer) releaseEs2Renderer();
    else releaseCombinerEmulation();
    return picture;
}

struct Difference {
    int largest = 0;
    int x = 0, y = 0, channel = 0;
    int pixelsOver = 0;
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool over = false;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * side + x) * 4 + c;
                const int delta = std::abs(int(a[i]) - int(b[i]));
                over = over || delta > channelLimit;
                if (delta > d.largest) d = {delta, x, side - 1 - y, c, d.pixelsOver};
            }
            d.pixelsOver += over;
        }
    return d;
}

// Pixels that are not the background: a scene that drew nothing compares equal to anything.
int drawnPixels(const Picture& p) {
    int drawn = 0;
    for (std::size_t i = 0; i < p.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 3; ++c)
            differs = differs || std::abs(int(p[i + c]) - int(std::lround(background[c] * 255.0f))) > 2;
        drawn += differs;
    }
    return drawn;
}

std::string describe(const Picture& driver, const Picture& shader, const Difference& d) {
    std::ostringstream out;
    const std::size_t i = (static_cast<std::size_t>(side - 1 - d.y) * side + d.x) * 4;
    out << "largest difference " << d.largest << " in channel " << "RGB"[d.channel] << " at (" << d.x << ", " << d.y
        << ") from the top left; " << d.pixelsOver << " pixels over the limit of " << channelLimit
        << "; driver RGB " << int(driver[i]) << " " << int(driver[i + 1]) << " " << int(driver[i + 2])
        << ", shader renderer RGB " << int(shader[i]) << " " << int(shader[i + 1]) << " " << int(shader[i + 2]);
    return out.str();
}

class Es2RendererMatchesDriver : public ::testing::TestWithParam<Scene> {};

TEST_P(Es2RendererMatchesDriver, WithinAFewLevels) {
    const Picture driver = draw(false, GetParam().draw);
    ASSERT_GT(drawnPixels(driver), side * side / 20) << "the scene drew next to nothing on the driver";
    const Picture shader = draw(true, GetParam().draw);
    const Difference d = compare(driver, shader);
    EXPECT_LE(d.largest, channelLimit) << describe(driver, shader, d);
}

INSTANTIATE_TEST_SUITE_P(Lighting, Es2RendererMatchesDriver,
                         ::testing::Values(Scene{"DirectionalLight", directionalLight},
                                           Scene{"DirectionalLightOnATurnedModel", directionalLightOnATurnedModel},
                                           Scene{"PositionalLightWithAttenuation", positionalLight},
                                           Scene{"SpotLight", spotLight},
                                           Scene{"EmissionAmbientDiffuseAndSceneAmbient", materialAndSceneAmbient},
                                           Scene{"ScaledNormalsUnnormalised", [] { scaledNormals(false); }},
                                           Scene{"ScaledNormalsNormalised", [] { scaledNormals(true); }}),
                         sceneName);

INSTANTIATE_TEST_SUITE_P(Fog, Es2RendererMatchesDriver,
                         ::testing::Values(Scene{"Linear", [] { fog(GL_LINEAR); }}, Scene{"Exp", [] { fog(GL_EXP); }},
                                           Scene{"Exp2", [] { fog(GL_EXP2); }}),
                         sceneName);

INSTANTIATE_TEST_SUITE_P(
    TextureEnvironment, Es2RendererMatchesDriver,
    ::testing::Values(Scene{"ModulateRgb", [] { environment(GL_MODULATE, 3); }},
                      Scene{"ModulateRgba", [] { environment(GL_MODULATE, 4); }},
                      Scene{"ReplaceRgb", [] { environment(GL_REPLACE, 3); }},
                      Scene{"ReplaceRgba", [] { environment(GL_REPLACE, 4); }},
                      Scene{"DecalRgb", [] { environment(GL_DECAL, 3); }},
                      Scene{"DecalRgba", [] { environment(GL_DECAL, 4); }},
                      Scene{"BlendRgb", [] { environment(GL_BLEND, 3); }},
                      Scene{"BlendRgba", [] { environment(GL_BLEND, 4); }},
                      Scene{"AddRgb", [] { environment(GL_ADD, 3); }},
                      Scene{"AddRgba", [] { environment(GL_ADD, 4); }},
                      Scene{"ModulateRgbMadeFromRgbaData", rgbFromRgbaData},
                      Scene{"CombineInterpolateOfTheScreenQuad", combineInterpolate},
                      Scene{"CombineDot3WithTheNormaliserCubeMap", combineDot3},
                      Scene{"Combine4ReflectionMix", combine4Reflection}),
    sceneName);

INSTANTIATE_TEST_SUITE_P(TextureCoordinates, Es2RendererMatchesDriver,
                         ::testing::Values(Scene{"SphereMap", sphereMap},
                                           Scene{"TextureMatrixOffset", textureMatrixOffset},
                                           Scene{"ClampedEdgesRgb", [] { clampedEdges(3); }},
                                           Scene{"ClampedEdgesRgba", [] { clampedEdges(4); }},
                                           Scene{"LodBiasOnAMipmappedTexture", lodBias}),
                         sceneName);

INSTANTIATE_TEST_SUITE_P(
    Fragments, Es2RendererMatchesDriver,
    ::testing::Values(Scene{"AlphaTestGreater", [] { alphaTest(GL_GREATER); }},
                      Scene{"AlphaTestLessOrEqual", [] { alphaTest(GL_LEQUAL); }},
                      Scene{"Stencil", stencilMask}, Scene{"CopyTexSubImageFromTheFrame", copyFromFrame}),
    sceneName);

INSTANTIATE_TEST_SUITE_P(Drawing, Es2RendererMatchesDriver,
                         ::testing::Values(Scene{"ImmediateQuads", immediateQuads},
                                           Scene{"DrawArraysQuads", drawArraysQuads},
                                           Scene{"DrawElementsUnsignedIntTriangles",
                                                 [] { drawElementsUnsignedInt(GL_TRIANGLES); }},
                                           Scene{"DrawElementsUnsignedIntQuads",
                                                 [] { drawElementsUnsignedInt(GL_QUADS); }}),
                         sceneName);

INSTANTIATE_TEST_SUITE_P(
    RegisterCombiners, Es2RendererMatchesDriver,
    ::testing::Values(
        Scene{"DiffuseBump", [] { bumpCombiners([] { setUpDiffuseBumpCombiners(bumpLight); }, false, false); }},
        Scene{"DiffuseBumpWithColourMap",
              [] { bumpCombiners([] { setUpDiffuseBumpColourCombiners(bumpLight, false); }, true, false); }},
        Scene{"DiffuseBumpWithColourMapFogged",
              [] { bumpCombiners([] { setUpDiffuseBumpColourCombiners(bumpLight, true); }, true, true); }},
        Scene{"SpecularBump", [] { bumpCombiners(setUpSpecularBumpCombiners, false, false); }}),
    sceneName);

// ---- The normal matrix -----------------------------------------------------------------------

// Normals go to eye space by the inverse transpose of the modelview's upper 3 × 3, N: then
// Nᵀ·M is the identity. A rotation is its own inverse transpose; the wrong one turns normals
// backwards, and every lit or sphere-mapped model under a turned modelview shows it.
TEST(Es2Renderer, NormalMatrixIsTheInverseTransposeOfTheModelview) {
    const es2::Matrix turned = {0.36f, 0.48f, -0.8f, 0, -0.8f, 0.6f, 0, 0, 0.48f, 0.64f, 0.6f, 0, 1, 2, 3, 1};
    const es2::Matrix stretched = {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 4, 0, 0, 0, -3, 1};
    const es2::Matrix sheared = {1, 0, 0, 0, 0.7f, 1, 0, 0, 0, -0.4f, 1, 0, 0, 0, 0, 1};
    const struct {
        const char* name;
        es2::Matrix m;
    } cases[] = {{"turned", turned},
                 {"stretched", stretched},
                 {"sheared", sheared},
                 {"turned and stretched", es2::multiply(turned, stretched)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<float, 9> n = es2::normalMatrix(c.m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float product = 0;
                for (int k = 0; k < 3; ++k) product += n[i * 3 + k] * c.m[j * 4 + k];
                EXPECT_NEAR(product, i == j ? 1.0f : 0.0f, 1e-5f) << "(Nᵀ·M) row " << i << ", column " << j;
            }
    }
}

// ---- Reading back --------------------------------------------------------------------------

// What the show's screenshots and captures read: GL_RGB rows padded to the pack alignment, the
// padding left as it was. A 13 × 7 region, whose 39-byte rows every alignment but 1 pads.
int packAlignment = 1;
std::vector<std::uint8_t> rgbRows;

void readRgbRegion() {
    constexpr int width = 13, height = 7;
    const std::size_t stride = (width * 3 + packAlignment - 1) / packAlignment * packAlignment;
    rgbRows.assign(stride * height, 0xA5);
    glDispatch.pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glDispatch.readPixels(20, 25, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgbRows.data());
}

TEST(Es2Renderer, ReadsRgbRowsAtThePackAlignmentAsTheDriverDoes) {
    for (int alignment : {1, 2, 4, 8}) {
        SCOPED_TRACE("pack alignment " + std::to_string(alignment));
        packAlignment = alignment;
        draw(false, [] {
            directionalLight();
            readRgbRegion();
        });
        const std::vector<std::uint8_t> driver = rgbRows;
        draw(true, [] {
            directionalLight();
            readRgbRegion();
        });
        ASSERT_EQ(rgbRows.size(), driver.size());
        int largest = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < driver.size(); ++i)
            if (std::abs(int(driver[i]) - int(rgbRows[i])) > largest) {
                largest = std::abs(int(driver[i]) - int(rgbRows[i]));
                at = i;
            }
        EXPECT_LE(largest, channelLimit) << "byte " << at << ": driver " << int(driver[at]) << ", shader renderer "
                                         << int(rgbRows[at]);
        EXPECT_LT(std::count(driver.begin(), driver.end(), 0xA5), static_cast<long>(driver.size() / 2))
            << "the driver read next to nothing";
    }
}

// ---- Queries ---------------------------------------------------------------------------------

// The state the show reads back, each answer named; the same set-up on both sides must give
// the same answers.
std::vector<std::string> answers;

void answer(const char* name, std::initializer_list<double> values) {
    std::ostringstream line;
    line << name << ":";
    for (double v : values) line << " " << v;
    answers.push_back(line.str());
}

void askTheShowsQueries() {
    answers.clear();
    glDispatch.viewport(3, 5, 40, 30);
    glDispatch.scissor(1, 2, 20, 10);
    glDispatch.enable(GL_SCISSOR_TEST);
    glDispatch.clearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glDispatch.colorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glDispatch.enable(GL_BLEND);
    glDispatch.enable(GL_FOG);
    glDispatch.fogi(GL_FOG_MODE, GL_EXP2);
    activeUnit(2);
    glDispatch.enable(GL_TEXTURE_CUBE_MAP);
    GLint i[4] = {};
    GLfloat f[4] = {};
    GLboolean b[4] = {};
    glDispatch.getIntegerv(GL_ACTIVE_TEXTURE, i);
    answer("active texture", {double(i[0])});
    glDispatch.getIntegerv(GL_VIEWPORT, i);
    answer("viewport", {double(i[0]), double(i[1]), double(i[2]), double(i[3])});
    glDispatch.getIntegerv(GL_SCISSOR_BOX, i);
    answer("scissor box", {double(i[0]), double(i[1]), double(i[2]), double(i[3])});
    glDispatch.getFloatv(GL_COLOR_CLEAR_VALUE, f);
    answer("clear colour", {f[0], f[1], f[2], f[3]});
    glDispatch.getBooleanv(GL_COLOR_WRITEMASK, b);
    answer("colour mask", {double(b[0]), double(b[1]), double(b[2]), double(b[3])});
    glDispatch.getIntegerv(GL_FOG_MODE, i);
    answer("fog mode", {double(i[0])});
    glDispatch.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, i);
    answer("read frame buffer", {double(i[0])});
    for (GLenum cap : {GL_FOG, GL_BLEND, GL_SCISSOR_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                       GL_TEXTURE_CUBE_MAP, GL_LIGHTING})
        answer(("enabled " + std::to_string(cap)).c_str(), {double(glDispatch.isEnabled(cap))});
    glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDispatch.disable(GL_SCISSOR_TEST);
}

TEST(Es2Renderer, AnswersTheShowsQueriesAsTheDriverDoes) {
    draw(false, askTheShowsQueries);
    const std::vector<std::string> driver = answers;
    draw(true, askTheShowsQueries);
    EXPECT_EQ(answers, driver);
}

// ---- What the renderer leaves out ------------------------------------------------------------

// How often `needle` occurs in `text`.
int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Eye-linear texture generation and the R coordinate are not emulated: each call is named
// once on standard error, however often it comes, and the picture is what it is without it.
TEST(Es2Renderer, NamesAnUnsupportedCallOnceAndIgnoresIt) {
    const Picture plain = draw(true, sphereMap);
    ::testing::internal::CaptureStderr();
    const Picture withCalls = draw(true, [] {
        sphereMap();
        // After the draw the state the calls would change is still the sphere map's: draw again.
        for (int i = 0; i < 2; ++i) {
            glDispatch.enable(GL_TEXTURE_GEN_R);
            glDispatch.texGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        }
        const Mesh m = sphere();
        pointArrays(m, true);
        drawTriangles(m);
    });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "glEnable(0x0C62)"), 1) << said;
    EXPECT_EQ(occurrences(said, "glTexGeni(0x2400)"), 1) << said;
    EXPECT_EQ(occurrences(said, "is not emulated"), 2) << said;
    const Difference d = compare(plain, withCalls);
    EXPECT_EQ(d.largest, 0) << describe(plain, withCalls, d);
}

}  // namespace
