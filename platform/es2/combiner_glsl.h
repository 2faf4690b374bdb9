#pragma once
// The GLSL ES back end of the register-combiner emulation: the instruction text that the
// combiner program writer makes (platform/gl/combiner_program.h) turned, line for line, into
// the body of the shader renderer's fragment shader. The same writer serves both renderers,
// so a set-up computes the same colour whichever draws it.
//
// The body reads the shader's inputs by their names there: v_color, v_texCoordN, u_textureN
// (with u_lodBiasN where `lodBias[N]`), v_fogCoord, u_fogColor, u_fogParams and
// u_combinerConstant0/1, and leaves its colour in `previous`.

#include <string>

namespace es2 {

// Returns false, with the offending line in `problem`, on an instruction it does not know.
bool translateCombinerProgram(const std::string& program, const bool lodBias[4], std::string& body,
                              std::string& problem);

}  // namespace es2
