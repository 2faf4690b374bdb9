/*
 * Records the GL_NV_register_combiners calls made through the dispatch table and, while the
 * combiners are enabled, keeps a matching ARB fragment program bound. An accepted set-up call
 * writes the shared `emulation` record and calls stateChanged(), which leads through bindProgram()
 * to the program for that record, the enabled texture targets and the fog mode. Lookup goes first
 * by set-up, then by generated text, so the driver compiles on a miss in both. Constant colours
 * skip this and travel as program parameters. Installation comes first, as it resets the record
 * and fills the table; releasing needs the programs' context current.
 */
#include "platform/gl/combiner_emulation.h"

#include "platform/diagnostics.h"
#include "platform/gl/combiner_program.h"
#include "platform/gl/combiner_state.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// ---- The recorded combiner state ----

CombinerState initialState() {
    CombinerState s;
    // B is zero under the unsigned inversion, 1 - 0 = 1, so A times B passes the primary colour
    // on, while C times D is 0.
    for (CombinerStage& stage : s.stages) {
        stage.rgb.variables[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        stage.rgb.variables[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB};
        stage.rgb.variables[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        stage.rgb.variables[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
        stage.alpha.variables[0] = {GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        stage.alpha.variables[1] = {GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA};
        stage.alpha.variables[2] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
        stage.alpha.variables[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    }
    // Indices 0 to 6 are the variables A to G. The final combiner computes A·B + (1 - A)·C + D, so
    // these defaults are ordinary fogging: a fog factor of 0.25 gives a quarter of the lit colour
    // plus three quarters of the fog colour. G supplies the alpha.
    s.finalInputs[0] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    s.finalInputs[1] = {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[2] = {GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[3] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[4] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[5] = {GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB};
    s.finalInputs[6] = {GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA};
    return s;
}

bool isWritable(GLenum r) {
    return r == GL_PRIMARY_COLOR_NV || r == GL_SECONDARY_COLOR_NV || r == GL_SPARE0_NV || r == GL_SPARE1_NV ||
           isTextureRegister(r);
}
// Zero, the two constant colours and fog can be read but not written: the input calls accept them
// and combinerOutput() refuses them.
bool isRegister(GLenum r) {
    return r == GL_ZERO || r == GL_CONSTANT_COLOR0_NV || r == GL_CONSTANT_COLOR1_NV || r == GL_FOG || isWritable(r);
}
bool isMapping(GLenum m) {
    switch (m) {
    case GL_UNSIGNED_IDENTITY_NV:
    case GL_UNSIGNED_INVERT_NV:
    case GL_EXPAND_NORMAL_NV:
    case GL_EXPAND_NEGATE_NV:
    case GL_HALF_BIAS_NORMAL_NV:
    case GL_HALF_BIAS_NEGATE_NV:
    case GL_SIGNED_IDENTITY_NV:
    case GL_SIGNED_NEGATE_NV:
        return true;
    default:
        return false;
    }
}

// A failed program keeps its entry with name 0, so the same text is neither compiled nor logged
// again.
struct CachedProgram {
    std::string text;  // the generated text: set-ups that differ only where it does not matter share it
    GLuint name = 0;   // 0 when the set-up failed
};

// A set-up met before and the program written for it, so binding it again writes nothing.
struct CachedSetUp {
    CombinerState state;
    FixedFunctionState fixedFunction;
    // An index rather than a pointer, because the vector may move its elements as it grows.
    std::size_t program;  // index into Emulation::programs
};

struct Emulation {
    CombinerState state = initialState();
    // Kept apart from `state`, so a pass that animates a constant colour still finds its cached
    // set-up.
    float constantColors[2][4] = {};
    bool enabled = false;
    std::vector<CachedProgram> programs;
    std::vector<CachedSetUp> setUps;
    GLuint fallbackProgram = 0;
    bool fallbackTried = false;
    SDL_GLContext context = nullptr;  // the context the cached names belong to
    // The generated program in force, or 0 while the fallback is bound, which has no parameters
    // for setConstantColor() to update.
    GLuint boundProgram = 0;
    std::string text;      // the last generated text; its capacity is reused
    std::string problem;   // why the last set-up cannot be expressed, empty when it can
    int generationCount = 0;
    int compileCount = 0;
    int failureCount = 0;
    std::function<void(std::string&)> hook;
};

Emulation emulation;

// ---- Binding ----

GLenum enabledTarget() {
    // The order is the fixed-function precedence: a unit with both the cube map and 2D enabled
    // samples the cube map, so the program must do the same. The result 0 means no target is
    // enabled.
    if (glDispatch.isEnabled(GL_TEXTURE_CUBE_MAP_ARB)) return GL_TEXTURE_CUBE_MAP_ARB;
    if (glDispatch.isEnabled(GL_TEXTURE_3D)) return GL_TEXTURE_3D;
    if (glDispatch.isEnabled(GL_TEXTURE_2D)) return GL_TEXTURE_2D;
    if (glDispatch.isEnabled(GL_TEXTURE_1D)) return GL_TEXTURE_1D;
    return 0;
}

FixedFunctionState queryFixedFunction() {
    FixedFunctionState ff;
    // Without activeTexture the current unit is the one that can be asked. Otherwise the driver's
    // count is the limit when it is the smaller: a driver reporting 2 units has 2 queried.
    const int units = std::min(emulatedTextureUnits, glDispatch.activeTexture ? glCaps.maxTextureUnits : 1);
    GLint active = GL_TEXTURE0_ARB;
    if (glDispatch.activeTexture) glDispatch.getIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    for (int u = 0; u < units; ++u) {
        if (glDispatch.activeTexture) glDispatch.activeTexture(GL_TEXTURE0_ARB + u);
        ff.targets[u] = enabledTarget();
    }
    // The loop moved the active unit; the caller's later texture calls depend on finding it where
    // they left it.
    if (glDispatch.activeTexture) glDispatch.activeTexture(static_cast<GLenum>(active));
    // The mode is read just when fog is on, so set-ups that differ in an unused fog mode compare
    // equal.
    if (glDispatch.isEnabled(GL_FOG)) {
        GLint mode = GL_EXP;
        glDispatch.getIntegerv(GL_FOG_MODE, &mode);
        ff.fogMode = static_cast<GLenum>(mode);
    }
    return ff;
}

// The two lists must go together, since a set-up left behind would index a program that is gone.
// This deletes nothing in the driver; releaseCombinerEmulation() does that beforehand when the
// right context is current.
void forgetPrograms() {
    emulation.programs.clear();
    emulation.setUps.clear();
}

// Programs belong to the context that compiled them; a new context starts an empty cache.
void followContext() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    // The old names are dropped without deleting them, because in the current context the same
    // numbers may belong to other programs. The fallback is dropped too and may be tried again
    // here.
    if (current == emulation.context) return;
    emulation.context = current;
    forgetPrograms();
    emulation.fallbackProgram = 0;
    emulation.fallbackTried = false;
    emulation.boundProgram = 0;
}

// Returns the new program's name, or 0 with the driver's message in `error`. On success the
// program is left bound.
GLuint compile(const std::string& text, std::string& error) {
    const GlDispatch& fp = glDispatch;
    // Clears errors left by earlier calls, which would otherwise make a good program look rejected
    // at the getError() below. The limit of 16 ends the loop even if the driver keeps reporting
    // one.
    for (int i = 0; i < 16 && glDispatch.getError() != GL_NO_ERROR; ++i) {
    }
    GLuint name = 0;
    fp.genPrograms(1, &name);
    fp.bindProgram(GL_FRAGMENT_PROGRAM_ARB, name);
    fp.programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
    GLint position = -1;
    glDispatch.getIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLenum glError = glDispatch.getError();
    // Both checks are needed: the position tells of a fault found in the text, the GL error of a
    // load refused for another reason.
    if (position == -1 && glError == GL_NO_ERROR) return name;
    const GLubyte* message = glDispatch.getString(GL_PROGRAM_ERROR_STRING_ARB);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "at position %d: %s", static_cast<int>(position),
                  message ? reinterpret_cast<const char*>(message) : "(no message)");
    error = buffer;
    fp.deletePrograms(1, &name);
    return 0;
}

GLuint fallbackProgram() {
    if (!emulation.fallbackTried) {
        // Marked before compiling, so a rejected fallback is logged once and not compiled again on
        // each bind.
        emulation.fallbackTried = true;
        static const std::string text =
            "!!ARBfp1.0\n"
            "PARAM zero = {0, 0, 0, 0};\n"
            "MOV result.color.xyz, fragment.color.primary;\n"
            "MOV result.color.w, zero;\n"
            "END\n";
        std::string error;
        emulation.fallbackProgram = compile(text, error);
        if (!emulation.fallbackProgram)
            logDebug("register combiners: the fallback fragment program was rejected %s\n", error.c_str());
    }
    return emulation.fallbackProgram;
}

// The program of the generated text, compiled on its first use.
std::size_t programFor(const std::string& text) {
    // Set-ups with different states can generate the same text; they meet here and share one
    // program.
    for (std::size_t i = 0; i < emulation.programs.size(); ++i)
        if (emulation.programs[i].text == text) return i;
    CachedProgram entry;
    entry.text = text;
    std::string error;
    // A set-up that cannot be expressed never reaches the driver, so it counts as a failure but
    // not as a compile.
    if (!emulation.problem.empty()) {
        error = emulation.problem;
    } else {
        // The hook changes a copy. The cache key and the log keep the generated text, so a
        // rewritten program is still found under the text that asked for it.
        std::string sent = text;
        if (emulation.hook) emulation.hook(sent);
        ++emulation.compileCount;
        entry.name = compile(sent, error);
    }
    if (!entry.name) {
        ++emulation.failureCount;
        logDebug("register combiners: the set-up cannot run as a fragment program (%s); it draws the lit colour\n%s",
                 error.c_str(), text.c_str());
    }
    // Entries are appended and not reordered, so the indices held by `setUps` stay right until
    // both lists are cleared.
    emulation.programs.push_back(std::move(entry));
    return emulation.programs.size() - 1;
}

// The program of the recorded set-up under the fixed-function state in force; the text is
// written only for a set-up not met before.
GLuint programForSetUp() {
    const FixedFunctionState fixedFunction = queryFixedFunction();
    // A repeated frame ends here: same record, same targets and fog, so the stored name comes back
    // at once, or 0 again if that set-up failed.
    for (const CachedSetUp& known : emulation.setUps)
        if (known.state == emulation.state && known.fixedFunction == fixedFunction)
            return emulation.programs[known.program].name;
    // Fills the text and the problem together, and programFor() reads the problem from
    // `emulation`. The two calls must stay paired, or a set-up would be judged by another one's
    // problem.
    generateCombinerProgram(emulation.state, fixedFunction, emulation.text, emulation.problem);
    ++emulation.generationCount;
    const std::size_t program = programFor(emulation.text);
    emulation.setUps.push_back({emulation.state, fixedFunction, program});
    return emulation.programs[program].name;
}

void bindProgram() {
    if (!emulation.enabled) return;
    // Has to come before the lookup, which could otherwise return a name made in another context.
    followContext();
    GLuint name = programForSetUp();
    const bool generated = name != 0;
    if (!name) name = fallbackProgram();
    // With no fallback either, drawing returns to the fixed-function pipeline. `enabled` stays
    // true, so the next change of set-up tries again.
    if (!name) {
        glDispatch.disable(GL_FRAGMENT_PROGRAM_ARB);
        emulation.boundProgram = 0;
        return;
    }
    glDispatch.enable(GL_FRAGMENT_PROGRAM_ARB);
    glDispatch.bindProgram(GL_FRAGMENT_PROGRAM_ARB, name);
    emulation.boundProgram = generated ? name : 0;
    if (generated) {
        // Local parameters belong to the program object, not to the binding point. A program that
        // was unbound while a constant changed still holds the old value, so both are sent on
        // every bind.
        glDispatch.programLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, 0, emulation.constantColors[0]);
        glDispatch.programLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, 1, emulation.constantColors[1]);
    }
}

// Set-up calls while the combiners are on take effect at once.
void stateChanged() {
    if (emulation.enabled) bindProgram();
}

// ---- The emulated entry points ----

int stageIndex(GLenum stage) {
    // The signed cast turns an enum below GL_COMBINER0_NV into a negative number, which the range
    // check then rejects.
    const int k = static_cast<int>(stage) - GL_COMBINER0_NV;
    return k >= 0 && k < maxGeneralCombiners ? k : -1;
}
// General stages pass 4 for A to D and the final combiner 7 for A to G, so E, index 4, is valid in
// the final combiner alone.
int variableIndex(GLenum variable, int count) {
    const int v = static_cast<int>(variable) - GL_VARIABLE_A_NV;
    return v >= 0 && v < count ? v : -1;
}
// Points into the live record, so writing through the result changes the set-up. Null means an
// unknown stage or portion, and callers then leave everything as it was.
CombinerPortion* portionOf(GLenum stage, GLenum portion) {
    const int k = stageIndex(stage);
    if (k < 0 || (portion != GL_RGB && portion != GL_ALPHA)) return nullptr;
    return portion == GL_RGB ? &emulation.state.stages[k].rgb : &emulation.state.stages[k].alpha;
}

void setConstantColor(GLenum name, const float* rgba) {
    const int c = name == GL_CONSTANT_COLOR0_NV ? 0 : name == GL_CONSTANT_COLOR1_NV ? 1 : -1;
    if (c < 0) return;
    for (int i = 0; i < 4; ++i) emulation.constantColors[c][i] = std::clamp(rgba[i], 0.0f, 1.0f);
    // Sent directly when a generated program is bound; no lookup is needed because the text does
    // not depend on the value. Otherwise the stored colour goes out with the next bindProgram().
    if (emulation.enabled && emulation.boundProgram)
        glDispatch.programLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(c),
                                              emulation.constantColors[c]);
}

void setScalarParameter(GLenum name, float value) {
    if (name == GL_NUM_GENERAL_COMBINERS_NV) {
        // The fraction is cut off, so 2.9 selects 2 combiners. A count outside 1 to
        // maxGeneralCombiners leaves the record unchanged.
        const int count = static_cast<int>(value);
        if (count < 1 || count > maxGeneralCombiners) return;
        emulation.state.generalCombiners = count;
    } else if (name == GL_COLOR_SUM_CLAMP_NV) {
        emulation.state.colorSumClamp = value != 0.0f ? GL_TRUE : GL_FALSE;
    } else {
        return;
    }
    stateChanged();
}

void APIENTRY combinerParameterfv(GLenum name, const GLfloat* params) {
    if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV)
        setConstantColor(name, params);
    else
        setScalarParameter(name, params[0]);
}
void APIENTRY combinerParameteriv(GLenum name, const GLint* params) {
    if (name == GL_CONSTANT_COLOR0_NV || name == GL_CONSTANT_COLOR1_NV) {
        float rgba[4];
        // The largest int maps to 1.0 and 0 to 0.0; negative values come out below zero and
        // setConstantColor() clamps them to 0.
        for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>(params[i]) / 2147483647.0f;
        setConstantColor(name, rgba);
    } else {
        setScalarParameter(name, static_cast<float>(params[0]));
    }
}
void APIENTRY combinerParameterf(GLenum name, GLfloat param) { setScalarParameter(name, param); }
void APIENTRY combinerParameteri(GLenum name, GLint param) { setScalarParameter(name, static_cast<float>(param)); }

void APIENTRY combinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping,
                            GLenum usage) {
    CombinerPortion* p = portionOf(stage, portion);
    const int v = variableIndex(variable, 4);
    // Nothing is written until every check has passed, so a refused call keeps the previous input
    // and rebinds nothing.
    if (!p || v < 0 || !isRegister(input) || !isMapping(mapping)) return;
    // The RGB portion reads a register's colour or its alpha, the alpha portion its alpha or its
    // blue.
    if (portion == GL_RGB && usage != GL_RGB && usage != GL_ALPHA) return;
    if (portion == GL_ALPHA && usage != GL_ALPHA && usage != GL_BLUE) return;
    if (input == GL_FOG && usage != GL_RGB) return;  // fog alpha exists only in the final combiner
    p->variables[v] = {input, mapping, usage};
    stateChanged();
}

void APIENTRY combinerOutput(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput, GLenum sumOutput,
                             GLenum scale, GLenum bias, GLboolean abDotProduct, GLboolean cdDotProduct,
                             GLboolean muxSum) {
    CombinerPortion* p = portionOf(stage, portion);
    if (!p) return;
    for (GLenum out : {abOutput, cdOutput, sumOutput})
        if (out != GL_DISCARD_NV && !isWritable(out)) return;
    // Two results in one register would leave its value undecided. GL_DISCARD_NV may repeat, as it
    // stores nothing.
    if ((abOutput != GL_DISCARD_NV && (abOutput == cdOutput || abOutput == sumOutput)) ||
        (cdOutput != GL_DISCARD_NV && cdOutput == sumOutput))
        return;
    if (scale != GL_NONE && scale != GL_SCALE_BY_TWO_NV && scale != GL_SCALE_BY_FOUR_NV &&
        scale != GL_SCALE_BY_ONE_HALF_NV)
        return;
    if (bias != GL_NONE && bias != GL_BIAS_BY_NEGATIVE_ONE_HALF_NV) return;
    // The bias goes with no scale or with a doubling, where the extension subtracts first: 0.75
    // becomes (0.75 - 0.5) · 2 = 0.5.
    if (bias != GL_NONE && (scale == GL_SCALE_BY_ONE_HALF_NV || scale == GL_SCALE_BY_FOUR_NV)) return;
    // A dot product sums three colour components, and the alpha portion works on a single one.
    if (portion == GL_ALPHA && (abDotProduct || cdDotProduct)) return;
    p->abOutput = abOutput;
    p->cdOutput = cdOutput;
    p->sumOutput = sumOutput;
    p->scale = scale;
    p->bias = bias;
    // Any non-zero flag is stored as GL_TRUE, so set-ups that mean the same also compare equal in
    // the cache.
    p->abDotProduct = abDotProduct ? GL_TRUE : GL_FALSE;
    p->cdDotProduct = cdDotProduct ? GL_TRUE : GL_FALSE;
    p->muxSum = muxSum ? GL_TRUE : GL_FALSE;
    stateChanged();
}

void APIENTRY finalCombinerInput(GLenum variable, GLenum input, GLenum mapping, GLenum usage) {
    const int v = variableIndex(variable, 7);
    if (v < 0) return;
    // These two are values the final combiner computes itself, not stored registers. They are
    // accepted as RGB in A to D, and the sum with the secondary colour not in A.
    const bool pseudo = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    if (!pseudo && !isRegister(input)) return;
    if (mapping != GL_UNSIGNED_IDENTITY_NV && mapping != GL_UNSIGNED_INVERT_NV) return;
    if (pseudo && (v >= 4 || usage != GL_RGB)) return;
    if (input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV && v == 0) return;
    // G, index 6, feeds the alpha result and takes a single component, alpha or blue; A to F take
    // RGB or alpha.
    if (v == 6 ? usage != GL_ALPHA && usage != GL_BLUE : usage != GL_RGB && usage != GL_ALPHA) return;
    emulation.state.finalInputs[v] = {input, mapping, usage};
    stateChanged();
}

// Shared by the general and the final queries. An unknown name returns false and leaves `value`
// alone.
bool inputParameter(const CombinerInput& in, GLenum name, GLint& value) {
    switch (name) {
    case GL_COMBINER_INPUT_NV: value = static_cast<GLint>(in.input); return true;
    case GL_COMBINER_MAPPING_NV: value = static_cast<GLint>(in.mapping); return true;
    case GL_COMBINER_COMPONENT_USAGE_NV: value = static_cast<GLint>(in.usage); return true;
    default: return false;
    }
}

void APIENTRY getCombinerInputParameteriv(GLenum stage, GLenum portion, GLenum variable, GLenum name,
                                          GLint* params) {
    const CombinerPortion* p = portionOf(stage, portion);
    const int v = variableIndex(variable, 4);
    GLint value = 0;
    if (p && v >= 0 && inputParameter(p->variables[v], name, value)) params[0] = value;
}
void APIENTRY getCombinerInputParameterfv(GLenum stage, GLenum portion, GLenum variable, GLenum name,
                                          GLfloat* params) {
    // A refused query leaves this at 0, so the float form writes 0 where the integer form does not
    // touch `params`. The other float queries work the same way.
    GLint value = 0;
    getCombinerInputParameteriv(stage, portion, variable, name, &value);
    params[0] = static_cast<GLfloat>(value);
}

void APIENTRY getCombinerOutputParameteriv(GLenum stage, GLenum portion, GLenum name, GLint* params) {
    const CombinerPortion* p = portionOf(stage, portion);
    // The record is answered from memory, without a driver call; an unknown stage, portion or name
    // writes nothing.
    if (!p) return;
    switch (name) {
    case GL_COMBINER_AB_DOT_PRODUCT_NV: params[0] = p->abDotProduct; break;
    case GL_COMBINER_CD_DOT_PRODUCT_NV: params[0] = p->cdDotProduct; break;
    case GL_COMBINER_MUX_SUM_NV: params[0] = p->muxSum; break;
    case GL_COMBINER_SCALE_NV: params[0] = static_cast<GLint>(p->scale); break;
    case GL_COMBINER_BIAS_NV: params[0] = static_cast<GLint>(p->bias); break;
    case GL_COMBINER_AB_OUTPUT_NV: params[0] = static_cast<GLint>(p->abOutput); break;
    case GL_COMBINER_CD_OUTPUT_NV: params[0] = static_cast<GLint>(p->cdOutput); break;
    case GL_COMBINER_SUM_OUTPUT_NV: params[0] = static_cast<GLint>(p->sumOutput); break;
    default: break;
    }
}
void APIENTRY getCombinerOutputParameterfv(GLenum stage, GLenum portion, GLenum name, GLfloat* params) {
    GLint value = 0;
    getCombinerOutputParameteriv(stage, portion, name, &value);
    params[0] = static_cast<GLfloat>(value);
}

void APIENTRY getFinalCombinerInputParameteriv(GLenum variable, GLenum name, GLint* params) {
    const int v = variableIndex(variable, 7);
    GLint value = 0;
    if (v >= 0 && inputParameter(emulation.state.finalInputs[v], name, value)) params[0] = value;
}
void APIENTRY getFinalCombinerInputParameterfv(GLenum variable, GLenum name, GLfloat* params) {
    GLint value = 0;
    getFinalCombinerInputParameteriv(variable, name, &value);
    params[0] = static_cast<GLfloat>(value);
}

}  // namespace

namespace {
void pointAtRecording(GlDispatch& table);
}  // namespace

bool installCombinerEmulation(GlCaps& caps, GlDispatch& table) {
    // Checked before anything changes, so on false the capabilities, the table and the record are
    // as they were.
    if (!table.genPrograms || !table.deletePrograms || !table.bindProgram || !table.programString ||
        !table.programLocalParameter4fv)
        return false;
    // The hook outlives the reset, so it can be set before installation. Cached program names are
    // forgotten here, not deleted.
    auto hook = std::move(emulation.hook);
    emulation = Emulation{};
    emulation.hook = std::move(hook);
    // Adopting the current context now keeps the first followContext() from treating it as a new
    // one.
    emulation.context = SDL_GL_GetCurrentContext();

    caps.NV_register_combiners = 1;
    caps.registerCombinersEmulated = 1;
    caps.maxGeneralCombiners = maxGeneralCombiners;
    pointAtRecording(table);
    return true;
}

namespace {

void pointAtRecording(GlDispatch& table) {
    table.combinerParameterfv = &combinerParameterfv;
    table.combinerParameteriv = &combinerParameteriv;
    table.combinerParameterf = &combinerParameterf;
    table.combinerParameteri = &combinerParameteri;
    table.combinerInput = &combinerInput;
    table.combinerOutput = &combinerOutput;
    table.finalCombinerInput = &finalCombinerInput;
    table.getCombinerInputParameterfv = &getCombinerInputParameterfv;
    table.getCombinerInputParameteriv = &getCombinerInputParameteriv;
    table.getCombinerOutputParameterfv = &getCombinerOutputParameterfv;
    table.getCombinerOutputParameteriv = &getCombinerOutputParameteriv;
    table.getFinalCombinerInputParameterfv = &getFinalCombinerInputParameterfv;
    table.getFinalCombinerInputParameteriv = &getFinalCombinerInputParameteriv;
}

}  // namespace

void installCombinerRecording(GlCaps& caps, GlDispatch& table) {
    auto hook = std::move(emulation.hook);
    emulation = Emulation{};
    emulation.hook = std::move(hook);
    caps.NV_register_combiners = 1;
    // With this at 0, combinerEmulationSetCap() declines and `enabled` stays false, so the entry
    // points record and bind nothing.
    caps.registerCombinersEmulated = 0;
    caps.maxGeneralCombiners = maxGeneralCombiners;
    pointAtRecording(table);
}

const CombinerState& recordedCombinerState() { return emulation.state; }
// Any index other than 1 gives the first colour. The pointer refers to the live record, so later
// calls show through it.
const float* recordedCombinerConstant(int index) { return emulation.constantColors[index == 1 ? 1 : 0]; }

bool combinerEmulationSetCap(GLenum cap, bool on) {
    // False tells the caller to make the driver call itself.
    if (cap != GL_REGISTER_COMBINERS_NV || !glCaps.registerCombinersEmulated) return false;
    if (on) {
        // Must precede bindProgram(), which returns at once while the flag is false.
        emulation.enabled = true;
        bindProgram();
    } else if (emulation.enabled) {
        emulation.enabled = false;
        emulation.boundProgram = 0;
        glDispatch.disable(GL_FRAGMENT_PROGRAM_ARB);
    }
    // True even when the combiners were already off: the driver does not know this capability and
    // must not be asked.
    return true;
}

void combinerEmulationCapChanged(GLenum cap) {
    if (!emulation.enabled || !glCaps.registerCombinersEmulated) return;
    // These are the switches queryFixedFunction() reads. Turning on GL_TEXTURE_3D over
    // GL_TEXTURE_2D, for example, calls for a program that samples another target.
    if (cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D || cap == GL_TEXTURE_CUBE_MAP_ARB ||
        cap == GL_FOG)
        bindProgram();
}

void releaseCombinerEmulation() {
    // Names can be deleted only in the context that made them; under another one the same numbers
    // could hit unrelated programs, so they are just forgotten.
    if (!glDispatch.deletePrograms || SDL_GL_GetCurrentContext() != emulation.context) {
        forgetPrograms();
        emulation.fallbackProgram = 0;
        return;
    }
    if (emulation.enabled) glDispatch.disable(GL_FRAGMENT_PROGRAM_ARB);
    emulation.enabled = false;
    for (const CachedProgram& p : emulation.programs)
        if (p.name) glDispatch.deletePrograms(1, &p.name);
    if (emulation.fallbackProgram) glDispatch.deletePrograms(1, &emulation.fallbackProgram);
    forgetPrograms();
    emulation.fallbackProgram = 0;
    // Lets the fallback be compiled anew if the combiners are enabled again later.
    emulation.fallbackTried = false;
    emulation.boundProgram = 0;
}

int combinerEmulationGenerationCount() { return emulation.generationCount; }
int combinerEmulationCompileCount() { return emulation.compileCount; }
int combinerEmulationFailureCount() { return emulation.failureCount; }
const std::string& combinerEmulationProgramText() { return emulation.text; }
// Applies to texts compiled from now on; a program already cached does not pass through the hook
// again.
void setCombinerProgramHook(std::function<void(std::string& text)> hook) { emulation.hook = std::move(hook); }
