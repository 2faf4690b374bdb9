/*
 * Replaces the plain global new and delete so that each request through them adds one to a shared
 * counter before malloc serves it. The array forms forward to the single ones, which keeps a
 * request from counting twice.
 */
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};

}  // namespace

long heapAllocations() { return allocations.load(); }

// Every plain form of new and delete, so that all of them pair up on malloc and free.
void* operator new(std::size_t size) {
    // Relaxed order is enough, since no other data is published through the counter.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // A request for 0 bytes asks for 1, because malloc(0) may return null and would look like
    // exhausted memory.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
