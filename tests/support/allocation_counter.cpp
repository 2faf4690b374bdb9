#include "tests/support/allocation_counter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<long> allocations{0};
std::atomic<long> ownAllocations{0};
std::atomic<bool> sorting{false};

// The GL driver: Mesa's libraries and the LLVM its shader compiler is built on.
bool inDriver(const void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return false;
    const char* name = info.dli_fname;
    for (const char* part : {"_dri.so", "LLVM", "mesa", "glapi", "libGL", "gallium"})
        if (std::strstr(name, part)) return true;
    return false;
}

// Whether the program asked for the allocation, directly or through the C++ library, rather
// than the GL driver: the driver's compiler calls the same library (even the program's own
// copies of library functions), so the stack tells them apart.
bool askedByProgram() {
    void* frames[16];
    const int depth = backtrace(frames, 16);
    for (int i = 0; i < depth; ++i)
        if (inDriver(frames[i])) return false;
    return true;
}

void count() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (sorting.load(std::memory_order_relaxed) && askedByProgram()) ownAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

long heapAllocations() { return allocations.load(); }
long ownHeapAllocations() { return ownAllocations.load(); }
void sortHeapAllocations(bool on) { sorting = on; }

// Every plain form of new and delete, so that all of them pair up on malloc and free.
void* operator new(std::size_t size) {
    count();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    count();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    count();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    count();
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
