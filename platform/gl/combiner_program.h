#pragma once
// Writes the GL_ARB_fragment_program text that computes a register-combiner set-up: the
// registers of the first stage, fog, each general combiner in turn, then the final combiner.

#include "platform/gl/combiner_state.h"

#include <string>

// Writes the program for `state` under `fixedFunction` into `out`. A set-up the program
// cannot express (a texture register past TEXTURE3) leaves the reason in `problem`, empty
// otherwise, and is named at the end of the text, so each such set-up has a text of its own.
void generateCombinerProgram(const CombinerState& state, const FixedFunctionState& fixedFunction, std::string& out,
                             std::string& problem);
