#include "platform/fill_counter.h"

#include <SDL2/SDL.h>

FillCounter::FillCounter() {
    if (!SDL_GL_GetCurrentContext() || !SDL_GL_ExtensionSupported("GL_ARB_pipeline_statistics_query")) return;
    auto genQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
    beginQuery_ = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
    endQuery_ = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
    getQueryObjectui64v_ =
        reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(SDL_GL_GetProcAddress("glGetQueryObjectui64v"));
    deleteQueries_ = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
    if (!genQueries || !beginQuery_ || !endQuery_ || !getQueryObjectui64v_ || !deleteQueries_) return;
    genQueries(static_cast<GLsizei>(ring), queries_.data());
}

FillCounter::~FillCounter() {
    if (active()) deleteQueries_(static_cast<GLsizei>(ring), queries_.data());
}

void FillCounter::read(std::size_t slot, const Result& result) {
    if (!pending_[slot]) return;
    GLuint64 fragments = 0;
    getQueryObjectui64v_(queries_[slot], GL_QUERY_RESULT, &fragments);
    pending_[slot] = false;
    result(tags_[slot], fragments);
}

void FillCounter::beginFrame(const Result& result) {
    if (!active() || open_) return;
    read(next_, result);
    beginQuery_(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries_[next_]);
    open_ = true;
}

void FillCounter::endFrame(int tag) {
    if (!open_) return;
    endQuery_(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    tags_[next_] = tag;
    pending_[next_] = true;
    next_ = (next_ + 1) % ring;
    open_ = false;
}

void FillCounter::finish(const Result& result) {
    if (!active()) return;
    if (open_) {  // a frame begun and never ended counts for nothing
        endQuery_(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        open_ = false;
    }
    // Oldest first, so results arrive in frame order.
    for (std::size_t i = 0; i < ring; ++i) read((next_ + i) % ring, result);
}
