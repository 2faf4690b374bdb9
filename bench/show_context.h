#pragma once
// What a benchmark of the show's drawing needs around it: a 640 × 480 offscreen context in
// the GL state the player's window creation leaves, and the archive the build wrote mounted
// as the program's archive. Everything the show loads through it (meshes, textures) is
// released again when it goes.

#include "platform/archive.h"
#include "tests/support/gl_context.h"

#include <benchmark/benchmark.h>

class ShowContext {
public:
    // Marks the benchmark skipped, and ok() false, when either the context or the archive
    // is missing.
    explicit ShowContext(benchmark::State& state);
    ~ShowContext();
    ShowContext(const ShowContext&) = delete;
    ShowContext& operator=(const ShowContext&) = delete;

    bool ok() const { return ok_; }

private:
    // Set before the context is made: there may be no display.
    struct OffscreenDriver {
        OffscreenDriver();
    } driver_;
    TestGlContext gl_{640, 480};
    Archive data_;
    bool ok_ = false;
};
