#pragma once
// One block of driver memory declared as the vertex array range (GL_NV_vertex_array_range),
// handed out in 32-byte pieces with a bump pointer. Geometry rebuilt every frame asks for
// its arrays here and keeps them in ordinary memory when the answer is null. Pieces are
// never returned; the block lives until the arena is destroyed. Without the
// vertex-array-range flag in glCaps the arena hands out nothing and touches nothing.

#include <SDL2/SDL_opengl.h>

#include <cstddef>

// The driver calls behind the arena; tests give their own.
struct FastMemoryDriver {
    void* (*allocate)(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority);
    void (*free)(void* pointer);
    // Enables GL_VERTEX_ARRAY_RANGE_NV and declares [pointer, pointer + size) as the range.
    void (*declareRange)(GLsizei size, void* pointer);
};

// wglAllocateMemoryNV / wglFreeMemoryNV and glVertexArrayRangeNV through glCaps.
FastMemoryDriver driverFastMemory();

class FastMemoryArena {
public:
    // Takes size bytes rounded down to a multiple of 32 from the driver; a failed driver
    // allocation is reported once and leaves the arena empty.
    explicit FastMemoryArena(int size, const FastMemoryDriver& driver = driverFastMemory());
    ~FastMemoryArena();
    FastMemoryArena(const FastMemoryArena&) = delete;
    FastMemoryArena& operator=(const FastMemoryArena&) = delete;

    // A 32-byte aligned piece of at least n bytes (n rounded up to a multiple of 32), or
    // null when the extension is off, the driver gave no block, or the rest is too small.
    void* allocate(std::size_t n);

    unsigned char* base = nullptr;
    unsigned char* cursor = nullptr;
    int capacity = 0;

private:
    FastMemoryDriver driver_;
};

// The window's arena, borrowed by the drawing code; null while there is none.
extern FastMemoryArena* fastMemoryArena;
