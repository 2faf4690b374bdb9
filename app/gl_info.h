#pragma once
// The driver report of "quorvel --gl-info", for bug reports: the GL version and renderer,
// one line per GlCaps flag with its extension name and 0 or 1, then the two limits.

#include <cstdio>

// Prints glCaps as it stands (extensions loaded, render settings applied) for the current
// context.
void printGlInfo(std::FILE* out);

// Opens a hidden window with a context of its own (SDL's offscreen driver when no display
// is available), loads the extensions, applies both groups of render settings from the
// current Settings, prints the report and closes everything again. Returns 0 on success,
// 1 when no GL context could be created.
int runGlInfo(std::FILE* out);
