#include "app/peak_memory.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FIVEKEYS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIVEKEYS_ASAN 1
#endif
#endif

#ifdef FIVEKEYS_ASAN
// The sanitizer's allocator interface (its header does not come with every compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
std::size_t __sanitizer_get_current_allocated_bytes();
}
#endif

namespace fk {

#ifdef FIVEKEYS_ASAN

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void raisePeak(long long now) {
    long long peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void onMalloc(const volatile void*, std::size_t size) {
    raisePeak(heapInUse.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
              static_cast<long long>(size));
}

// Called before the block is freed, while its size can still be read.
void onFree(const volatile void* block) {
    if (block) heapInUse.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

// Counting starts before main, from what the process holds then.
const bool counting = [] {
    const auto now = static_cast<long long>(__sanitizer_get_current_allocated_bytes());
    heapInUse.store(now);
    heapPeak.store(now);
    return __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
}();

}  // namespace

void sampleMemory() {}

long processPeakMemoryKiB() {
    if (!counting) return -1;
    return static_cast<long>(heapPeak.load(std::memory_order_relaxed) / 1024);
}

#else

namespace {
std::size_t heapPeak = 0;
}

void sampleMemory() {
    const struct mallinfo2 info = mallinfo2();
    heapPeak = std::max(heapPeak, info.uordblks + info.hblkhd);  // small blocks in use, and mapped ones
}

long processPeakMemoryKiB() {
    sampleMemory();
    return static_cast<long>(heapPeak / 1024);
}

#endif

}  // namespace fk
