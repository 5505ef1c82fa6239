#pragma once
// The engine's one random generator. Seeded, and written out by hand over
// the Mersenne twister's raw output, so that the same seed gives the same
// run with every standard library and on the web build.
#include <cstdint>
#include <random>

namespace fk {

class Random {
public:
    explicit Random(uint32_t seed = 1) : generator_(seed) {}
    void seed(uint32_t seed) { generator_.seed(seed); }

    // A float in [0, 1).
    float value() { return static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f); }
    // A float in [min, max).
    float range(float min, float max) { return min + (max - min) * value(); }
    // A whole number in [min, maxExclusive); min when the range is empty.
    int32_t range(int32_t min, int32_t maxExclusive) {
        if (maxExclusive <= min) return min;
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
        // Rejection keeps every value equally likely.
        const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
        uint64_t draw;
        do draw = generator_(); while (draw >= limit);
        return static_cast<int32_t>(min + static_cast<int64_t>(draw % span));
    }

private:
    std::mt19937 generator_;
};

}  // namespace fk
