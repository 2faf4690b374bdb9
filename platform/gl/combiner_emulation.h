#pragma once
// GL_NV_register_combiners on drivers that only offer GL_ARB_fragment_program. The thirteen
// entry points record the combiner state; while GL_REGISTER_COMBINERS_NV is enabled (through
// glDispatch's enable path) a fragment program generated from that state is bound. Programs
// are kept per set-up, so a pass that sends the same set-up every frame writes its program
// text once, and set-ups with the same text share one compiled program.
//
// The program reads the fixed-function texture units 0..3 as the registers TEXTURE0..3,
// sampling whichever target (1D, 2D, 3D or cube map) is enabled on each unit when the program
// is bound; a unit with no target enabled reads 0. Every register is clamped to [-1, 1] and the
// final colour to [0, 1] as the extension defines.
//
// A set-up the program cannot express (a texture register past TEXTURE3) or a program the
// driver rejects is logged once to the debug log; passes with it then get the lit colour with
// alpha 0, so a bump grid looks as its lit kind would.

#include <SDL2/SDL_opengl.h>

#include <functional>
#include <string>

struct GlCaps;
struct GlDispatch;

// When `table` has the fragment-program entry points, points its combiner entries at the
// emulation and sets caps.NV_register_combiners and caps.registerCombinersEmulated. Resets the
// recorded state and forgets programs of earlier contexts. Returns whether the emulation was
// installed.
bool installCombinerEmulation(GlCaps& caps, GlDispatch& table);

// The enable path of glDispatch: true when `cap` is GL_REGISTER_COMBINERS_NV and the emulation
// is in use, which then switches its fragment program on or off in place of the driver call.
bool combinerEmulationSetCap(GLenum cap, bool on);
// Called after the driver enabled or disabled `cap`: a texture target or fog changed under
// enabled combiners rebinds the program that matches.
void combinerEmulationCapChanged(GLenum cap);

// The shader renderer's combiners: points `table`'s combiner entries at the same recording,
// without fragment programs (the renderer writes its own shaders from the record), and sets
// caps.NV_register_combiners and caps.maxGeneralCombiners.
void installCombinerRecording(GlCaps& caps, GlDispatch& table);
// The set-up as recorded, and the two constant colours (clamped RGBA).
struct CombinerState;
const CombinerState& recordedCombinerState();
const float* recordedCombinerConstant(int index);

// Deletes the compiled programs; call with the context still current, before it is destroyed.
void releaseCombinerEmulation();

// For tests: how many program texts were written and how many programs were handed to the
// driver since installation, how many set-ups failed (each logged once), the last generated
// text, and a hook that may rewrite a program's text before it reaches the driver.
int combinerEmulationGenerationCount();
int combinerEmulationCompileCount();
int combinerEmulationFailureCount();
const std::string& combinerEmulationProgramText();
void setCombinerProgramHook(std::function<void(std::string& text)> hook);
