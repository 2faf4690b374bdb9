/*
 * Turns a ShaderKey into GLSL ES 1.00 text, line by line. The vertex writer lights the vertex or
 * takes its colour, generates and transforms texture coordinates, and hands them on with the fog
 * distance. The fragment writer carries one running colour, `previous`, through the enabled units
 * in order, then fog, then the alpha test. Both walk the same key under matching conditions, so
 * the varyings of the two shaders agree. Uniform names end in the unit or light number, so a
 * rename must be matched wherever they are looked up.
 */
#include "platform/es2/shader_key.h"

#include <cstdarg>
#include <cstdio>

namespace es2 {

// Must be true for each use of `eye` in writeVertexShader (light vectors, sphere mapping, fog
// distance); otherwise the shader names an undeclared variable and fails to compile.
bool ShaderKey::needsEyePosition() const {
    if (lighting || fogMode) return true;
    for (const UnitKey& u : units)
        if (u.target && (u.sphereS || u.sphereT)) return true;
    return false;
}

bool ShaderKey::needsNormal() const {
    if (lighting) return true;
    for (const UnitKey& u : units)
        if (u.target && (u.sphereS || u.sphereT)) return true;
    return false;
}

// Folds the key in byte by byte, xor then multiply. It agrees with operator==, which compares the
// same bytes; a field that introduced padding would break both.
std::size_t ShaderKeyHash::operator()(const ShaderKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    std::size_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

namespace {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) { out_.clear(); }
    // The buffer holds 511 characters and vsnprintf cuts off the rest, so long text has to go
    // through raw(). The attribute counts `this` as argument 1, which makes the format argument 2.
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        out_ += buffer;
        out_ += '\n';
    }
    void raw(const std::string& text) { out_ += text; }

private:
    std::string& out_;
};

}  // namespace

void writeVertexShader(const ShaderKey& key, std::string& out) {
    Writer w(out);
    const bool eye = key.needsEyePosition();
    const bool normal = key.needsNormal();
    w("#version 100");
    w("attribute vec4 a_position;");
    if (normal) w("attribute vec3 a_normal;");
    if (!key.lighting) w("attribute vec4 a_color;");
    w("uniform mat4 u_modelviewProjection;");
    if (eye) w("uniform mat4 u_modelview;");
    if (normal) w("uniform mat3 u_normalMatrix;");
    w("varying vec4 v_color;");
    if (key.fogMode) w("varying float v_fogCoord;");
    for (int u = 0; u < textureUnits; ++u) {
        const UnitKey& unit = key.units[u];
        // Names keep the unit's own number across gaps: with units 0 and 2 enabled, the shader has
        // a_texCoord0 and a_texCoord2.
        if (!unit.target) continue;
        w("attribute vec4 a_texCoord%d;", u);
        w("varying vec4 v_texCoord%d;", u);
        if (unit.textureMatrix) w("uniform mat4 u_textureMatrix%d;", u);
    }
    if (key.lighting) {
        w("uniform vec4 u_sceneColor;");
        for (int i = 0; i < lightCount; ++i) {
            if (!key.lights[i]) continue;
            w("uniform vec4 u_lightPosition%d;", i);
            w("uniform vec3 u_lightAmbient%d;", i);
            w("uniform vec3 u_lightDiffuse%d;", i);
            if (key.lights[i] >= 2) w("uniform vec3 u_lightAttenuation%d;", i);
            if (key.lights[i] == 3) {
                w("uniform vec3 u_lightSpotDirection%d;", i);
                w("uniform vec4 u_lightSpot%d;", i);  // cosine of the cut-off, exponent
            }
        }
    }
    w("void main() {");
    w("    gl_Position = u_modelviewProjection * a_position;");
    if (eye) w("    vec4 eye = u_modelview * a_position;");
    if (normal) {
        w("    vec3 normal = u_normalMatrix * a_normal;");
        if (key.normalize) w("    normal = normalize(normal);");
    }
    if (key.lighting) {
        w("    vec3 color = u_sceneColor.rgb;");
        for (int i = 0; i < lightCount; ++i) {
            if (!key.lights[i]) continue;
            w("    {");
            if (key.lights[i] == 1) {
                w("        vec3 toLight = normalize(u_lightPosition%d.xyz);", i);
                w("        float reach = 1.0;");
            } else {
                w("        vec3 toLight = u_lightPosition%d.xyz - eye.xyz;", i);
                w("        float distance = length(toLight);");
                w("        toLight /= distance;");
                w("        vec3 k = u_lightAttenuation%d;", i);
                w("        float reach = 1.0 / (k.x + k.y * distance + k.z * distance * distance);");
                if (key.lights[i] == 3) {
                    // -toLight points from the light to the vertex, so `along` is the cosine of
                    // the angle off the spot's axis. A 60 degree cut-off gives 0.5: a vertex at 45
                    // degrees (0.71) is lit, one at 75 (0.26) is not. The max keeps pow from a
                    // negative base, which GLSL leaves undefined.
                    w("        float along = dot(-toLight, u_lightSpotDirection%d);", i);
                    w("        reach *= along >= u_lightSpot%d.x ? pow(max(along, 0.0), u_lightSpot%d.y) : 0.0;", i, i);
                }
            }
            w("        float facing = max(dot(normal, toLight), 0.0);");
            // The ambient term is scaled by reach too, so it fades with distance and stops outside
            // a spot's cone, but it ignores which way the surface faces.
            w("        color += reach * (u_lightAmbient%d + facing * u_lightDiffuse%d);", i, i);
            w("    }");
        }
        w("    v_color = clamp(vec4(color, u_sceneColor.a), 0.0, 1.0);");
    } else {
        w("    v_color = clamp(a_color, 0.0, 1.0);");
    }
    bool sphere = false;
    for (const UnitKey& u : key.units) sphere = sphere || (u.target && (u.sphereS || u.sphereT));
    if (sphere) {
        // For a vertex straight ahead whose unit normal faces the viewer, reflected is (0, 0, 1),
        // m is 2 * sqrt(4) = 4 and the coordinate is (0.5, 0.5), the centre of the picture.
        w("    vec3 reflected = reflect(normalize(eye.xyz), normal);");
        w("    float m = 2.0 * sqrt(reflected.x * reflected.x + reflected.y * reflected.y +");
        w("                         (reflected.z + 1.0) * (reflected.z + 1.0));");
        w("    vec2 sphereCoord = reflected.xy / m + 0.5;");
    }
    for (int u = 0; u < textureUnits; ++u) {
        const UnitKey& unit = key.units[u];
        if (!unit.target) continue;
        w("    vec4 texCoord%d = a_texCoord%d;", u, u);
        // Generated values replace s or t before the texture matrix is applied, so the matrix
        // moves them as well.
        if (unit.sphereS) w("    texCoord%d.s = sphereCoord.s;", u);
        if (unit.sphereT) w("    texCoord%d.t = sphereCoord.t;", u);
        if (unit.textureMatrix) w("    texCoord%d = u_textureMatrix%d * texCoord%d;", u, u, u);
        w("    v_texCoord%d = texCoord%d;", u, u);
    }
    if (key.fogMode) w("    v_fogCoord = abs(eye.z);");
    w("}");
}

namespace {

// The returned text may sit in one static buffer that the next call overwrites, so callers copy it
// into a std::string at once. An unrecognised source reads as `previous`.
const char* sourceExpression(GLenum source, int unit) {
    static char buffer[32];
    switch (source) {
    case GL_TEXTURE: std::snprintf(buffer, sizeof buffer, "texel%d", unit); return buffer;
    case GL_CONSTANT: std::snprintf(buffer, sizeof buffer, "u_envColor%d", unit); return buffer;
    case GL_PRIMARY_COLOR: return "v_color";
    case GL_PREVIOUS: return "previous";
    case GL_ZERO: return "vec4(0.0)";
    default: return "previous";
    }
}

// Argument i of a combine function: the source's colour or alpha, inverted or not.
std::string rgbArgument(const UnitKey& k, int i, int unit) {
    const std::string s = sourceExpression(k.rgbSource[i], unit);
    switch (k.rgbOperand[i]) {
    case GL_ONE_MINUS_SRC_COLOR: return "(1.0 - " + s + ".rgb)";
    case GL_SRC_ALPHA: return "vec3(" + s + ".a)";
    case GL_ONE_MINUS_SRC_ALPHA: return "vec3(1.0 - " + s + ".a)";
    default: return s + ".rgb";
    }
}

std::string alphaArgument(const UnitKey& k, int i, int unit) {
    const std::string s = sourceExpression(k.alphaSource[i], unit);
    return k.alphaOperand[i] == GL_ONE_MINUS_SRC_ALPHA ? "(1.0 - " + s + ".a)" : s + ".a";
}

bool isDot3(std::uint32_t function) {
    return function == GL_DOT3_RGB_EXT || function == GL_DOT3_RGBA_EXT || function == GL_DOT3_RGB_ARB ||
           function == GL_DOT3_RGBA_ARB;
}

// Builds one expression from argument texts, for colour or alpha alike, since the GLSL operators
// used accept both vec3 and float. Arguments 2 and 3 are fetched only by the functions that use
// them.
template <typename Argument>
std::string combineFunction(std::uint32_t function, bool four, Argument argument) {
    const std::string a0 = argument(0), a1 = argument(1);
    switch (function) {
    case GL_REPLACE: return a0;
    case GL_ADD:
        return four ? "(" + a0 + " * " + a1 + " + " + argument(2) + " * " + argument(3) + ")" : "(" + a0 + " + " + a1 + ")";
    case GL_ADD_SIGNED:
        return four ? "(" + a0 + " * " + a1 + " + " + argument(2) + " * " + argument(3) + " - 0.5)"
                    : "(" + a0 + " + " + a1 + " - 0.5)";
    // GL weights a0 by a2, while mix weights its second operand, hence the swapped order: a0 = 1,
    // a1 = 0, a2 = 0.25 gives 0.25.
    case GL_INTERPOLATE: return "mix(" + a1 + ", " + a0 + ", " + argument(2) + ")";
    case GL_SUBTRACT: return "(" + a0 + " - " + a1 + ")";
    default: return "(" + a0 + " * " + a1 + ")";  // GL_MODULATE
    }
}

// Emits one unit's lookup and environment. It reads and updates the `previous` that main has
// declared, so units must be written in ascending order.
void writeUnit(Writer& w, const UnitKey& k, int u) {
    char bias[24] = "";
    if (k.lodBias) std::snprintf(bias, sizeof bias, ", u_lodBias%d", u);
    // A cube map is looked up by direction and ignores q. texture2DProj divides by the last
    // component of its vec3, so xyw puts q there: s = 3, q = 2 samples at 1.5.
    if (k.target == GL_TEXTURE_CUBE_MAP)
        w("    vec4 texel%d = textureCube(u_texture%d, v_texCoord%d.xyz%s);", u, u, u, bias);
    else
        w("    vec4 texel%d = texture2DProj(u_texture%d, v_texCoord%d.xyw%s);", u, u, u, bias);
    if (!k.hasAlpha) w("    texel%d.a = 1.0;", u);
    if (k.target == GL_TEXTURE_2D && (k.clampS || k.clampT)) {
        // GL_CLAMP filters the edge texels half with the black border: the border's share, at
        // most a half texel in from each edge of the first level, fades the texel to nothing.
        w("    {");
        // `at` is the position in texels. With 64 texels, s = 0 or s = 1 gives a border of 0.5 and
        // keeps half; from half a texel inside the edge the texel is whole. A corner clamped on
        // both axes keeps 0.25.
        w("        vec2 at = clamp(v_texCoord%d.xy / v_texCoord%d.w, 0.0, 1.0) * u_textureSize%d.xy;", u, u, u);
        w("        vec2 border = max(vec2(0.5) - at, 0.0) + max(at - u_textureSize%d.xy + 0.5, 0.0);", u);
        w("        float kept = 1.0;");
        if (k.clampS) w("        kept *= 1.0 - border.x;");
        if (k.clampT) w("        kept *= 1.0 - border.y;");
        w(k.hasAlpha ? "        texel%d *= kept;" : "        texel%d.rgb *= kept;", u);
        w("    }");
    }
    switch (k.envMode) {
    case GL_REPLACE:
        // A picture without alpha replaces the colour and leaves the fragment's alpha.
        if (k.hasAlpha) w("    previous = texel%d;", u);
        else w("    previous.rgb = texel%d.rgb;", u);
        break;
    case GL_DECAL: w("    previous.rgb = mix(previous.rgb, texel%d.rgb, texel%d.a);", u, u); break;
    case GL_BLEND:
        w("    previous = vec4(mix(previous.rgb, u_envColor%d.rgb, texel%d.rgb), previous.a * texel%d.a);", u, u, u);
        break;
    case GL_ADD:
        w("    previous = clamp(vec4(previous.rgb + texel%d.rgb, previous.a * texel%d.a), 0.0, 1.0);", u, u);
        break;
    case GL_COMBINE:
    case GL_COMBINE4_NV: {
        const bool four = k.envMode == GL_COMBINE4_NV;
        const auto rgb = [&](int i) { return rgbArgument(k, i, u); };
        const auto alpha = [&](int i) { return alphaArgument(k, i, u); };
        std::string rgbValue, alphaValue;
        if (isDot3(k.rgbFunction)) {
            // Arguments are centred on 0.5 before the product: two vectors stored as (0.5, 0.5, 1)
            // give 4 * 0.25 = 1.
            rgbValue = "vec3(4.0 * dot(" + rgb(0) + " - 0.5, " + rgb(1) + " - 0.5))";
        } else {
            rgbValue = combineFunction(k.rgbFunction, four, rgb);
        }
        // The RGBA forms copy the dot product to alpha and ignore the alpha function, which needs
        // combined.rgb assigned first.
        if (k.rgbFunction == GL_DOT3_RGBA_EXT || k.rgbFunction == GL_DOT3_RGBA_ARB)
            alphaValue = "combined.r";
        else
            alphaValue = combineFunction(k.alphaFunction, four, alpha);
        w("    {");
        // Both results go to a local first, so the alpha expression still sees the incoming
        // `previous`.
        w("        vec4 combined;");
        w("        combined.rgb = %s;", rgbValue.c_str());
        w("        combined.a = %s;", alphaValue.c_str());
        if (k.scaled) w("        combined *= u_combineScale%d;", u);
        w("        previous = clamp(combined, 0.0, 1.0);");
        w("    }");
        break;
    }
    default: w("    previous *= texel%d;", u); break;  // GL_MODULATE
    }
}

}  // namespace

void writeFragmentShader(const ShaderKey& key, const std::string& combinerGlsl, std::string& out) {
    Writer w(out);
    w("#version 100");
    w("#ifdef GL_FRAGMENT_PRECISION_HIGH");
    w("precision highp float;");
    w("#else");
    w("precision mediump float;");
    w("#endif");
    w("varying vec4 v_color;");
    if (key.fogMode) {
        w("varying float v_fogCoord;");
        w("uniform vec4 u_fogColor;");
        w("uniform vec4 u_fogParams;");  // density, start, end, 1 / (end - start)
    }
    for (int u = 0; u < textureUnits; ++u) {
        const UnitKey& unit = key.units[u];
        if (!unit.target) continue;
        w("varying vec4 v_texCoord%d;", u);
        w("uniform %s u_texture%d;", unit.target == GL_TEXTURE_CUBE_MAP ? "samplerCube" : "sampler2D", u);
        if (unit.lodBias) w("uniform float u_lodBias%d;", u);
        if (unit.target == GL_TEXTURE_2D && (unit.clampS || unit.clampT)) w("uniform vec4 u_textureSize%d;", u);
        if (key.combinerSetUp) continue;
        w("uniform vec4 u_envColor%d;", u);
        if (unit.scaled) w("uniform vec4 u_combineScale%d;", u);
    }
    if (key.alphaFunction) w("uniform float u_alphaReference;");
    if (key.combinerSetUp) {
        w("uniform vec4 u_combinerConstant0;");
        w("uniform vec4 u_combinerConstant1;");
    }
    w("void main() {");
    w("    vec4 previous = v_color;");
    if (key.combinerSetUp) {
        // The body has to leave its result in `previous`, which the alpha test and the output
        // read.
        w.raw(combinerGlsl);
    } else {
        for (int u = 0; u < textureUnits; ++u)
            if (key.units[u].target) writeUnit(w, key.units[u], u);
        switch (key.fogMode) {
        // A factor of 1 means no fog. With start 10 and end 30, w is 0.05, and a distance of 20
        // gives (30 - 20) * 0.05 = 0.5.
        case GL_LINEAR: w("    float fogFactor = clamp((u_fogParams.z - v_fogCoord) * u_fogParams.w, 0.0, 1.0);"); break;
        case GL_EXP: w("    float fogFactor = clamp(exp(-u_fogParams.x * v_fogCoord), 0.0, 1.0);"); break;
        case GL_EXP2:
            w("    float fogDepth = u_fogParams.x * v_fogCoord;");
            w("    float fogFactor = clamp(exp(-fogDepth * fogDepth), 0.0, 1.0);");
            break;
        default: break;
        }
        if (key.fogMode) w("    previous.rgb = mix(u_fogColor.rgb, previous.rgb, fogFactor);");
    }
    // ES 2.0 has no fixed alpha test, so the fragment is discarded here when the comparison fails.
    // GL_ALWAYS and 0 write nothing; GL_NEVER is itself nonzero, so it stays distinct from a test
    // that is off.
    switch (key.alphaFunction) {
    case GL_NEVER: w("    discard;"); break;
    case GL_LESS: w("    if (!(previous.a < u_alphaReference)) discard;"); break;
    case GL_EQUAL: w("    if (!(previous.a == u_alphaReference)) discard;"); break;
    case GL_LEQUAL: w("    if (!(previous.a <= u_alphaReference)) discard;"); break;
    case GL_GREATER: w("    if (!(previous.a > u_alphaReference)) discard;"); break;
    case GL_NOTEQUAL: w("    if (!(previous.a != u_alphaReference)) discard;"); break;
    case GL_GEQUAL: w("    if (!(previous.a >= u_alphaReference)) discard;"); break;
    default: break;
    }
    w("    gl_FragColor = previous;");
    w("}");
}

}  // namespace es2
