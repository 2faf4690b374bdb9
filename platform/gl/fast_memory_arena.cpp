/*
 * Obtains one block through three driver callbacks, declares it as the vertex array range and
 * hands out pieces by advancing a cursor. The default callbacks go through glDispatch, so glCaps
 * and the dispatch table must be filled before an arena is constructed.
 */
#include "platform/gl/fast_memory_arena.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"

FastMemoryArena* fastMemoryArena = nullptr;

namespace {

constexpr std::size_t pieceAlignment = 32;

void* allocateThroughCaps(GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority) {
    return glDispatch.allocateMemory ? glDispatch.allocateMemory(size, readFrequency, writeFrequency, priority)
                                      : nullptr;
}

void freeThroughCaps(void* pointer) {
    if (glDispatch.freeMemory) glDispatch.freeMemory(pointer);
}

void declareThroughCaps(GLsizei size, void* pointer) {
    glDispatch.enableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    if (glDispatch.vertexArrayRange) glDispatch.vertexArrayRange(size, pointer);
}

}  // namespace

FastMemoryDriver driverFastMemory() { return {&allocateThroughCaps, &freeThroughCaps, &declareThroughCaps}; }

FastMemoryArena::FastMemoryArena(int size, const FastMemoryDriver& driver) : driver_(driver) {
    if (!glCaps.NV_vertex_array_range) return;
    capacity = size - size % static_cast<int>(pieceAlignment);
    base = static_cast<unsigned char*>(driver_.allocate(capacity, 0.0f, 0.0f, 0.5f));
    // capacity keeps its rounded size on failure, so a null base, not a zero capacity, is what
    // tells allocate and the destructor that there is no block.
    if (!base) {
        showMessage("Could not allocate any fast memory!");
        return;
    }
    driver_.declareRange(capacity, base);
    cursor = base;
}

FastMemoryArena::~FastMemoryArena() {
    if (glCaps.NV_vertex_array_range && base) driver_.free(base);
}

void* FastMemoryArena::allocate(std::size_t n) {
    if (!glCaps.NV_vertex_array_range || !base) return nullptr;
    // What is left is always a multiple of 32, so comparing before rounding n up gives the
    // same answer and cannot overflow for huge requests.
    const std::size_t left = static_cast<std::size_t>(capacity) - static_cast<std::size_t>(cursor - base);
    if (n > left) return nullptr;
    // A request for 33 bytes takes 64. A request for 0 leaves the cursor where it is, so the next
    // call returns the same address.
    if (n % pieceAlignment) n += pieceAlignment - n % pieceAlignment;
    unsigned char* piece = cursor;
    cursor += n;
    return piece;
}
