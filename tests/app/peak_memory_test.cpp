// The peak memory that the soak watches for growth: it follows the heap the
// process holds, not what an allocator keeps of what was freed.
#include <gtest/gtest.h>

#include <memory>

#include "app/peak_memory.hpp"

namespace fk::test {
namespace {

constexpr std::size_t mib = 1 << 20;

// A block of `size` bytes, every page written, so that it is really held.
std::unique_ptr<char[]> heldBlock(std::size_t size) {
    std::unique_ptr<char[]> block(new char[size]);
    for (std::size_t i = 0; i < size; i += 4096) block[i] = static_cast<char>(i);
    return block;
}

TEST(PeakMemory, BlocksHeldOneAtATimeRaiseThePeakByAboutOne) {
    const long start = processPeakMemoryKiB();
    ASSERT_GT(start, 0);
    for (int i = 0; i < 64; ++i) {
        auto block = heldBlock(mib);
        volatile char read = block[mib / 2];
        (void)read;
        sampleMemory();
    }
    // Freed blocks kept aside by an allocator (a sanitizer's quarantine) are not the game's.
    EXPECT_LT(processPeakMemoryKiB() - start, 16 * 1024);
}

TEST(PeakMemory, ABigBlockHeldShowsInThePeakAndStaysAfterItIsFreed) {
    {
        auto block = heldBlock(48 * mib);
        volatile char read = block[mib];
        (void)read;
        sampleMemory();
        EXPECT_GE(processPeakMemoryKiB(), 48 * 1024);
    }
    EXPECT_GE(processPeakMemoryKiB(), 48 * 1024);
}

}  // namespace
}  // namespace fk::test
