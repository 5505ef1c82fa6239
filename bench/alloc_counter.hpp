#pragma once
// Counts heap allocations for the benchmarks' allocs_per_op: replaces the
// global operator new and delete with counting ones over malloc and free.
//
// Include this header in exactly one source file of a benchmark binary (the
// replacements are ordinary definitions, one per program), then read
// fk::bench::allocations() before and after the work measured.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace fk::bench {

inline std::atomic<uint64_t> allocationCounter{0};

// Heap allocations made by the whole program so far.
inline uint64_t allocations() { return allocationCounter.load(std::memory_order_relaxed); }

namespace detail {
inline void* allocate(std::size_t size) {
    allocationCounter.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
inline void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocationCounter.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a whole number of alignments.
    const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}
}  // namespace detail

}  // namespace fk::bench

void* operator new(std::size_t size) {
    if (void* p = fk::bench::detail::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = fk::bench::detail::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return fk::bench::detail::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return fk::bench::detail::allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = fk::bench::detail::allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = fk::bench::detail::allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return fk::bench::detail::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return fk::bench::detail::allocateAligned(size, alignment);
}

// The compiler sees malloc behind operator new once it inlines the two, and
// takes free in operator delete for a mismatch; here they are a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
