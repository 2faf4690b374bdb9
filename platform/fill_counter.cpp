/*
 * Keeps a ring of GPU queries, one per frame. beginFrame collects the count left in the slot it is
 * about to reuse, endFrame files the tag and moves to the next slot, and finish drains the rest,
 * so results arrive in frame order.
 */
#include "platform/fill_counter.h"

#include "platform/gl/gl_dispatch.h"

#include <SDL2/SDL.h>

FillCounter::FillCounter() {
    // Returning early leaves the query names zero, so active() is false and the other methods do
    // nothing.
    if (!SDL_GL_GetCurrentContext() || !SDL_GL_ExtensionSupported("GL_ARB_pipeline_statistics_query")) return;
    const GlDispatch& gl = glDispatch;
    if (!gl.genQueries || !gl.beginQuery || !gl.endQuery || !gl.getQueryObjectui64v || !gl.deleteQueries) return;
    gl.genQueries(static_cast<GLsizei>(ring), queries_.data());
}

FillCounter::~FillCounter() {
    if (active()) glDispatch.deleteQueries(static_cast<GLsizei>(ring), queries_.data());
}

// GL_QUERY_RESULT waits until the count is ready; clearing the pending flag keeps a slot from
// being reported twice.
void FillCounter::read(std::size_t slot, const Result& result) {
    if (!pending_[slot]) return;
    GLuint64 fragments = 0;
    glDispatch.getQueryObjectui64v(queries_[slot], GL_QUERY_RESULT, &fragments);
    pending_[slot] = false;
    result(tags_[slot], fragments);
}

void FillCounter::beginFrame(const Result& result) {
    if (!active() || open_) return;
    // Read before beginQuery, which would discard the old count.
    read(next_, result);
    glDispatch.beginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries_[next_]);
    open_ = true;
}

void FillCounter::endFrame(int tag) {
    if (!open_) return;
    glDispatch.endQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    tags_[next_] = tag;
    pending_[next_] = true;
    next_ = (next_ + 1) % ring;
    open_ = false;
}

void FillCounter::finish(const Result& result) {
    if (!active()) return;
    if (open_) {  // a frame begun and never ended counts for nothing
        glDispatch.endQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        open_ = false;
    }
    // Oldest first, so results arrive in frame order.
    for (std::size_t i = 0; i < ring; ++i) read((next_ + i) % ring, result);
}
