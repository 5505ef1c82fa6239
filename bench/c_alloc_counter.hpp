#pragma once
// Counts every call of the C allocator (malloc, calloc, realloc and the
// aligned ones), which operator new goes through too: the program's own and
// its libraries' (the GL driver's among them), in all and on the calling
// thread alone, so a frame's count on the game's thread stands apart from
// the driver's own threads. These definitions stand in for the C library's,
// which they call.
//
// Include this header in exactly one source file of a benchmark binary that
// defines no C allocator of its own.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace fk::bench {

inline std::atomic<uint64_t> cAllocationCounter{0};
inline thread_local uint64_t cThreadAllocations = 0;

// Calls of the C allocator so far, by the whole program and by this thread.
inline uint64_t cAllocations() { return cAllocationCounter.load(std::memory_order_relaxed); }
inline uint64_t cAllocationsHere() { return cThreadAllocations; }

inline void countCAllocation() {
    cAllocationCounter.fetch_add(1, std::memory_order_relaxed);
    ++cThreadAllocations;
}

}  // namespace fk::bench

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) noexcept {
    fk::bench::countCAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    fk::bench::countCAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    fk::bench::countCAllocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    fk::bench::countCAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    fk::bench::countCAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    fk::bench::countCAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
