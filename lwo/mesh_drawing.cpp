// The three drawing passes of an object and the move of its static geometry to fast memory.

#include "lwo/mesh.h"
#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_dispatch.h"

void Mesh::drawOpaque(double t) {
    for (auto& s : surfaces)
        if (!(s->flags & (Transparent | Additive))) s->drawSurface(t);
}

void Mesh::drawAdditive(double t) {
    for (auto& s : surfaces) {
        // A surface with both flags is drawn here and again in drawTransparent, but not in
        // drawOpaque.
        if (!(s->flags & Additive)) continue;
        // Set anew before each surface, so a blend function changed by drawSurface does not carry
        // over to the next.
        glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE);
        s->drawSurface(t);
    }
}

void Mesh::drawTransparent(double t) {
    for (auto& s : surfaces) {
        if (!(s->flags & Transparent)) continue;
        glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        s->drawSurface(t);
    }
}

int Mesh::hasTransparent() const {
    for (const auto& s : surfaces)
        if (s->flags & Transparent) return 1;
    return 0;
}

int Mesh::hasAdditive() const {
    for (const auto& s : surfaces)
        if (s->flags & Additive) return 1;
    return 0;
}

void Mesh::moveToFastMemory() {
    // Without an arena the streams stay where they are.
    if (!fastMemoryArena) return;
    // The inFastMemory test keeps a repeated call from moving a stream twice.
    for (auto& s : surfaces)
        if (!s->deformers && !s->pointSprites && !s->base.inFastMemory) s->base.moveToFastMemory(*fastMemoryArena);
}
