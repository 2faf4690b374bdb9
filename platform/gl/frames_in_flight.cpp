#include "platform/gl/frames_in_flight.h"

#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL.h>

FramesInFlight::FramesInFlight()
    : offered_(SDL_GL_GetCurrentContext() && SDL_GL_ExtensionSupported("GL_ARB_sync")) {}

// Made with the context, before the extension loader fills glDispatch: the calls are looked
// for when they are needed.
bool FramesInFlight::active() const {
    return offered_ && glDispatch.fenceSync && glDispatch.clientWaitSync && glDispatch.deleteSync;
}

void FramesInFlight::release() {
    for (; count_ > 0; --count_, first_ = (first_ + 1) % fences_.size()) glDispatch.deleteSync(fences_[first_]);
}

void FramesInFlight::frameEnded() {
    if (!active()) return;
    GLsync fence = glDispatch.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return;
    fences_[(first_ + count_) % fences_.size()] = fence;
    ++count_;
    while (count_ > limit) {
        GLsync oldest = fences_[first_];
        // Two seconds at most, so a driver that never signals cannot hang the show; a frame
        // that slow is let go and the next one waited for.
        constexpr GLuint64 second = 1000000000;
        if (glDispatch.clientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, second) == GL_TIMEOUT_EXPIRED)
            glDispatch.clientWaitSync(oldest, 0, second);
        glDispatch.deleteSync(oldest);
        first_ = (first_ + 1) % fences_.size();
        --count_;
    }
}
