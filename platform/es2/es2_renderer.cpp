/*
 * Plays an OpenGL 1.x context on an ES 2 driver. State calls are recorded in one shared Renderer
 * or passed to the driver; a draw condenses the recorded state into a ShaderKey, finds or builds
 * the program for it, sets the uniforms, points the attributes at the caller's arrays and draws.
 * glBegin/glEnd vertices and quads become array and triangle draws on the same path.
 * installEs2Renderer must succeed before the table's functions run, since they read the renderer
 * it stores, and the ES context has to be current for calls that reach the driver.
 */
#include "platform/es2/es2_renderer.h"

#include "platform/es2/combiner_glsl.h"
#include "platform/es2/es2_driver.h"
#include "platform/es2/fixed_function_state.h"
#include "platform/es2/shader_key.h"
#include "platform/gl/combiner_emulation.h"
#include "platform/gl/combiner_program.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace es2 {

namespace {

// The uniforms a generated program may have; each program looks up the ones it declares.
enum Uniform {
    // The enumerators index both Program::uniforms and the list uniformNames() returns, so the two
    // must keep the same order. A name out of place would send a value to another uniform.
    uModelviewProjection,
    uModelview,
    uNormalMatrix,
    uSceneColor,
    uFogColor,
    uFogParams,
    uAlphaReference,
    uCombinerConstant0,
    uCombinerConstant1,
    uTextureMatrix0,
    // Each numbered group starts where the one before it ends, with one slot per texture unit or
    // light. uTextureMatrix0 is 9; with 4 units uTexture0 would be 13, and u_texture2 would sit at
    // 13 + 2 = 15.
    uTexture0 = uTextureMatrix0 + textureUnits,
    uEnvColor0 = uTexture0 + textureUnits,
    uCombineScale0 = uEnvColor0 + textureUnits,
    uLodBias0 = uCombineScale0 + textureUnits,
    uTextureSize0 = uLodBias0 + textureUnits,
    uLightPosition0 = uTextureSize0 + textureUnits,
    uLightAmbient0 = uLightPosition0 + lightCount,
    uLightDiffuse0 = uLightAmbient0 + lightCount,
    uLightAttenuation0 = uLightDiffuse0 + lightCount,
    uLightSpotDirection0 = uLightAttenuation0 + lightCount,
    uLightSpot0 = uLightSpotDirection0 + lightCount,
    // One past the last slot, hence the size of Program::uniforms and the number of names
    // buildProgram looks up.
    uniformCount = uLightSpot0 + lightCount
};

// Builds the names in the order of the Uniform enum: nine single names, then the numbered groups.
// buildProgram pairs names[i] with uniforms[i], so a uniform added to the enum needs its name at
// the same position here.
std::vector<std::string> uniformNames() {
    std::vector<std::string> names = {"u_modelviewProjection", "u_modelview",         "u_normalMatrix",
                                      "u_sceneColor",          "u_fogColor",          "u_fogParams",
                                      "u_alphaReference",      "u_combinerConstant0", "u_combinerConstant1"};
    const auto numbered = [&](const char* base, int count) {
        for (int i = 0; i < count; ++i) names.push_back(base + std::to_string(i));
    };
    numbered("u_textureMatrix", textureUnits);
    numbered("u_texture", textureUnits);
    numbered("u_envColor", textureUnits);
    numbered("u_combineScale", textureUnits);
    numbered("u_lodBias", textureUnits);
    numbered("u_textureSize", textureUnits);
    numbered("u_lightPosition", lightCount);
    numbered("u_lightAmbient", lightCount);
    numbered("u_lightDiffuse", lightCount);
    numbered("u_lightAttenuation", lightCount);
    numbered("u_lightSpotDirection", lightCount);
    numbered("u_lightSpot", lightCount);
    return names;
}

// A linked program with the locations of its uniforms, cached for one ShaderKey. A location of -1
// means the program does not use that uniform, and setUniforms tests for it to skip work.
struct Program {
    GLuint name = 0;  // 0 when it failed to build: draws with it are skipped
    GLint uniforms[uniformCount];
};

// One vertex of glBegin/glEnd, with the current values it was given.
struct ImmediateVertex {
    // end() reads these fields in place as interleaved arrays, with sizeof(ImmediateVertex) as the
    // stride. Their types and counts must match the ClientArray descriptions set there: four
    // floats of position, three of normal, four of colour and four for each texture coordinate.
    float position[4];
    float normal[3];
    float color[4];
    float texCoord[textureUnits][4];
};

// What the layer holds between calls: the driver's functions, the recorded fixed-function state,
// the program cache and the reused buffers. There is one instance, reached through r(), so the
// layer serves one context at a time and does no locking.
struct Renderer {
    Es2Driver gl;
    FixedFunctionState ff;
    std::vector<std::string> names = uniformNames();
    // A failed build is stored too, with name 0, so the state that caused it is not compiled again
    // at each draw.
    std::unordered_map<ShaderKey, Program, ShaderKeyHash> programs;
    int compiled = 0;
    // The program the driver has in use, kept to avoid redundant switches. Code that calls
    // gl.useProgram has to update it, or prepareDraw would skip a switch that is needed.
    GLuint currentProgram = 0;
    // Mirrors which attribute arrays the driver has enabled, indexed by attribute location. The
    // texture coordinates take the last locations, hence the size.
    bool attributeArrayOn[texCoordAttribute0 + textureUnits] = {};
    // What the layer knows of each 2D texture: its base format, its size and GL_CLAMP edges.
    struct TextureInfo {
        // The alpha that GL's base format promises, which can differ from driverFormat: a GL_RGB
        // texture made from RGBA data has hasAlpha false and driverFormat GL_RGBA.
        bool hasAlpha = false;
        bool clampS = false, clampT = false;  // GL_CLAMP: the edge blends with the black border
        float width = 1, height = 1;
        GLenum driverFormat = GL_RGBA;  // what the driver holds it as
    };
    // Keyed by texture name. An entry appears with the first level 0 image or wrap parameter and
    // goes when the texture is deleted.
    std::unordered_map<GLuint, TextureInfo> textures;
    // The distinct combiner set-ups in the order first seen. A ShaderKey holds a position in this
    // list plus one, so entries may be appended but not removed or reordered while keys that name
    // them are cached.
    std::vector<CombinerState> combinerSetUps;
    std::set<std::string> named;
    std::string extensions;
    std::string version;
    // Whether the driver draws 32-bit indices. Without them drawQuads is limited to draws that
    // read at most 65536 vertices.
    bool uintIndices = false;
    bool readDepth = false;
    // False when the frame buffer bound at install had no alpha bits; copyTexSubImage2D then
    // remakes its RGBA target as RGB.
    bool frameHasAlpha = true;
    // WebGL draws only from buffers: client arrays and indices are copied into these at each draw.
    bool arraysInBuffers = false;
    GLuint vertexBuffer = 0, indexBuffer = 0;
    // The vertex data of one draw, gathered by arrayData and uploaded whole by prepareDraw.
    std::vector<std::uint8_t> staging;
    GLenum error = GL_NO_ERROR;  // the layer's own, reported before the driver's

    bool inBegin = false;
    GLenum beginMode = 0;
    std::vector<ImmediateVertex> immediate;
    // Shared by the pixel conversions of uploads and reads; its content means nothing after the
    // call that filled it.
    std::vector<std::uint8_t> scratch;
    std::vector<GLuint> quadIndices;
    std::vector<GLushort> quadIndices16;

    // Program source texts, reused.
    std::string vertexSource, fragmentSource, combinerText, combinerProblem, combinerBody;
};

// Null until installEs2Renderer succeeds. releaseEs2Renderer deletes the GL objects but leaves
// this object in place.
std::unique_ptr<Renderer> renderer;

// Dereferences without a test, so it may be called only after an install has stored the renderer.
Renderer& r() { return *renderer; }

// Names something outside what the layer emulates, once per entry and value.
void unsupported(const char* entry, unsigned value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s(0x%04X)", entry, value);
    // insert gives second as false when the text is already in the set, so a call repeated in each
    // frame prints one line.
    if (!r().named.insert(text).second) return;
    std::fprintf(stderr, "OpenGL ES 2 renderer: %s is not emulated; the call does nothing\n", text);
}

// ----- Matrices -------------------------------------------------------------------------

bool isIdentity(const Matrix& m) { return m == identityMatrix(); }

// Builds the column-major rotation about the normalised axis, as glRotatef defines it. 90 degrees
// about z gives c = 0, s = 1 and t = 1, so the first column is (0, 1, 0, 0) and the x axis turns
// onto y.
Matrix rotation(float degrees, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction: dividing by its length would fill the matrix with NaN. The
    // identity leaves the current matrix as it was.
    if (length == 0.0f) return identityMatrix();
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
            0,                 0,                 0,                 1};
}

// Multiplies on the right, as GL does, so the transform given last meets a point first. After a
// translation of 5 and then a scale of 2 in x, the point 1 becomes 2 and then 7.
void multiplyCurrent(const Matrix& m) {
    Matrix& top = r().ff.currentMatrix();
    top = multiply(top, m);
}

// ----- Enables --------------------------------------------------------------------------

bool* fixedFunctionCap(GLenum cap) {
    // Gives the flag behind a capability that the shaders emulate, or null for another one. The
    // texture capabilities belong to the unit glActiveTexture selected last, so the same cap leads
    // to different flags as the unit changes.
    FixedFunctionState& s = r().ff;
    TextureUnit& unit = s.units[s.activeUnit];
    switch (cap) {
    case GL_LIGHTING: return &s.lighting;
    case GL_FOG: return &s.fog;
    case GL_ALPHA_TEST: return &s.alphaTest;
    case GL_NORMALIZE: return &s.normalize;
    case GL_REGISTER_COMBINERS_NV: return &s.registerCombiners;
    case GL_TEXTURE_2D: return &unit.enabled2D;
    case GL_TEXTURE_CUBE_MAP: return &unit.enabledCube;
    case GL_TEXTURE_GEN_S: return &unit.genS;
    case GL_TEXTURE_GEN_T: return &unit.genT;
    default:
        // GL_LIGHT0 + i leads to lights[i]; a light at or past lightCount gives null and ends up
        // named as unsupported.
        if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + lightCount) return &s.lights[cap - GL_LIGHT0].enabled;
        return nullptr;
    }
}

// Lists the capabilities ES 2 still has, whose state the driver keeps. setCap forwards only what
// is listed here.
bool driverCap(GLenum cap) {
    switch (cap) {
    case GL_BLEND:
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_STENCIL_TEST:
    case GL_SCISSOR_TEST:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL: return true;
    default: return false;
    }
}

// Tries the recorded flags first, then the driver's own capabilities. A recorded flag makes no
// driver call; it takes effect when the next draw derives its ShaderKey.
void setCap(const char* entry, GLenum cap, bool on) {
    if (bool* flag = fixedFunctionCap(cap)) {
        *flag = on;
    } else if (driverCap(cap)) {
        on ? r().gl.enable(cap) : r().gl.disable(cap);
    } else if (cap == GL_TEXTURE_1D || cap == GL_TEXTURE_3D) {
        // No 1D or 3D textures here: switching them off is what the callers mean.
        if (on) unsupported(entry, cap);
    } else {
        unsupported(entry, cap);
    }
}

void APIENTRY enable(GLenum cap) { setCap("glEnable", cap, true); }
void APIENTRY disable(GLenum cap) { setCap("glDisable", cap, false); }
// Answers from the same places setCap writes to, so a flag reads back as it was set. An unknown
// capability is named and answered as off.
GLboolean APIENTRY isEnabled(GLenum cap) {
    if (bool* flag = fixedFunctionCap(cap)) return *flag ? GL_TRUE : GL_FALSE;
    if (driverCap(cap)) return r().gl.isEnabled(cap);
    if (cap == GL_TEXTURE_1D || cap == GL_TEXTURE_3D) return GL_FALSE;
    unsupported("glIsEnabled", cap);
    return GL_FALSE;
}

// Finds the record of a client array, or null for one the layer does not keep. Texture coordinates
// follow the unit of glClientActiveTexture, which is separate from the one glActiveTexture
// selects.
ClientArray* clientArray(GLenum array) {
    FixedFunctionState& s = r().ff;
    switch (array) {
    case GL_VERTEX_ARRAY: return &s.vertexArray;
    case GL_NORMAL_ARRAY: return &s.normalArray;
    case GL_COLOR_ARRAY: return &s.colorArray;
    case GL_TEXTURE_COORD_ARRAY: return &s.texCoordArrays[s.clientActiveUnit];
    default: return nullptr;
    }
}

void APIENTRY enableClientState(GLenum array) {
    if (ClientArray* a = clientArray(array)) a->enabled = true;
    else unsupported("glEnableClientState", array);
}
void APIENTRY disableClientState(GLenum array) {
    if (ClientArray* a = clientArray(array)) a->enabled = false;
    else unsupported("glDisableClientState", array);
}

// ----- Queries --------------------------------------------------------------------------

GLenum APIENTRY getError() {
    // The layer's error goes first and is cleared once reported. A driver error stays pending for
    // the next call, so a caller that loops until GL_NO_ERROR collects both.
    const GLenum own = r().error;
    if (own != GL_NO_ERROR) {
        r().error = GL_NO_ERROR;
        return own;
    }
    return r().gl.getError();
}

// Extensions and version describe the emulated GL, so callers choose their paths by what the layer
// offers and not by the ES driver's list. The pointers lead into the renderer's own strings and
// hold as long as it does.
const GLubyte* APIENTRY getString(GLenum name) {
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>(r().extensions.c_str());
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(r().version.c_str());
    return r().gl.getString(name);
}

// Integer answers the layer keeps itself; false for those the driver keeps.
bool ownInteger(GLenum name, GLint* value) {
    // Writes to value only when it returns true; otherwise the caller's memory is left for the
    // driver to fill.
    const FixedFunctionState& s = r().ff;
    switch (name) {
    case GL_MAX_TEXTURE_UNITS_ARB: *value = textureUnits; return true;
    case GL_ACTIVE_TEXTURE: *value = static_cast<GLint>(GL_TEXTURE0 + s.activeUnit); return true;
    case GL_CLIENT_ACTIVE_TEXTURE: *value = static_cast<GLint>(GL_TEXTURE0 + s.clientActiveUnit); return true;
    case GL_FOG_MODE: *value = static_cast<GLint>(s.fogMode); return true;
    case GL_MATRIX_MODE: *value = static_cast<GLint>(s.matrixMode); return true;
    case GL_MAX_GENERAL_COMBINERS_NV: *value = maxGeneralCombiners; return true;
    case GL_PACK_ALIGNMENT: *value = s.packAlignment; return true;
    case GL_UNPACK_ALIGNMENT: *value = s.unpackAlignment; return true;
    default: return false;
    }
}

GLenum driverQuery(GLenum name) {
    // ES 2 binds one framebuffer for reading and drawing.
    if (name == GL_READ_FRAMEBUFFER_BINDING || name == GL_DRAW_FRAMEBUFFER_BINDING) return GL_FRAMEBUFFER_BINDING;
    return name;
}

void APIENTRY getIntegerv(GLenum name, GLint* value) {
    if (!ownInteger(name, value)) r().gl.getIntegerv(driverQuery(name), value);
}
void APIENTRY getFloatv(GLenum name, GLfloat* value) {
    GLint own = 0;
    if (ownInteger(name, &own)) *value = static_cast<GLfloat>(own);
    else r().gl.getFloatv(driverQuery(name), value);
}
void APIENTRY getBooleanv(GLenum name, GLboolean* value) { r().gl.getBooleanv(driverQuery(name), value); }

// ----- Textures -------------------------------------------------------------------------

void APIENTRY genTextures(GLsizei n, GLuint* names) { r().gl.genTextures(n, names); }
// Forgets the textures before the driver frees them. GL binds name 0 in place of a deleted
// texture, and the driver may hand the name out again, so a kept binding or TextureInfo would
// describe the wrong texture.
void APIENTRY deleteTextures(GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
        r().textures.erase(names[i]);
        for (TextureUnit& unit : r().ff.units) {
            if (unit.bound2D == names[i]) unit.bound2D = 0;
            if (unit.boundCube == names[i]) unit.boundCube = 0;
        }
    }
    r().gl.deleteTextures(n, names);
}

// Keeps the name beside the driver's own binding because later calls need it: unitTarget tests it,
// and texImage2D and texParameteri find the TextureInfo by it. An unknown target changes neither
// side.
void APIENTRY bindTexture(GLenum target, GLuint name) {
    TextureUnit& unit = r().ff.units[r().ff.activeUnit];
    if (target == GL_TEXTURE_2D) unit.bound2D = name;
    else if (target == GL_TEXTURE_CUBE_MAP) unit.boundCube = name;
    else return unsupported("glBindTexture", target);
    r().gl.bindTexture(target, name);
}

// The base format an internal format of GL 1.x asks for, or 0 when the layer has none.
GLenum baseFormat(GLint internalFormat) {
    switch (internalFormat) {
    // GL 1.0 gave the internal format as a number of components, and 3 and 4 are those forms of
    // RGB and RGBA. A request for a compressed format falls back to its base format, so the data
    // is stored uncompressed.
    case 3:
    case GL_RGB:
    case GL_RGB8:
    case GL_COMPRESSED_RGB_ARB: return GL_RGB;
    case 4:
    case GL_RGBA:
    case GL_RGBA8:
    case GL_COMPRESSED_RGBA_ARB: return GL_RGBA;
    default: return 0;
    }
}

// Rows of `width` pixels of `channels` bytes as the unpack alignment lays them out.
std::size_t rowBytes(GLsizei width, int channels, GLint alignment) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // An alignment of zero or less counts as 1, which keeps the division below defined.
    const std::size_t a = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
    // Rounds up to a multiple of the alignment: 5 pixels of 3 bytes are 15 bytes, and alignment 4
    // gives (15 + 3) / 4 * 4 = 16.
    return (bytes + a - 1) / a * a;
}

// Uploads an image in a format ES accepts and records what the shader keys need to know of it.
// Only unsigned bytes in RGB, RGBA or BGRA order are taken; for anything else the texture keeps
// its former image.
void APIENTRY texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
    Renderer& R = r();
    const GLenum base = baseFormat(internalFormat);
    if (!base || type != GL_UNSIGNED_BYTE || (format != GL_RGB && format != GL_RGBA && format != GL_BGRA)) {
        // Names the internal format when that has no base format here, and the data format
        // otherwise.
        return unsupported("glTexImage2D", static_cast<unsigned>(base ? format : internalFormat));
    }
    // ES takes the data's format as the texture's. An RGB texture made from RGBA data keeps
    // the data's alpha in the driver and the layer reads it as 1, as GL would.
    GLenum uploadFormat = format;
    const void* data = pixels;
    // ES 2 by itself has no BGRA upload, so red and blue change places in a copy and the caller's
    // pixels stay untouched. The copy keeps the source's row padding, because the driver still
    // unpacks with the alignment the caller set.
    if (format == GL_BGRA) {
        uploadFormat = GL_RGBA;
        // Null pixels only reserve storage: null goes on to the driver, with the format already
        // changed to RGBA.
        if (pixels) {
            const std::size_t stride = rowBytes(width, 4, R.ff.unpackAlignment);
            R.scratch.assign(static_cast<const std::uint8_t*>(pixels),
                             static_cast<const std::uint8_t*>(pixels) + stride * static_cast<std::size_t>(height));
            for (GLsizei y = 0; y < height; ++y) {
                std::uint8_t* row = R.scratch.data() + stride * static_cast<std::size_t>(y);
                // Swaps bytes 0 and 2 of a pixel: (10, 20, 30, 255) becomes (30, 20, 10, 255).
                for (GLsizei x = 0; x < width; ++x) std::swap(row[4 * x], row[4 * x + 2]);
            }
            data = R.scratch.data();
        }
    }
    // Level 0 decides the recorded size and format; the smaller mipmap levels leave the record
    // alone. The faces of a cube map share one entry under the cube's name.
    if (level == 0) {
        const TextureUnit& unit = R.ff.units[R.ff.activeUnit];
        const GLuint name = target == GL_TEXTURE_2D ? unit.bound2D : unit.boundCube;
        Renderer::TextureInfo& info = R.textures[name];
        info.hasAlpha = base == GL_RGBA;
        info.driverFormat = uploadFormat;
        info.width = static_cast<float>(std::max(width, 1));
        info.height = static_cast<float>(std::max(height, 1));
    }
    // ES 2 wants the internal format equal to the data format, so uploadFormat is passed for both.
    R.gl.texImage2D(target, level, static_cast<GLint>(uploadFormat), width, height, border, uploadFormat, type, data);
}

// Looks up what is known of the 2D texture on the active unit. Null means another target or a
// texture without a record, and the callers then pass the call on to the driver unchanged.
Renderer::TextureInfo* boundInfo(GLenum target) {
    if (target != GL_TEXTURE_2D) return nullptr;
    const auto found = r().textures.find(r().ff.units[r().ff.activeUnit].bound2D);
    return found == r().textures.end() ? nullptr : &found->second;
}

// Passes the caller's data on as it is, unless the driver holds the texture as RGB, where ES would
// refuse RGBA rows because the formats must match.
void APIENTRY texSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                            GLenum type, const void* pixels) {
    Renderer& R = r();
    const Renderer::TextureInfo* info = boundInfo(target);
    if (info && info->driverFormat == GL_RGB && format == GL_RGBA && type == GL_UNSIGNED_BYTE && pixels) {
        // A texture the layer keeps as RGB (a screen copy's, below) takes RGBA rows without their alpha.
        const std::size_t from = rowBytes(width, 4, R.ff.unpackAlignment);
        R.scratch.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        // Packs the rows without padding. With width 5 and alignment 4, pixel 2 of row 1 is read
        // at byte 20 + 8 = 28 and written at (5 + 2) * 3 = 21.
        for (GLsizei row = 0; row < height; ++row)
            for (GLsizei i = 0; i < width; ++i)
                std::memcpy(R.scratch.data() + (static_cast<std::size_t>(row) * width + i) * 3,
                            static_cast<const std::uint8_t*>(pixels) + row * from + 4 * i, 3);
        // The packed rows need alignment 1: 5 pixels are 15 bytes, which alignment 4 would make
        // the driver step over as 16. The caller's alignment goes back right after, as later
        // uploads rely on it.
        R.gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
        R.gl.texSubImage2D(target, level, x, y, width, height, GL_RGB, type, R.scratch.data());
        R.gl.pixelStorei(GL_UNPACK_ALIGNMENT, R.ff.unpackAlignment);
        return;
    }
    R.gl.texSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void APIENTRY copyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y,
                                GLsizei width, GLsizei height) {
    Renderer& R = r();
    Renderer::TextureInfo* info = boundInfo(target);
    if (info && !R.frameHasAlpha && info->driverFormat == GL_RGBA && level == 0) {
        // ES copies a frame without alpha only into a texture without alpha; the driver's copy
        // would read alpha 1, which an RGB texture gives as well. Made RGB once, at its size.
        R.gl.texImage2D(target, 0, GL_RGB, static_cast<GLsizei>(info->width), static_cast<GLsizei>(info->height), 0,
                        GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        // From here on texSubImage2D drops the alpha of RGBA rows for this texture, and later
        // draws key it as having none. The condition above no longer holds, so further copies keep
        // this storage until an image is specified anew.
        info->driverFormat = GL_RGB;
        info->hasAlpha = false;
    }
    R.gl.copyTexSubImage2D(target, level, xOffset, yOffset, x, y, width, height);
}

void APIENTRY texParameteri(GLenum target, GLenum name, GLint value) {
    if (target == GL_TEXTURE_2D && (name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T)) {
        const TextureUnit& unit = r().ff.units[r().ff.activeUnit];
        // operator[] makes the entry when the texture has no image yet. texImage2D later fills the
        // other fields and leaves the clamp flags alone, so the parameters and the image may come
        // in either order.
        Renderer::TextureInfo& info = r().textures[unit.bound2D];
        (name == GL_TEXTURE_WRAP_S ? info.clampS : info.clampT) = value == GL_CLAMP;
    }
    // ES has no border: GL_CLAMP samples the edge, and the shader fades it to the border's black.
    if (value == GL_CLAMP) value = GL_CLAMP_TO_EDGE;
    r().gl.texParameteri(target, name, value);
}

// Both alignments are kept because the format conversions lay out rows by them, and restore the
// driver's setting from them after changing it for a transfer of their own.
void APIENTRY pixelStorei(GLenum name, GLint value) {
    if (name == GL_PACK_ALIGNMENT) r().ff.packAlignment = value;
    else if (name == GL_UNPACK_ALIGNMENT) r().ff.unpackAlignment = value;
    else return unsupported("glPixelStorei", name);
    r().gl.pixelStorei(name, value);
}

// Sphere mapping is the only generation mode taken. The mode is recorded apart from the enable
// flag; keyForState asks for both before it sets sphereS or sphereT.
void APIENTRY texGeni(GLenum coord, GLenum name, GLint mode) {
    TextureUnit& unit = r().ff.units[r().ff.activeUnit];
    if (name != GL_TEXTURE_GEN_MODE || mode != GL_SPHERE_MAP) return unsupported("glTexGeni", static_cast<unsigned>(mode));
    if (coord == GL_S) unit.genModeS = static_cast<GLenum>(mode);
    else if (coord == GL_T) unit.genModeT = static_cast<GLenum>(mode);
    else unsupported("glTexGeni", coord);
}

// Stores a combiner parameter without checking its value, and returns false only for a name that
// is none, which texEnvi then reports. The NV names fill the fourth source and operand, which
// GL_COMBINE4_NV adds.
bool setCombineParameter(CombineState& c, GLenum name, GLint value) {
    const GLenum v = static_cast<GLenum>(value);
    switch (name) {
    case GL_COMBINE_RGB: c.rgbFunction = v; return true;
    case GL_COMBINE_ALPHA: c.alphaFunction = v; return true;
    case GL_SOURCE0_RGB: c.rgbSource[0] = v; return true;
    case GL_SOURCE1_RGB: c.rgbSource[1] = v; return true;
    case GL_SOURCE2_RGB: c.rgbSource[2] = v; return true;
    case GL_SOURCE3_RGB_NV: c.rgbSource[3] = v; return true;
    case GL_SOURCE0_ALPHA: c.alphaSource[0] = v; return true;
    case GL_SOURCE1_ALPHA: c.alphaSource[1] = v; return true;
    case GL_SOURCE2_ALPHA: c.alphaSource[2] = v; return true;
    case GL_SOURCE3_ALPHA_NV: c.alphaSource[3] = v; return true;
    case GL_OPERAND0_RGB: c.rgbOperand[0] = v; return true;
    case GL_OPERAND1_RGB: c.rgbOperand[1] = v; return true;
    case GL_OPERAND2_RGB: c.rgbOperand[2] = v; return true;
    case GL_OPERAND3_RGB_NV: c.rgbOperand[3] = v; return true;
    case GL_OPERAND0_ALPHA: c.alphaOperand[0] = v; return true;
    case GL_OPERAND1_ALPHA: c.alphaOperand[1] = v; return true;
    case GL_OPERAND2_ALPHA: c.alphaOperand[2] = v; return true;
    case GL_OPERAND3_ALPHA_NV: c.alphaOperand[3] = v; return true;
    case GL_RGB_SCALE: c.rgbScale = static_cast<float>(value); return true;
    case GL_ALPHA_SCALE: c.alphaScale = static_cast<float>(value); return true;
    default: return false;
    }
}

// Sets the environment of the active unit. A mode outside the list is named and the unit keeps its
// former one, so an unknown mode does not reach a ShaderKey.
void APIENTRY texEnvi(GLenum target, GLenum name, GLint value) {
    TextureUnit& unit = r().ff.units[r().ff.activeUnit];
    if (target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_MODE) {
        switch (value) {
        case GL_MODULATE:
        case GL_REPLACE:
        case GL_DECAL:
        case GL_BLEND:
        case GL_ADD:
        case GL_COMBINE:
        case GL_COMBINE4_NV: unit.envMode = static_cast<GLenum>(value); return;
        default: return unsupported("glTexEnvi", static_cast<unsigned>(value));
        }
    }
    if (target == GL_TEXTURE_ENV && setCombineParameter(unit.combine, name, value)) return;
    unsupported("glTexEnvi", name);
}

// Takes the values that may be fractional, the LOD bias and the two scales, as floats and hands
// the rest to texEnvi as whole numbers. GL's enum values are small enough for a float to hold
// exactly.
void APIENTRY texEnvf(GLenum target, GLenum name, GLfloat value) {
    TextureUnit& unit = r().ff.units[r().ff.activeUnit];
    if (target == GL_TEXTURE_FILTER_CONTROL_EXT && name == GL_TEXTURE_LOD_BIAS_EXT) {
        unit.lodBias = value;
    } else if (target == GL_TEXTURE_ENV && name == GL_RGB_SCALE) {
        unit.combine.rgbScale = value;
    } else if (target == GL_TEXTURE_ENV && name == GL_ALPHA_SCALE) {
        unit.combine.alphaScale = value;
    } else {
        texEnvi(target, name, static_cast<GLint>(value));
    }
}

// The environment colour is the one four-component value here, clamped to [0, 1]; for other names
// only values[0] is used.
void APIENTRY texEnvfv(GLenum target, GLenum name, const GLfloat* values) {
    if (target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_COLOR) {
        float* color = r().ff.units[r().ff.activeUnit].envColor;
        for (int i = 0; i < 4; ++i) color[i] = std::clamp(values[i], 0.0f, 1.0f);
        return;
    }
    texEnvf(target, name, values[0]);
}

// Moves the layer's unit and the driver's together. Texture calls act on the driver's active unit
// while their records go by ff.activeUnit, so if the two parted, a record would describe another
// unit's texture.
void APIENTRY activeTexture(GLenum unit) {
    const int u = static_cast<int>(unit) - GL_TEXTURE0;
    if (u < 0 || u >= textureUnits) return unsupported("glActiveTexture", unit);
    r().ff.activeUnit = u;
    r().gl.activeTexture(unit);
}
// Kept by the layer alone, since ES 2 has no client unit. It selects which array glTexCoordPointer
// and glEnableClientState work on.
void APIENTRY clientActiveTexture(GLenum unit) {
    const int u = static_cast<int>(unit) - GL_TEXTURE0;
    if (u < 0 || u >= textureUnits) return unsupported("glClientActiveTexture", unit);
    r().ff.clientActiveUnit = u;
}

// ----- Matrices -------------------------------------------------------------------------

void APIENTRY matrixMode(GLenum mode) {
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) return unsupported("glMatrixMode", mode);
    r().ff.matrixMode = mode;
}
void APIENTRY loadIdentity() { r().ff.currentMatrix() = identityMatrix(); }
void APIENTRY pushMatrix() {
    // The driver knows nothing of matrix stacks, so a failed push or pop is noted as the layer's
    // own error, which the next glGetError returns.
    if (!r().ff.currentStack().push()) r().error = GL_STACK_OVERFLOW;
}
void APIENTRY popMatrix() {
    if (!r().ff.currentStack().pop()) r().error = GL_STACK_UNDERFLOW;
}
void APIENTRY translatef(GLfloat x, GLfloat y, GLfloat z) {
    Matrix m = identityMatrix();
    // The matrix is column-major: elements 12 to 14 are the fourth column, which holds the
    // translation.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    multiplyCurrent(m);
}
void APIENTRY rotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z) { multiplyCurrent(rotation(degrees, x, y, z)); }
void APIENTRY scalef(GLfloat x, GLfloat y, GLfloat z) {
    Matrix m = identityMatrix();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    multiplyCurrent(m);
}
void APIENTRY multMatrixf(const GLfloat* values) {
    Matrix m;
    std::copy(values, values + 16, m.begin());
    multiplyCurrent(m);
}
// Applies GL's perspective matrix. With near 1 and far 3, m[10] is -2 and m[14] is -3: an eye z of
// -1 gives z = -1 over w = 1, and an eye z of -3 gives z = 3 over w = 3, the two ends of the depth
// range.
void APIENTRY frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearZ, GLdouble farZ) {
    // Refuses volumes that would divide by zero below or put a plane at or behind the eye. The
    // current matrix then stays unchanged.
    if (left == right || bottom == top || nearZ <= 0 || farZ <= 0 || nearZ == farZ) {
        r().error = GL_INVALID_VALUE;
        return;
    }
    const double w = right - left, h = top - bottom, d = farZ - nearZ;
    Matrix m{};
    m[0] = static_cast<float>(2 * nearZ / w);
    m[5] = static_cast<float>(2 * nearZ / h);
    m[8] = static_cast<float>((right + left) / w);
    m[9] = static_cast<float>((top + bottom) / h);
    m[10] = static_cast<float>(-(farZ + nearZ) / d);
    // Puts the negated eye z into w, and the division by w then makes distant things smaller.
    m[11] = -1;
    m[14] = static_cast<float>(-2 * farZ * nearZ / d);
    multiplyCurrent(m);
}
void APIENTRY viewport(GLint x, GLint y, GLsizei width, GLsizei height) { r().gl.viewport(x, y, width, height); }
void APIENTRY scissor(GLint x, GLint y, GLsizei width, GLsizei height) { r().gl.scissor(x, y, width, height); }

// ----- Lights, material, fog ------------------------------------------------------------

void APIENTRY lightfv(GLenum lightName, GLenum name, const GLfloat* v) {
    // Positions and spot directions go to eye space with the modelview of this moment, whatever
    // the matrix mode is. The caller must have the view set before placing a light; a later matrix
    // change does not move it.
    const int i = static_cast<int>(lightName) - GL_LIGHT0;
    if (i < 0 || i >= lightCount) return unsupported("glLightfv", lightName);
    Light& light = r().ff.lights[i];
    const Matrix& modelview = r().ff.modelview.top();
    switch (name) {
    case GL_AMBIENT: std::copy(v, v + 4, light.ambient); break;
    case GL_DIFFUSE: std::copy(v, v + 4, light.diffuse); break;
    case GL_SPECULAR:
        break;  // no material of the show reflects specular light: its colour is zero
    case GL_POSITION: transformPoint(modelview, v, light.position); break;
    case GL_SPOT_DIRECTION: {
        // With w = 0 the modelview's translation drops out, so the direction is turned but not
        // moved. Its length is left as it comes, and setUniforms normalises it.
        const float direction[4] = {v[0], v[1], v[2], 0.0f};
        float eye[4];
        transformPoint(modelview, direction, eye);
        std::copy(eye, eye + 3, light.spotDirection);
        break;
    }
    case GL_SPOT_EXPONENT: light.spotExponent = v[0]; break;
    case GL_SPOT_CUTOFF: light.spotCutoff = v[0]; break;
    case GL_CONSTANT_ATTENUATION: light.attenuation[0] = v[0]; break;
    case GL_LINEAR_ATTENUATION: light.attenuation[1] = v[0]; break;
    case GL_QUADRATIC_ATTENUATION: light.attenuation[2] = v[0]; break;
    default: unsupported("glLightfv", name);
    }
}
// Pads the value to four floats, so lightfv can read a whole vector without passing the end.
void APIENTRY lightf(GLenum light, GLenum name, GLfloat value) {
    const float values[4] = {value, 0, 0, 0};
    lightfv(light, name, values);
}
// Turning two-sided lighting off is accepted quietly, because the layer lights one side anyway;
// turning it on is named.
void APIENTRY lightModeli(GLenum name, GLint value) {
    if (name == GL_LIGHT_MODEL_LOCAL_VIEWER) r().ff.localViewer = value != 0;
    else if (name != GL_LIGHT_MODEL_TWO_SIDE || value != 0) unsupported("glLightModeli", name);
}
void APIENTRY lightModelfv(GLenum name, const GLfloat* values) {
    if (name == GL_LIGHT_MODEL_AMBIENT) std::copy(values, values + 4, r().ff.sceneAmbient);
    else unsupported("glLightModelfv", name);
}
void APIENTRY materialfv(GLenum face, GLenum name, const GLfloat* v) {
    // Lighting is one-sided: the front material lights both sides.
    if (face == GL_BACK) return;
    Material& m = r().ff.material;
    switch (name) {
    case GL_AMBIENT: std::copy(v, v + 4, m.ambient); break;
    case GL_DIFFUSE: std::copy(v, v + 4, m.diffuse); break;
    case GL_AMBIENT_AND_DIFFUSE:
        std::copy(v, v + 4, m.ambient);
        std::copy(v, v + 4, m.diffuse);
        break;
    case GL_EMISSION: std::copy(v, v + 4, m.emission); break;
    default: unsupported("glMaterialfv", name);
    }
}
void APIENTRY fogfv(GLenum name, const GLfloat* v) {
    FixedFunctionState& s = r().ff;
    switch (name) {
    case GL_FOG_MODE: s.fogMode = static_cast<GLenum>(v[0]); break;
    case GL_FOG_DENSITY: s.fogDensity = v[0]; break;
    case GL_FOG_START: s.fogStart = v[0]; break;
    case GL_FOG_END: s.fogEnd = v[0]; break;
    case GL_FOG_COLOR:
        for (int i = 0; i < 4; ++i) s.fogColor[i] = std::clamp(v[i], 0.0f, 1.0f);
        break;
    default: unsupported("glFogfv", name);
    }
}
void APIENTRY fogf(GLenum name, GLfloat value) { fogfv(name, &value); }
// The mode is checked here because fogMode becomes part of the ShaderKey while fog is on. The
// other names are converted and go through fogfv.
void APIENTRY fogi(GLenum name, GLint value) {
    if (name == GL_FOG_MODE) {
        if (value != GL_LINEAR && value != GL_EXP && value != GL_EXP2)
            return unsupported("glFogi", static_cast<unsigned>(value));
        r().ff.fogMode = static_cast<GLenum>(value);
        return;
    }
    const float f = static_cast<float>(value);
    fogfv(name, &f);
}

// ----- Colour and per-fragment state ------------------------------------------------------

void APIENTRY color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    float* c = r().ff.currentColor;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
}
void APIENTRY color4fv(const GLfloat* v) { color4f(v[0], v[1], v[2], v[3]); }
// The function is part of the ShaderKey and the reference is a uniform, so changing the reference
// alone needs no new program.
void APIENTRY alphaFunc(GLenum function, GLclampf reference) {
    r().ff.alphaFunction = function;
    r().ff.alphaReference = std::clamp(reference, 0.0f, 1.0f);
}
void APIENTRY blendFunc(GLenum source, GLenum destination) { r().gl.blendFunc(source, destination); }
void APIENTRY colorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    r().gl.colorMask(red, green, blue, alpha);
}
void APIENTRY depthMask(GLboolean flag) { r().gl.depthMask(flag); }
void APIENTRY depthFunc(GLenum function) { r().gl.depthFunc(function); }
void APIENTRY stencilFunc(GLenum function, GLint reference, GLuint mask) {
    r().gl.stencilFunc(function, reference, mask);
}
void APIENTRY stencilOp(GLenum fail, GLenum depthFail, GLenum pass) { r().gl.stencilOp(fail, depthFail, pass); }
void APIENTRY clear(GLbitfield mask) { r().gl.clear(mask); }
void APIENTRY clearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    r().gl.clearColor(red, green, blue, alpha);
}
// The back buffer is the only one ES reads from a window.
void APIENTRY readBuffer(GLenum mode) {
    if (mode != GL_BACK) unsupported("glReadBuffer", mode);
}

// RGBA bytes come straight from the driver, RGB bytes are cut down from RGBA, and float depth is
// made from unsigned integers where the driver can read depth. Other requests are named and
// answered with zeros.
void APIENTRY readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    Renderer& R = r();
    if (width <= 0 || height <= 0) return;
    if (format == GL_RGBA && type == GL_UNSIGNED_BYTE) return R.gl.readPixels(x, y, width, height, format, type, pixels);
    if (format == GL_RGB && type == GL_UNSIGNED_BYTE) {
        // ES reads RGBA; the caller's rows follow its pack alignment.
        R.gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
        // The temporary rows hold 4 bytes a pixel, so with alignment 4 they have no padding at any
        // width.
        R.scratch.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        R.gl.readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, R.scratch.data());
        R.gl.pixelStorei(GL_PACK_ALIGNMENT, R.ff.packAlignment);
        // The output rows carry the caller's padding: with alignment 4, 5 RGB pixels fill 15 bytes
        // and the next row starts at byte 16. The padding bytes are not written.
        const std::size_t stride = rowBytes(width, 3, R.ff.packAlignment);
        auto* out = static_cast<std::uint8_t*>(pixels);
        for (GLsizei row = 0; row < height; ++row) {
            const std::uint8_t* from = R.scratch.data() + static_cast<std::size_t>(row) * width * 4;
            std::uint8_t* to = out + static_cast<std::size_t>(row) * stride;
            for (GLsizei i = 0; i < width; ++i) std::memcpy(to + 3 * i, from + 4 * i, 3);
        }
        return;
    }
    if (format == GL_DEPTH_COMPONENT && type == GL_FLOAT && R.readDepth) {
        // GL_NV_read_depth reads whole numbers (Mesa refuses floats): scaled back to [0, 1].
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        R.scratch.resize(count * sizeof(GLuint));
        R.gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
        R.gl.readPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, R.scratch.data());
        R.gl.pixelStorei(GL_PACK_ALIGNMENT, R.ff.packAlignment);
        auto* out = static_cast<float*>(pixels);
        for (std::size_t i = 0; i < count; ++i) {
            GLuint depth;
            // scratch is a vector of bytes, so the value is copied out; reading it through a cast
            // pointer would break the aliasing rules.
            std::memcpy(&depth, R.scratch.data() + i * sizeof depth, sizeof depth);
            // Divides in double because a float cannot hold all 32-bit integers: 4294967295
            // becomes 1.0 and 0 stays 0.
            out[i] = static_cast<float>(static_cast<double>(depth) / 4294967295.0);
        }
        return;
    }
    unsupported("glReadPixels", format);
    // The caller reads what it asked for: nothing read is zeros, not what the memory held.
    const std::size_t channels = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : 1;
    const std::size_t size = type == GL_FLOAT || type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_SHORT ? 2 : 1;
    std::memset(pixels, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels * size);
}

void APIENTRY flush() { r().gl.flush(); }
void APIENTRY finish() { r().gl.finish(); }

// ----- Arrays ---------------------------------------------------------------------------

void setPointer(ClientArray& a, GLint size, GLenum type, GLsizei stride, const void* pointer) {
    // Only the description is kept. The vertices stay in the caller's memory and are read at the
    // draw, so the pointer has to remain valid until then.
    a.size = size;
    a.type = type;
    a.stride = stride;
    a.pointer = pointer;
}
void APIENTRY vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    setPointer(r().ff.vertexArray, size, type, stride, pointer);
}
void APIENTRY normalPointer(GLenum type, GLsizei stride, const void* pointer) {
    setPointer(r().ff.normalArray, 3, type, stride, pointer);
}
void APIENTRY colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    setPointer(r().ff.colorArray, size, type, stride, pointer);
}
void APIENTRY texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    setPointer(r().ff.texCoordArrays[r().ff.clientActiveUnit], size, type, stride, pointer);
}
// The arrays are read at each draw: locking promises nothing the layer needs.
void APIENTRY lockArrays(GLint, GLsizei) {}
void APIENTRY unlockArrays() {}

// ----- Drawing --------------------------------------------------------------------------

// The unit's texture target as the fixed function would sample it: the cube map over the 2D
// texture, and nothing when no texture is bound to the enabled target.
GLenum unitTarget(const TextureUnit& unit) {
    if (unit.enabledCube) return unit.boundCube ? GL_TEXTURE_CUBE_MAP : 0;
    if (unit.enabled2D) return unit.bound2D ? GL_TEXTURE_2D : 0;
    return 0;
}

// Finds the recorded combiner state among those seen so far, or adds it, and returns its position
// plus one, which leaves 0 free to mean that combiners are off. The search compares whole states
// one by one, so its cost grows with the number of distinct set-ups.
std::uint32_t combinerSetUpIndex() {
    Renderer& R = r();
    const CombinerState& state = recordedCombinerState();
    for (std::size_t i = 0; i < R.combinerSetUps.size(); ++i)
        if (R.combinerSetUps[i] == state) return static_cast<std::uint32_t>(i + 1);
    R.combinerSetUps.push_back(state);
    return static_cast<std::uint32_t>(R.combinerSetUps.size());
}

// Condenses the state into what changes the shader text. Values that only feed uniforms, such as
// colours and fog distances, stay out, and settings without effect are left at zero so that states
// differing only there share a program. The lights, for example, count only while lighting is on.
ShaderKey keyForState() {
    const FixedFunctionState& s = r().ff;
    ShaderKey key;  // every field a zero-initialised word: no padding to compare
    key.lighting = s.lighting;
    if (s.lighting) {
        key.localViewer = s.localViewer;
        for (int i = 0; i < lightCount; ++i) {
            const Light& light = s.lights[i];
            if (!light.enabled) continue;
            // 1 is a directional light, 2 a point light and 3 a spotlight. A position with w = 0
            // gives 1 whatever the cutoff; with w = 1, a cutoff of 180 gives 2 and one of 45 gives
            // 3.
            key.lights[i] = light.position[3] == 0.0f ? 1 : light.spotCutoff != 180.0f ? 3 : 2;
        }
    }
    key.normalize = s.normalize;
    key.fogMode = s.fog ? s.fogMode : 0;
    // GL_ALWAYS lets each fragment pass, so it shares the key of a disabled alpha test.
    key.alphaFunction = s.alphaTest && s.alphaFunction != GL_ALWAYS ? s.alphaFunction : 0;
    // Set before the loop over the units, which tests it to leave out the texture environment.
    key.combinerSetUp = s.registerCombiners ? combinerSetUpIndex() : 0;
    for (int u = 0; u < textureUnits; ++u) {
        const TextureUnit& unit = s.units[u];
        UnitKey& k = key.units[u];
        k.target = unitTarget(unit);
        // A unit that samples nothing gets no further key fields, so its leftover settings do not
        // cause another program.
        if (!k.target) continue;
        if (k.target == GL_TEXTURE_2D) {
            const auto known = r().textures.find(unit.bound2D);
            if (known != r().textures.end()) {
                k.hasAlpha = known->second.hasAlpha;
                k.clampS = known->second.clampS;
                k.clampT = known->second.clampT;
            }
        }
        k.sphereS = unit.genS && unit.genModeS == GL_SPHERE_MAP;
        k.sphereT = unit.genT && unit.genModeT == GL_SPHERE_MAP;
        // Only whether the matrix matters is recorded. Its values go through a uniform, so a
        // moving texture matrix does not build a program per frame; the LOD bias below is treated
        // the same way.
        k.textureMatrix = !isIdentity(s.texture[u].top());
        k.lodBias = unit.lodBias != 0.0f;
        // Register combiners take the place of the texture environment, so its settings would only
        // split the cache into equal programs.
        if (key.combinerSetUp) continue;
        k.envMode = unit.envMode;
        if (unit.envMode == GL_COMBINE || unit.envMode == GL_COMBINE4_NV) {
            const CombineState& c = unit.combine;
            k.rgbFunction = c.rgbFunction;
            k.alphaFunction = c.alphaFunction;
            for (int i = 0; i < 4; ++i) {
                k.rgbSource[i] = c.rgbSource[i];
                k.alphaSource[i] = c.alphaSource[i];
                k.rgbOperand[i] = c.rgbOperand[i];
                k.alphaOperand[i] = c.alphaOperand[i];
            }
            k.scaled = c.rgbScale != 1.0f || c.alphaScale != 1.0f;
        }
    }
    return key;
}

// Returns the shader's name, or 0 with the driver's message in log, cut to 2047 characters. A
// failed shader is deleted here, so the caller has only a non-zero result to free.
GLuint compileShader(GLenum type, const std::string& source, std::string& log) {
    const Es2Driver& gl = r().gl;
    const GLuint shader = gl.createShader(type);
    const char* text = source.c_str();
    gl.shaderSource(shader, 1, &text, nullptr);
    gl.compileShader(shader);
    GLint ok = 0;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = "";
        gl.getShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log = buffer;
        gl.deleteShader(shader);
        return 0;
    }
    return shader;
}

// Writes, compiles and links the program for a key. A failure to compile or link is printed and
// gives a Program with name 0, which prepareDraw caches and skips. A success leaves the new
// program in use, with currentProgram updated to match.
Program buildProgram(const ShaderKey& key) {
    Renderer& R = r();
    Program program;
    // -1 is GL's location for an absent uniform, so a build that fails early leaves no random
    // locations behind.
    std::fill(std::begin(program.uniforms), std::end(program.uniforms), -1);
    // Emptied so that a key without combiners does not hand the last program's combiner text to
    // writeFragmentShader.
    R.combinerBody.clear();
    if (key.combinerSetUp) {
        // The combiners' own record of the fixed-function state they read: the unit targets and fog.
        ::FixedFunctionState around;
        for (int u = 0; u < emulatedTextureUnits && u < textureUnits; ++u) around.targets[u] = key.units[u].target;
        around.fogMode = key.fogMode;
        // The first of two steps: the set-up becomes instruction text, which
        // translateCombinerProgram then turns into GLSL. A problem here skips the second step.
        generateCombinerProgram(R.combinerSetUps[key.combinerSetUp - 1], around, R.combinerText, R.combinerProblem);
        bool bias[textureUnits];
        for (int u = 0; u < textureUnits; ++u) bias[u] = key.units[u].lodBias != 0;
        std::string problem = R.combinerProblem;
        if (problem.empty()) translateCombinerProgram(R.combinerText, bias, R.combinerBody, problem);
        if (!problem.empty()) {
            // As the fragment-program emulation does: the lit colour, with alpha 0.
            std::fprintf(stderr, "OpenGL ES 2 renderer: a register-combiner set-up cannot be drawn (%s)\n",
                         problem.c_str());
            // The set-up still gets a program, which is cached under its key, so the message above
            // is not repeated at each draw.
            R.combinerBody = "    previous = vec4(v_color.rgb, 0.0);\n";
        }
    }
    writeVertexShader(key, R.vertexSource);
    writeFragmentShader(key, R.combinerBody, R.fragmentSource);
    // Counted before compiling, so builds that fail below are included in what es2ProgramsCompiled
    // reports.
    ++R.compiled;
    // QUORVEL_ES2_SHADERS=1 lists every program's sources as it is made: what a state compiles to.
    if (const char* list = std::getenv("QUORVEL_ES2_SHADERS"); list && *list == '1')
        std::fprintf(stderr, "--- program %d\n%s--\n%s", R.compiled, R.vertexSource.c_str(), R.fragmentSource.c_str());

    std::string log;
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, R.vertexSource, log);
    // Not tried when the vertex shader failed, so log holds the message that belongs to the source
    // printed below.
    const GLuint fragment = vertex ? compileShader(GL_FRAGMENT_SHADER, R.fragmentSource, log) : 0;
    if (!vertex || !fragment) {
        std::fprintf(stderr, "OpenGL ES 2 renderer: a generated shader does not compile: %s\n%s\n", log.c_str(),
                     vertex ? R.fragmentSource.c_str() : R.vertexSource.c_str());
        if (vertex) R.gl.deleteShader(vertex);
        return program;
    }
    const Es2Driver& gl = R.gl;
    const GLuint name = gl.createProgram();
    gl.attachShader(name, vertex);
    gl.attachShader(name, fragment);
    // Attribute locations take effect at linking, so they are bound before it. They are the same
    // in each program, which lets the driver's array state carry over when the program changes.
    gl.bindAttribLocation(name, positionAttribute, "a_position");
    gl.bindAttribLocation(name, normalAttribute, "a_normal");
    gl.bindAttribLocation(name, colorAttribute, "a_color");
    for (int u = 0; u < textureUnits; ++u)
        gl.bindAttribLocation(name, texCoordAttribute0 + u, ("a_texCoord" + std::to_string(u)).c_str());
    gl.linkProgram(name);
    // A shader attached to a program is only marked for deletion and goes with that program, so
    // its name need not be remembered.
    gl.deleteShader(vertex);
    gl.deleteShader(fragment);
    GLint linked = 0;
    gl.getProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        char buffer[2048] = "";
        gl.getProgramInfoLog(name, sizeof buffer, nullptr, buffer);
        std::fprintf(stderr, "OpenGL ES 2 renderer: a generated program does not link: %s\n", buffer);
        gl.deleteProgram(name);
        return program;
    }
    program.name = name;
    for (int i = 0; i < uniformCount; ++i) program.uniforms[i] = gl.getUniformLocation(name, R.names[i].c_str());
    // glUniform1i acts on the program in use, hence the switch. A program keeps its sampler
    // values, so tying u_texture0 to unit 0, u_texture1 to unit 1 and so on is needed only once.
    gl.useProgram(name);
    R.currentProgram = name;
    for (int u = 0; u < textureUnits; ++u)
        if (program.uniforms[uTexture0 + u] >= 0) gl.uniform1i(program.uniforms[uTexture0 + u], u);
    return program;
}

// Sends the values behind a key to the program, which must be in use. This happens at each draw,
// because the state may have changed while another program was current. The location tests save
// the work for values the program does not read; the driver itself ignores location -1.
void setUniforms(const Program& p, const ShaderKey& key) {
    const Renderer& R = r();
    const FixedFunctionState& s = R.ff;
    const Es2Driver& gl = R.gl;
    const GLint* u = p.uniforms;
    const Matrix& modelview = s.modelview.top();
    // The right-hand matrix applies first, so a point goes to eye space and is then projected.
    const Matrix mvp = multiply(s.projection.top(), modelview);
    gl.uniformMatrix4fv(u[uModelviewProjection], 1, GL_FALSE, mvp.data());
    if (u[uModelview] >= 0) gl.uniformMatrix4fv(u[uModelview], 1, GL_FALSE, modelview.data());
    if (u[uNormalMatrix] >= 0) gl.uniformMatrix3fv(u[uNormalMatrix], 1, GL_FALSE, normalMatrix(modelview).data());
    for (int t = 0; t < textureUnits; ++t) {
        if (u[uTextureMatrix0 + t] >= 0) gl.uniformMatrix4fv(u[uTextureMatrix0 + t], 1, GL_FALSE, s.texture[t].top().data());
        if (u[uEnvColor0 + t] >= 0) gl.uniform4fv(u[uEnvColor0 + t], 1, s.units[t].envColor);
        if (u[uLodBias0 + t] >= 0) gl.uniform1f(u[uLodBias0 + t], s.units[t].lodBias);
        if (u[uTextureSize0 + t] >= 0) {
            // A texture without a record counts as 1 by 1, which keeps the size from being zero.
            const auto known = R.textures.find(s.units[t].bound2D);
            const float size[4] = {known != R.textures.end() ? known->second.width : 1.0f,
                                   known != R.textures.end() ? known->second.height : 1.0f, 0, 0};
            gl.uniform4fv(u[uTextureSize0 + t], 1, size);
        }
        if (u[uCombineScale0 + t] >= 0) {
            const CombineState& c = s.units[t].combine;
            // The RGB scale three times and then the alpha scale, in the layout of a colour.
            const float scale[4] = {c.rgbScale, c.rgbScale, c.rgbScale, c.alphaScale};
            gl.uniform4fv(u[uCombineScale0 + t], 1, scale);
        }
    }
    if (key.lighting) {
        const Material& m = s.material;
        // The share of the lit colour that depends on no light: emission 0.1, scene ambient 0.2
        // and material ambient 0.5 give 0.1 + 0.2 * 0.5 = 0.2. The alpha is that of the diffuse
        // material, as in GL's lighting.
        const float scene[4] = {m.emission[0] + s.sceneAmbient[0] * m.ambient[0],
                                m.emission[1] + s.sceneAmbient[1] * m.ambient[1],
                                m.emission[2] + s.sceneAmbient[2] * m.ambient[2], m.diffuse[3]};
        gl.uniform4fv(u[uSceneColor], 1, scene);
        for (int i = 0; i < lightCount; ++i) {
            if (!key.lights[i]) continue;
            const Light& light = s.lights[i];
            float position[4];
            std::copy(light.position, light.position + 4, position);
            // A w other than 0 or 1 scales the position: (4, 2, 0, 2) is sent with xyz (2, 1, 0).
            // With w = 0 the xyz is a direction and must not be divided.
            if (position[3] != 0.0f && position[3] != 1.0f)
                for (int c = 0; c < 3; ++c) position[c] /= position[3];
            gl.uniform4fv(u[uLightPosition0 + i], 1, position);
            // Light and material colours are multiplied here, once per draw, so the shader
            // receives the finished products.
            const float ambient[3] = {light.ambient[0] * m.ambient[0], light.ambient[1] * m.ambient[1],
                                      light.ambient[2] * m.ambient[2]};
            const float diffuse[3] = {light.diffuse[0] * m.diffuse[0], light.diffuse[1] * m.diffuse[1],
                                      light.diffuse[2] * m.diffuse[2]};
            gl.uniform3fv(u[uLightAmbient0 + i], 1, ambient);
            gl.uniform3fv(u[uLightDiffuse0 + i], 1, diffuse);
            if (u[uLightAttenuation0 + i] >= 0) gl.uniform3fv(u[uLightAttenuation0 + i], 1, light.attenuation);
            if (u[uLightSpotDirection0 + i] >= 0) {
                float direction[3];
                std::copy(light.spotDirection, light.spotDirection + 3, direction);
                const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                               direction[2] * direction[2]);
                // A zero direction cannot be normalised and is sent as it is, which avoids NaN in
                // the uniform.
                if (length > 0.0f)
                    for (float& c : direction) c /= length;
                gl.uniform3fv(u[uLightSpotDirection0 + i], 1, direction);
                // The cutoff angle goes as its cosine: 60 degrees is sent as 0.5.
                const float spot[4] = {std::cos(light.spotCutoff * 3.14159265358979323846f / 180.0f),
                                       light.spotExponent, 0, 0};
                gl.uniform4fv(u[uLightSpot0 + i], 1, spot);
            }
        }
    }
    if (u[uFogColor] >= 0) gl.uniform4fv(u[uFogColor], 1, s.fogColor);
    if (u[uFogParams] >= 0) {
        const float range = s.fogEnd - s.fogStart;
        // The last component is the reciprocal of the linear fog range: start 10 and end 50 give 1
        // / 40 = 0.025. Equal distances send 0 instead of an infinity.
        const float params[4] = {s.fogDensity, s.fogStart, s.fogEnd, range != 0.0f ? 1.0f / range : 0.0f};
        gl.uniform4fv(u[uFogParams], 1, params);
    }
    if (u[uAlphaReference] >= 0) gl.uniform1f(u[uAlphaReference], s.alphaReference);
    if (u[uCombinerConstant0] >= 0) gl.uniform4fv(u[uCombinerConstant0], 1, recordedCombinerConstant(0));
    if (u[uCombinerConstant1] >= 0) gl.uniform4fv(u[uCombinerConstant1], 1, recordedCombinerConstant(1));
}

// The bytes of one component; types not listed, GL_FLOAT and GL_UNSIGNED_INT among them, count as
// 4.
std::size_t typeSize(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT: return 2;
    default: return 4;
    }
}

// Where an array's data starts for the driver: its own memory, or (WebGL) a copy of its first
// `vertexCount` vertices in the stream buffer, whose offset is returned as the pointer.
const void* arrayData(const ClientArray& array, GLsizei vertexCount) {
    Renderer& R = r();
    if (!R.arraysInBuffers) return array.pointer;
    const std::size_t element = typeSize(array.type) * static_cast<std::size_t>(array.size);
    // A stride of 0 means tightly packed elements, as in GL.
    const std::size_t stride = array.stride ? static_cast<std::size_t>(array.stride) : element;
    // The last vertex counts only its own element, since the caller's memory may end right after
    // it. Three vertices of 12 bytes at stride 16 take 2 * 16 + 12 = 44 bytes.
    const std::size_t bytes = vertexCount > 0 ? stride * static_cast<std::size_t>(vertexCount - 1) + element : 0;
    // Starts each copy at a multiple of 4, because WebGL wants offsets aligned to the component
    // size: after 10 bytes the next copy starts at (10 + 3) / 4 * 4 = 12.
    const std::size_t offset = (R.staging.size() + 3) / 4 * 4;
    R.staging.resize(offset + bytes);
    std::memcpy(R.staging.data() + offset, array.pointer, bytes);
    // An offset and not an address: with a buffer bound to GL_ARRAY_BUFFER, the driver takes the
    // pointer argument that way.
    return reinterpret_cast<const void*>(offset);
}

// Feeds an attribute from an array or from a constant. A null array, a disabled one or one without
// a pointer takes the constant, which must then not be null; the position may pass null because
// prepareDraw has checked its array first.
void setAttribute(GLuint location, const ClientArray* array, const float* constant, GLsizei vertexCount) {
    Renderer& R = r();
    if (array && array->enabled && array->pointer) {
        // Integer types are read as normalised, so a colour byte of 255 reaches the shader as 1.0.
        const bool normalized = array->type != GL_FLOAT;
        R.gl.vertexAttribPointer(location, array->size, array->type, normalized ? GL_TRUE : GL_FALSE, array->stride,
                                 arrayData(*array, vertexCount));
        if (!R.attributeArrayOn[location]) R.gl.enableVertexAttribArray(location);
        R.attributeArrayOn[location] = true;
        return;
    }
    if (R.attributeArrayOn[location]) R.gl.disableVertexAttribArray(location);
    R.attributeArrayOn[location] = false;
    R.gl.vertexAttrib4fv(location, constant);
}

// Binds the program for the current state and points its attributes at the arrays, whose first
// `vertexCount` vertices the draw reads; false when nothing can be drawn.
bool prepareDraw(GLsizei vertexCount) {
    Renderer& R = r();
    FixedFunctionState& s = R.ff;
    // GL draws nothing without positions, so the draw ends here before a program is looked up or
    // built.
    if (!s.vertexArray.enabled || !s.vertexArray.pointer) return false;
    const ShaderKey key = keyForState();
    auto found = R.programs.find(key);
    // buildProgram leaves the new program in use and records it, so the comparison below does not
    // bind it twice.
    if (found == R.programs.end()) found = R.programs.emplace(key, buildProgram(key)).first;
    const Program& program = found->second;
    if (!program.name) return false;
    if (R.currentProgram != program.name) {
        R.gl.useProgram(program.name);
        R.currentProgram = program.name;
    }
    setUniforms(program, key);

    // Emptied before the first setAttribute, since arrayData derives its offsets from the size of
    // this vector.
    R.staging.clear();
    // The offsets below are into this buffer, filled once the arrays are gathered.
    if (R.arraysInBuffers) R.gl.bindBuffer(GL_ARRAY_BUFFER, R.vertexBuffer);
    // For an array these calls only record where the data will be, an offset into the bound buffer
    // in the WebGL case. The upload can therefore wait until all the arrays are gathered.
    setAttribute(positionAttribute, &s.vertexArray, nullptr, vertexCount);
    const float normal[4] = {s.currentNormal[0], s.currentNormal[1], s.currentNormal[2], 1};
    setAttribute(normalAttribute, key.needsNormal() ? &s.normalArray : nullptr, normal, vertexCount);
    // Under lighting the material gives the colour, so the colour array is left out.
    setAttribute(colorAttribute, key.lighting ? nullptr : &s.colorArray, s.currentColor, vertexCount);
    for (int u = 0; u < textureUnits; ++u) {
        const bool used = key.units[u].target != 0;
        setAttribute(texCoordAttribute0 + u, used ? &s.texCoordArrays[u] : nullptr, s.units[u].currentCoord,
                     vertexCount);
    }
    if (R.arraysInBuffers)
        R.gl.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(R.staging.size()), R.staging.data(), GL_STREAM_DRAW);
    return true;
}

// Draws with indices from client memory or, on WebGL, from the index buffer filled here. With that
// buffer bound the last argument is an offset, and null means its start.
void drawIndexed(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    Renderer& R = r();
    if (!R.arraysInBuffers) return R.gl.drawElements(mode, count, type, indices);
    R.gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, R.indexBuffer);
    R.gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(typeSize(type) * static_cast<std::size_t>(count)),
                    indices, GL_STREAM_DRAW);
    R.gl.drawElements(mode, count, type, nullptr);
}

GLuint indexAt(GLenum type, const void* indices, GLsizei i) {
    if (type == GL_UNSIGNED_INT) return static_cast<const GLuint*>(indices)[i];
    if (type == GL_UNSIGNED_SHORT) return static_cast<const GLushort*>(indices)[i];
    return static_cast<const GLubyte*>(indices)[i];
}

// How many vertices a draw reads: one past its largest index.
GLsizei verticesRead(GLsizei count, GLenum type, const void* indices, GLint first) {
    // The vertices before first are counted too, because arrayData copies from the start of the
    // array and first then stays valid in the copy: first 2 and count 3 give 5.
    if (!indices) return first + count;
    GLuint largest = 0;
    for (GLsizei i = 0; i < count; ++i) largest = std::max(largest, indexAt(type, indices, i));
    return static_cast<GLsizei>(largest) + 1;
}

// GL_QUADS as ES triangles: each quad (a, b, c, d) as (a, b, c) and (a, c, d).
template <typename Index>
void quadTriangles(std::vector<Index>& out, GLsizei count, const auto& vertexAt) {
    out.clear();
    // Stops when fewer than four vertices remain: 10 vertices make quads at 0 and 4, or 12
    // indices, and the last two are dropped, as GL drops an incomplete quad.
    for (GLsizei q = 0; q + 3 < count; q += 4) {
        const Index a = vertexAt(q), b = vertexAt(q + 1), c = vertexAt(q + 2), d = vertexAt(q + 3);
        out.insert(out.end(), {a, b, c, a, c, d});
    }
}

// Draws quads as indexed triangles over the arrays prepareDraw has set up. vertexAt hides whether
// a corner comes from the caller's indices or from counting up from first.
void drawQuads(GLsizei count, GLenum type, const void* indices, GLint first, GLsizei vertexCount) {
    Renderer& R = r();
    const auto vertexAt = [&](GLsizei i) -> GLuint {
        return indices ? indexAt(type, indices, i) : static_cast<GLuint>(first + i);
    };
    // A draw that reads 65536 vertices has 65535 as its largest index, which still fits 16 bits.
    // The test is on vertexCount, so a caller's 32-bit indices are narrowed too where their values
    // allow it.
    if (vertexCount <= 65536) {
        quadTriangles(R.quadIndices16, count, [&](GLsizei i) { return static_cast<GLushort>(vertexAt(i)); });
        drawIndexed(GL_TRIANGLES, static_cast<GLsizei>(R.quadIndices16.size()), GL_UNSIGNED_SHORT,
                    R.quadIndices16.data());
    } else if (R.uintIndices) {
        quadTriangles(R.quadIndices, count, vertexAt);
        drawIndexed(GL_TRIANGLES, static_cast<GLsizei>(R.quadIndices.size()), GL_UNSIGNED_INT, R.quadIndices.data());
    } else {
        unsupported("glDrawArrays", GL_QUADS);
    }
}

// Accepts the modes ES draws itself and GL_QUADS, which drawQuads converts. Others, such as
// GL_QUAD_STRIP, are named and the draw is dropped.
bool drawableMode(const char* entry, GLenum mode) {
    switch (mode) {
    case GL_POINTS:
    case GL_LINES:
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUADS: return true;
    default: unsupported(entry, mode); return false;
    }
}

void APIENTRY drawArrays(GLenum mode, GLint first, GLsizei count) {
    // Checked before prepareDraw, so that an empty or refused draw does not build a program.
    if (count <= 0 || first < 0 || !drawableMode("glDrawArrays", mode)) return;
    const GLsizei vertexCount = verticesRead(count, 0, nullptr, first);
    if (!prepareDraw(vertexCount)) return;
    if (mode == GL_QUADS) return drawQuads(count, 0, nullptr, first, vertexCount);
    r().gl.drawArrays(mode, first, count);
}

void APIENTRY drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (count <= 0 || !indices || !drawableMode("glDrawElements", mode)) return;
    // Quads pass with 32-bit indices even where the driver lacks them, because drawQuads writes
    // indices of its own.
    if (type == GL_UNSIGNED_INT && !r().uintIndices && mode != GL_QUADS) return unsupported("glDrawElements", type);
    // Only WebGL needs the count: its arrays are copied into a buffer up to the largest index.
    const GLsizei vertexCount = r().arraysInBuffers || mode == GL_QUADS ? verticesRead(count, type, indices, 0) : 0;
    if (!prepareDraw(vertexCount)) return;
    if (mode == GL_QUADS) return drawQuads(count, type, indices, 0, vertexCount);
    drawIndexed(mode, count, type, indices);
}

// ----- Immediate mode -------------------------------------------------------------------

void APIENTRY begin(GLenum mode) {
    // Starts a new list of vertices. The mode is not checked until end() hands it to drawArrays.
    Renderer& R = r();
    R.inBegin = true;
    R.beginMode = mode;
    R.immediate.clear();
}

// Takes a copy of the normal, colour and texture coordinates current at this moment, which lets
// them change from vertex to vertex. Outside glBegin/glEnd the call does nothing.
void APIENTRY vertex3fv(const GLfloat* v) {
    Renderer& R = r();
    if (!R.inBegin) return;
    const FixedFunctionState& s = R.ff;
    ImmediateVertex vertex;
    vertex.position[0] = v[0];
    vertex.position[1] = v[1];
    vertex.position[2] = v[2];
    vertex.position[3] = 1;
    std::copy(s.currentNormal, s.currentNormal + 3, vertex.normal);
    std::copy(s.currentColor, s.currentColor + 4, vertex.color);
    for (int u = 0; u < textureUnits; ++u) std::copy(s.units[u].currentCoord, s.units[u].currentCoord + 4, vertex.texCoord[u]);
    R.immediate.push_back(vertex);
}

// Draws the collected vertices through drawArrays, so immediate mode shares the keys, programs and
// quad conversion of the array draws.
void APIENTRY end() {
    Renderer& R = r();
    if (!R.inBegin) return;
    R.inBegin = false;
    if (R.immediate.empty()) return;
    FixedFunctionState& s = R.ff;
    // The vertices draw as arrays of their own; the caller's arrays are back afterwards.
    const ClientArray vertexArray = s.vertexArray, normalArray = s.normalArray, colorArray = s.colorArray;
    ClientArray texCoordArrays[textureUnits];
    std::copy(s.texCoordArrays, s.texCoordArrays + textureUnits, texCoordArrays);
    const GLsizei stride = sizeof(ImmediateVertex);
    // The addresses are taken only now that the list is complete, since appending to the vector
    // could move its storage.
    const ImmediateVertex& first = R.immediate.front();
    s.vertexArray = {true, 4, GL_FLOAT, stride, first.position};
    s.normalArray = {true, 3, GL_FLOAT, stride, first.normal};
    s.colorArray = {true, 4, GL_FLOAT, stride, first.color};
    for (int u = 0; u < textureUnits; ++u) s.texCoordArrays[u] = {true, 4, GL_FLOAT, stride, first.texCoord[u]};
    drawArrays(R.beginMode, 0, static_cast<GLsizei>(R.immediate.size()));
    s.vertexArray = vertexArray;
    s.normalArray = normalArray;
    s.colorArray = colorArray;
    std::copy(texCoordArrays, texCoordArrays + textureUnits, s.texCoordArrays);
}

void APIENTRY normal3fv(const GLfloat* v) { std::copy(v, v + 3, r().ff.currentNormal); }
void APIENTRY texCoord2fv(const GLfloat* v) {
    // Sets unit 0 whichever unit is active, as glTexCoord does. The missing coordinates become r =
    // 0 and q = 1; without q = 1 a texture matrix could not translate the point.
    float* c = r().ff.units[0].currentCoord;
    c[0] = v[0];
    c[1] = v[1];
    c[2] = 0;
    c[3] = 1;
}
void APIENTRY multiTexCoord2fv(GLenum unit, const GLfloat* v) {
    const int u = static_cast<int>(unit) - GL_TEXTURE0;
    if (u < 0 || u >= textureUnits) return unsupported("glMultiTexCoord2fv", unit);
    float* c = r().ff.units[u].currentCoord;
    c[0] = v[0];
    c[1] = v[1];
    c[2] = 0;
    c[3] = 1;
}

// ----- Frame buffers --------------------------------------------------------------------

void APIENTRY genFramebuffers(GLsizei n, GLuint* names) { r().gl.genFramebuffers(n, names); }
void APIENTRY deleteFramebuffers(GLsizei n, const GLuint* names) { r().gl.deleteFramebuffers(n, names); }
void APIENTRY bindFramebuffer(GLenum target, GLuint name) {
    // The window's frame buffer holds the ES context's default; both targets are one in ES 2.
    r().gl.bindFramebuffer(r().gl.blitFramebuffer ? target : GL_FRAMEBUFFER, name);
}
GLenum APIENTRY checkFramebufferStatus(GLenum target) { return r().gl.checkFramebufferStatus(target); }
// Reached through a table built with framebuffers true, which the install gives only when the
// driver's pointer is there.
void APIENTRY blitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1, GLint v1,
                              GLbitfield mask, GLenum filter) {
    r().gl.blitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
}
void APIENTRY genRenderbuffers(GLsizei n, GLuint* names) { r().gl.genRenderbuffers(n, names); }
void APIENTRY deleteRenderbuffers(GLsizei n, const GLuint* names) { r().gl.deleteRenderbuffers(n, names); }
void APIENTRY bindRenderbuffer(GLenum target, GLuint name) { r().gl.bindRenderbuffer(target, name); }
void APIENTRY renderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    r().gl.renderbufferStorage(target, format, width, height);
}
void APIENTRY framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint name) {
    r().gl.framebufferRenderbuffer(target, attachment, renderbufferTarget, name);
}

// Turns SDL's zero for success into a non-zero result.
int swapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

// What the layer offers, in the words the capability flags read.
std::string offeredExtensions(bool framebuffers) {
    std::string list =
        "GL_ARB_multitexture GL_EXT_bgra GL_EXT_texture_env_add GL_EXT_texture_env_combine "
        "GL_ARB_texture_env_combine GL_EXT_compiled_vertex_array GL_NV_texture_env_combine4 "
        "GL_EXT_texture_lod_bias GL_ARB_texture_cube_map GL_NV_register_combiners GL_ARB_texture_env_dot3";
    // Follows the same flag that fills the framebuffer entries in rendererTable, so a caller that
    // finds the extension also finds its functions.
    if (framebuffers) list += " GL_ARB_framebuffer_object";
    return list;
}

GlDispatch rendererTable(bool framebuffers) {
    GlDispatch t{};
// Takes the function that has the member's own name, so each core entry needs one in scope here,
// or the table does not compile.
#define QUORVEL_ES2_CORE(member, function) t.member = &member;
    QUORVEL_GL_CORE_ENTRIES(QUORVEL_ES2_CORE)
#undef QUORVEL_ES2_CORE
    t.activeTexture = &activeTexture;
    t.clientActiveTexture = &clientActiveTexture;
    t.multiTexCoord2fv = &multiTexCoord2fv;
    t.lockArrays = &lockArrays;
    t.unlockArrays = &unlockArrays;
    if (framebuffers) {
        t.genFramebuffers = &genFramebuffers;
        t.deleteFramebuffers = &deleteFramebuffers;
        t.bindFramebuffer = &bindFramebuffer;
        t.checkFramebufferStatus = &checkFramebufferStatus;
        t.blitFramebuffer = &blitFramebuffer;
        t.genRenderbuffers = &genRenderbuffers;
        t.deleteRenderbuffers = &deleteRenderbuffers;
        t.bindRenderbuffer = &bindRenderbuffer;
        t.renderbufferStorage = &renderbufferStorage;
        t.framebufferRenderbuffer = &framebufferRenderbuffer;
    }
    return t;
}

}  // namespace

// ----- Matrix helpers -------------------------------------------------------------------

Matrix multiply(const Matrix& a, const Matrix& b) {
    // Multiplies a by b in column-major storage, where the element of a row and column sits at
    // column * 4 + row. The result is built apart from the operands, so it may be assigned to one
    // of them, as multiplyCurrent does.
    Matrix out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    return out;
}

// Keeps normals at right angles to their surfaces under uneven scaling. For a scale of 2 in x
// alone the determinant is 2, A is 1 and E is 2, so x is scaled by 0.5 and y by 1.
std::array<float, 9> normalMatrix(const Matrix& m) {
    // The cofactors of the upper 3×3 over its determinant: the inverse, transposed.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float determinant = a * A + b * B + c * C;
    // A singular matrix has no inverse; zeros are returned in place of infinities.
    const float s = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    // The cofactor matrix over the determinant is the inverse transposed; column-major, its
    // first column is the cofactors of the first column, (A, D, G).
    return {A * s, D * s, G * s, B * s, E * s, H * s, C * s, F * s, I * s};
}

// Writes out while still reading in, so the two must not overlap. A fourth component of 0 leaves
// the translation out.
void transformPoint(const Matrix& m, const float in[4], float out[4]) {
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

}  // namespace es2

// Builds the renderer aside in next and stores it only after the checks pass. A failure returns
// false with the reason in why and leaves the renderer, glCaps and the dispatch table as they
// were. The ES context must be current, because the loader and the queries go to it.
bool installEs2Renderer(void* (*getProcAddress)(const char* name), std::string& why) {
    auto next = std::make_unique<es2::Renderer>();
    if (const char* missing = loadEs2Driver(next->gl, getProcAddress)) {
        why = std::string("the context has no ") + missing;
        return false;
    }
    const char* driverVersion = reinterpret_cast<const char*>(next->gl.getString(GL_VERSION));
    // A desktop context can have the required functions as well, so the version string decides.
    if (!driverVersion || std::strncmp(driverVersion, "OpenGL ES", 9) != 0) {
        why = std::string("the context is not OpenGL ES (") + (driverVersion ? driverVersion : "no version") + ")";
        return false;
    }
    const char* driverExtensions = reinterpret_cast<const char*>(next->gl.getString(GL_EXTENSIONS));
    const bool es3 = std::strncmp(driverVersion, "OpenGL ES 3", 11) == 0;
    next->uintIndices = es3 || hasExtension(driverExtensions, "GL_OES_element_index_uint");
    next->readDepth = hasExtension(driverExtensions, "GL_NV_read_depth");
    // The blit is kept on ES 3 alone, since a lookup may return an address for a function the
    // context does not support. From here on its pointer stands for framebuffer support in the
    // rest of the layer.
    if (!es3) next->gl.blitFramebuffer = nullptr;
    const bool framebuffers = next->gl.blitFramebuffer != nullptr;
    next->arraysInBuffers = std::strstr(driverVersion, "WebGL") != nullptr;
    // The two stream buffers exist only for WebGL; elsewhere their names stay 0 and the draws read
    // client memory.
    if (next->arraysInBuffers) {
        next->gl.genBuffers(1, &next->vertexBuffer);
        next->gl.genBuffers(1, &next->indexBuffer);
    }
    GLint alphaBits = 0;
    next->gl.getIntegerv(GL_ALPHA_BITS, &alphaBits);
    next->frameHasAlpha = alphaBits > 0;
    next->extensions = es2::offeredExtensions(framebuffers);
    next->version = std::string("1.3 (shader renderer on ") + driverVersion + ")";
    // GL starts light 0 with a white diffuse colour, unlike the other lights, and a caller may
    // rely on it without setting one.
    next->ff.lights[0].diffuse[0] = next->ff.lights[0].diffuse[1] = next->ff.lights[0].diffuse[2] = 1.0f;
    GLint size = 0;
    next->gl.getIntegerv(GL_MAX_TEXTURE_SIZE, &size);

    // Stored before the table is installed, because the table's functions reach the renderer
    // through r().
    es2::renderer = std::move(next);
    GlDispatch table = es2::rendererTable(framebuffers);
    GlCaps& caps = glCaps;
    caps = GlCaps{};
    // Starts at the third entry, so this loop leaves the first two flags as GlCaps{} made them.
    // The flags are set from the layer's own extension list and not from the driver's.
    for (std::size_t i = 2; i < glCapsFlagCount; ++i)
        caps.*glCapsFlags[i].flag = hasExtension(es2::renderer->extensions.c_str(), glCapsFlags[i].extension);
    caps.maxTextureUnits = es2::textureUnits;
    caps.maxTextureSize = size;
    // Setting the interval to its present value changes nothing but shows whether the driver
    // accepts one. Only then is the swap entry offered.
    if (SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0) {
        caps.WGL_EXT_swap_control = 1;
        table.swapInterval = &es2::swapInterval;
    }
    installCombinerRecording(caps, table);
    installDriverGlDispatch(table);
    return true;
}

// Deletes the programs and buffers, so it has to run while their context is still current. The
// renderer object stays, and with the cache emptied and the buffer names zeroed a second call
// deletes nothing twice.
void releaseEs2Renderer() {
    if (!es2::renderer) return;
    for (auto& [key, program] : es2::renderer->programs)
        if (program.name) es2::renderer->gl.deleteProgram(program.name);
    es2::renderer->programs.clear();
    es2::renderer->currentProgram = 0;
    for (GLuint* buffer : {&es2::renderer->vertexBuffer, &es2::renderer->indexBuffer})
        if (*buffer) es2::renderer->gl.deleteBuffers(1, buffer);
    es2::renderer->vertexBuffer = es2::renderer->indexBuffer = 0;
}

// A renderer can still exist when another table is in use, so the dispatch entry is compared as
// well: the layer is active only while glBegin leads here.
bool es2RendererActive() { return es2::renderer != nullptr && glDispatch.begin == &es2::begin; }

// Counts for the present renderer only, and 0 without one. Releasing the programs does not lower
// the count.
int es2ProgramsCompiled() { return es2::renderer ? es2::renderer->compiled : 0; }
