/*
 * Draws the sequence on a cleared screen and keeps the frame count and stretch times from which
 * the destructor works out the average rate.
 */
#include "timeline/show.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/settings.h"
#include "platform/gl/gl_caps.h"

#include <SDL2/SDL_opengl.h>

#include <cstdint>

Show::~Show() {
    if (settings.showFps) showMessage("Average fps: %d\n", averageFps(frames_, playedTime()));
}

int Show::averageFps(int frames, int playedTime) {
    if (playedTime <= 0) return 0;
    // 32-bit arithmetic as the report has always used; the product wraps like it did.
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(frames) * 1000u)) / playedTime;
}

void Show::jumpTo(int time) {
    // Bank the finished stretch before the next two lines overwrite the fields playedTime() reads;
    // afterwards it still returns the same total, as the new stretch has length 0.
    played_ = playedTime();
    stretchStart_ = time;
    lastTime_ = time;
}

void Show::render(int time) {
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Sequence::render(time);
    if (!held_) {
        ++frames_;
        lastTime_ = time;
    }
    // The range flush takes the place of the plain flush only where the extension is reported and
    // its entry point was found.
    if (glCaps.NV_vertex_array_range && glDispatch.flushVertexArrayRange)
        glDispatch.flushVertexArrayRange();
    else
        glDispatch.flush();
}
