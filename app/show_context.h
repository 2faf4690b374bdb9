#pragma once
// The show's window and the GL context made ready for the show, as two scopes: the window
// opens first and closes last, and what holds GL names lives in between.

#include "platform/gl/fast_memory_arena.h"
#include "platform/window.h"

#include <memory>

// The show's window (see platform/window.h); closing it ends SDL too.
class ShowWindowScope {
public:
    // False from ok() when the window or its context cannot be made; SDL_GetError says why.
    explicit ShowWindowScope(const WindowConfig& config);
    ~ShowWindowScope();
    ShowWindowScope(const ShowWindowScope&) = delete;
    ShowWindowScope& operator=(const ShowWindowScope&) = delete;

    bool ok() const { return ok_; }

private:
    bool ok_;
};

// The steps of window creation once the context is current: extensions, render settings,
// the initial GL state, the swaps' pacing (`onDisplay`: played on the wall clock) and the
// fast vertex memory. Whatever the show loaded into the context — the registry's meshes,
// the cache's textures, the fast memory they lived in — goes when this does, while the
// context is still there.
class ShowContext {
public:
    explicit ShowContext(bool onDisplay);
    ~ShowContext();
    ShowContext(const ShowContext&) = delete;
    ShowContext& operator=(const ShowContext&) = delete;

private:
    std::unique_ptr<FastMemoryArena> arena_;
};

// The fixed projection of a resized window; it does not follow the window's aspect.
void resize(int width, int height);
