#pragma once
// The browser build's stand-in for SDL's GL header: the desktop GL types, enums and extension
// prototypes' types, as emscripten ships them. WebGL itself offers only what the ES 2 renderer
// calls; the rest of the GL 1.1 entries are in gl_entry_points.cpp.

#include <GL/gl.h>
#include <GL/glext.h>
