#include "effects/rewind_montage_trail.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstring>

namespace {

// Levels are whole numbers 0..255 inside the program, so that every rounding is its own.
// k = weight × the previous picture's alpha is the blend's source alpha. Per colour channel,
// with d = previous − fresh in levels, the result is fresh + sign(d) × m where
// m = min(round(k |d|), |d| − 1), or round(k |d|) alone once k reaches 1, and never below 0.
// Alpha is k² + fresh alpha × (1 − k), as the blend writes it.
constexpr char trailProgramText[] =
    "!!ARBfp1.0\n"
    "PARAM weight = program.local[0];\n"
    "PARAM c = {255, 0.5, 1, 0.0039215686};\n"
    "PARAM zero = {0, 0, 0, 0};\n"
    "PARAM minusOne = {-1, -1, -1, -1};\n"
    "PARAM one = {1, 1, 1, 1};\n"
    "TEMP fresh, old, k, f, p, d, m, t, limit, side, r;\n"
    "TEX fresh, fragment.texcoord[0], texture[0], 2D;\n"
    "TEX old, fragment.texcoord[0], texture[1], 2D;\n"
    "MUL k, weight, old.w;\n"
    "MAD f, fresh, c.x, c.y;\n"
    "FLR f, f;\n"
    "MAD p, old, c.x, c.y;\n"
    "FLR p, p;\n"
    "SUB d, p, f;\n"
    "ABS m, d;\n"
    "MAD t, m, k, c.y;\n"
    "FLR t, t;\n"
    "SGE limit, k, one;\n"
    "ADD limit, limit, m;\n"
    "SUB limit, limit, one;\n"
    "MIN t, t, limit;\n"
    "MAX t, t, zero;\n"
    "CMP side, d, minusOne, one;\n"
    "MAD r, side, t, f;\n"
    "MUL result.color.xyz, r, c.w;\n"
    "MUL r.w, k.w, k.w;\n"
    "SUB t.w, c.z, k.w;\n"
    "MAD result.color.w, fresh.w, t.w, r.w;\n"
    "END\n";

}  // namespace

TrailBlend::TrailBlend() {
    if (glCaps.maxTextureUnits < 2 || !hasGlExtension("GL_ARB_fragment_program")) return;
    const GlDispatch& gl = glDispatch;
    if (!gl.genPrograms || !gl.programString || !gl.deletePrograms || !gl.bindProgram || !gl.programLocalParameter4f)
        return;
    for (int i = 0; i < 16 && glDispatch.getError() != GL_NO_ERROR; ++i) {
    }
    GLuint name = 0;
    glDispatch.genPrograms(1, &name);
    glDispatch.bindProgram(GL_FRAGMENT_PROGRAM_ARB, name);
    glDispatch.programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                             static_cast<GLsizei>(std::strlen(trailProgramText)), trailProgramText);
    GLint errorPosition = -1;
    glDispatch.getIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    glDispatch.bindProgram(GL_FRAGMENT_PROGRAM_ARB, 0);
    if (errorPosition != -1 || glDispatch.getError() != GL_NO_ERROR) {
        glDispatch.deletePrograms(1, &name);
        return;
    }
    program_ = name;
}

TrailBlend::~TrailBlend() {
    if (program_) glDispatch.deletePrograms(1, &program_);
}

void TrailBlend::draw(Texture* fresh, Texture* previous, float weight, float top) {
    if (!program_) return;
    // The program reads the previous picture from unit 1; the quad below switches the unit's
    // 2D target off again, which leaves the binding the program samples.
    TextureUnitState& unit = renderState->units[1];
    unit.want2D = 1;
    unit.wantCube = 0;
    unit.wantArray = 0;
    unit.texture = previous;
    renderState->applyTextureUnits();

    const float k = std::clamp(weight, 0.0f, 1.0f);
    glDispatch.enable(GL_FRAGMENT_PROGRAM_ARB);
    glDispatch.bindProgram(GL_FRAGMENT_PROGRAM_ARB, program_);
    glDispatch.programLocalParameter4f(GL_FRAGMENT_PROGRAM_ARB, 0, k, k, k, k);
    drawScreenQuad({.texture = fresh, .texCoords = {0.0f, top, 1.0f, 0.0f}});
    glDispatch.bindProgram(GL_FRAGMENT_PROGRAM_ARB, 0);
    glDispatch.disable(GL_FRAGMENT_PROGRAM_ARB);
}
