#include "platform/gl/frames_in_flight.h"

#include <SDL2/SDL.h>

FramesInFlight::FramesInFlight() {
    if (!SDL_GL_ExtensionSupported("GL_ARB_sync")) return;
    fenceSync_ = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
    clientWaitSync_ = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
    deleteSync_ = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
    if (!fenceSync_ || !clientWaitSync_ || !deleteSync_) fenceSync_ = nullptr;
}

void FramesInFlight::release() {
    for (; count_ > 0; --count_, first_ = (first_ + 1) % fences_.size()) deleteSync_(fences_[first_]);
}

void FramesInFlight::frameEnded() {
    if (!fenceSync_) return;
    GLsync fence = fenceSync_(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return;
    fences_[(first_ + count_) % fences_.size()] = fence;
    ++count_;
    while (count_ > limit) {
        GLsync oldest = fences_[first_];
        // Two seconds at most, so a driver that never signals cannot hang the show; a frame
        // that slow is let go and the next one waited for.
        constexpr GLuint64 second = 1000000000;
        if (clientWaitSync_(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, second) == GL_TIMEOUT_EXPIRED)
            clientWaitSync_(oldest, 0, second);
        deleteSync_(oldest);
        first_ = (first_ + 1) % fences_.size();
        --count_;
    }
}
