#pragma once
// Counts the fragments the driver shades per frame, from GL_ARB_pipeline_statistics_query's
// fragment-shader invocations: unlike a time, the same on every machine, and the figure a
// software rasteriser's cost follows. Each frame's query is read a few frames later, when
// the driver has long finished it, so counting never stalls the pipeline.

#include <SDL2/SDL_opengl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class FillCounter {
public:
    // Called with the tag given to endFrame and the frame's count of shaded fragments.
    using Result = std::function<void(int tag, std::uint64_t fragments)>;

    // Counts with the query calls of glDispatch; without the extension it counts nothing.
    FillCounter();
    // Deletes the queries; the context must still be current.
    ~FillCounter();
    FillCounter(const FillCounter&) = delete;
    FillCounter& operator=(const FillCounter&) = delete;

    bool active() const { return queries_[0] != 0; }

    // Brackets one frame's drawing; the tag (a show time, say) is known once it is drawn.
    // beginFrame calls `result` for the earlier frame whose query it reuses.
    void beginFrame(const Result& result);
    void endFrame(int tag);
    // Reads every frame still outstanding, waiting for the driver if it must.
    void finish(const Result& result);

private:
    static constexpr std::size_t ring = 4;
    void read(std::size_t slot, const Result& result);

    std::array<GLuint, ring> queries_{};
    std::array<int, ring> tags_{};
    std::array<bool, ring> pending_{};
    std::size_t next_ = 0;
    bool open_ = false;
};
