#pragma once
// A fast-memory driver for tests: every allocation that fits is handed the one block of plain
// memory `bytes` (a static array of the test), in place of the GL driver's memory; freeing
// and declaring the range do nothing.

#include "platform/gl/fast_memory_arena.h"

#include <cstddef>

template <unsigned char* bytes, std::size_t size>
FastMemoryDriver plainMemoryDriver() {
    FastMemoryDriver d{};
    d.allocate = [](GLsizei want, GLfloat, GLfloat, GLfloat) -> void* {
        return want >= 0 && static_cast<std::size_t>(want) <= size ? bytes : nullptr;
    };
    d.free = [](void*) {};
    d.declareRange = [](GLsizei, void*) {};
    return d;
}
