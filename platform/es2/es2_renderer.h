#pragma once
// The shader renderer: a second implementation of the GL table (glDispatch) that draws the
// show through OpenGL ES 2.0 — the API of WebGL 1, of GLES-only devices and of core-profile
// drivers — instead of the driver's own fixed function. It keeps the fixed-function state the
// table's callers set (matrices, lights, material, fog, alpha test, texture units), turns it
// into a small key and draws with a shader generated once for that key.
//
// It emulates what the show uses and no more. Anything else reaching the table (an entry
// it leaves empty is never offered through glCaps; an unknown enum on an entry it has) is
// named once on standard error, and the call does nothing.

#include <string>

// Installs the renderer on the current context, which must be OpenGL ES 2.0 or later:
// glDispatch becomes the renderer's table (and the default one), glCaps describes what it
// offers. `getProcAddress` fetches the driver's ES entry points. Returns false, with the
// reason in `why`, when the context cannot carry it; glDispatch and glCaps are then untouched.
bool installEs2Renderer(void* (*getProcAddress)(const char* name), std::string& why);

// Deletes the renderer's programs and buffers; call with its context still current, before
// the context goes. The table stays installed but must not be called again.
void releaseEs2Renderer();

// Whether the installed table is the shader renderer's.
bool es2RendererActive();

// Shader programs the renderer has compiled since it was installed: one per distinct state.
int es2ProgramsCompiled();
