#include "platform/gl/gl_dispatch.h"

#include "platform/gl/combiner_emulation.h"
#include "platform/gl/gl_caps.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace {

// The driver's own compiled-vertex-array calls, behind the unlock entry below.
PFNGLLOCKARRAYSEXTPROC driverLockArrays = nullptr;
PFNGLUNLOCKARRAYSEXTPROC driverUnlockArrays = nullptr;

// The entries that do more than call the driver.
namespace wrapped {

// GL_REGISTER_COMBINERS_NV of the emulated combiners never reaches the driver; texture
// targets and fog switched under them choose the program anew.
void enable(GLenum cap) {
    if (combinerEmulationSetCap(cap, true)) return;
    glEnable(cap);
    combinerEmulationCapChanged(cap);
}
void disable(GLenum cap) {
    if (combinerEmulationSetCap(cap, false)) return;
    glDisable(cap);
    combinerEmulationCapChanged(cap);
}

// apitrace (11.1, Debian 12) keeps the last locked range after the unlock and copies that
// many vertices from every enabled array at every later draw: after a 2601-vertex grid, the
// screen quad's 4 corners were read 2601 vertices long, past the end of the program's data.
// A one-vertex lock, released at once, leaves it a range every draw covers; to the driver it
// is a lock of vertices it has just drawn from.
void unlockArrays() {
    driverUnlockArrays();
    driverLockArrays(0, 1);
    driverUnlockArrays();
}

int swapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

}  // namespace wrapped

// The core entries call the GL library; the extension entries wait for loadGlDispatch.
constexpr GlDispatch coreTable() {
    GlDispatch table{};
#define QUORVEL_GL_CORE_ENTRY(member, function) table.member = &::function;
    QUORVEL_GL_CORE_ENTRIES(QUORVEL_GL_CORE_ENTRY)
#undef QUORVEL_GL_CORE_ENTRY
    table.enable = &wrapped::enable;
    table.disable = &wrapped::disable;
    return table;
}

constinit GlDispatch driverTable = coreTable();

}  // namespace

GlDispatch defaultGlDispatch() { return driverTable; }

// Constant-initialised, so it is usable from any other global's constructor.
constinit GlDispatch glDispatch = coreTable();

void loadGlDispatch(GlDispatch& table, const GlCaps& caps, const char* extensions,
                    void* (*getProcAddress)(const char* name)) {
    table = coreTable();
#define QUORVEL_GL_EXTENSION_ENTRY(member, function, type, extension) \
    table.member = hasExtension(extensions, extension) ? reinterpret_cast<type>(getProcAddress(#function)) : nullptr;
    QUORVEL_GL_EXTENSION_ENTRIES(QUORVEL_GL_EXTENSION_ENTRY)
#undef QUORVEL_GL_EXTENSION_ENTRY
    table.swapInterval = caps.WGL_EXT_swap_control ? &wrapped::swapInterval : nullptr;
    if (table.lockArrays && table.unlockArrays) {
        driverLockArrays = table.lockArrays;
        driverUnlockArrays = table.unlockArrays;
        table.unlockArrays = &wrapped::unlockArrays;
    }
}

void installDriverGlDispatch(const GlDispatch& table) {
    driverTable = table;
    glDispatch = table;
}
