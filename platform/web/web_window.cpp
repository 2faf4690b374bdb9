// The show window in the browser: the page's canvas (#canvas) with a WebGL 1 context. The
// canvas's drawing buffer is the show's mode; the page scales it to the window at 4:3 between
// bars, so the show never draws offscreen to be placed. The browser shows each frame when the
// main loop's callback returns: a swap only ends the frame.

#include "platform/window.h"

#include "platform/gl/combiner_emulation.h"
#include "platform/web/canvas.h"

#include <emscripten/html5.h>

namespace {

constexpr const char* canvasTarget = "#canvas";

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
bool keepFrames = false;

}  // namespace

void keepCanvasFrames(bool keep) { keepFrames = keep; }

bool openShowWindow(const WindowConfig& config) {
    closeShowWindow();
    if (emscripten_set_canvas_element_size(canvasTarget, config.width, config.height) != EMSCRIPTEN_RESULT_SUCCESS) {
        SDL_SetError("the page has no canvas for the show");
        return false;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = true;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = keepFrames;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = true;
    context = emscripten_webgl_create_context(canvasTarget, &attributes);
    if (context <= 0) {
        context = 0;
        SDL_SetError("this browser gives no WebGL context");
        return false;
    }
    emscripten_webgl_make_context_current(context);
    return true;
}

void switchDisplayMode() {}

bool drawOffscreen(int, int) { return false; }
bool drawsOffscreen() { return false; }
void presentFrame() {}

// WebGL has no fences, and the browser never lets the show run frames ahead of the display.
void swapBuffers() {}

void closeShowWindow() {
    if (!context) return;
    releaseCombinerEmulation();
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(context);
    context = 0;
}

SDL_Window* showWindow() { return nullptr; }
