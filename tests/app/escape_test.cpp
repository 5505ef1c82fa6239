// The levels against their monster, as shipped: a player who stands still at
// a chapter's first level is left alone for a while on Normal.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "app/soak/escape.hpp"
#include "platform/engine/engine.hpp"

namespace fk::test {
namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(Escape, StandingStillAtAChaptersFirstLevelOnNormalIsNotCaughtForTwentySeconds) {
    for (int chapter : {1, 2}) {
        SCOPED_TRACE("chapter " + std::to_string(chapter));
        std::vector<double> caught;
        for (uint32_t seed = 1; seed <= 3; ++seed)
            caught.push_back(stillCaughtSeconds(Engine::defaultContentDir(), {chapter, 1, "Normal", seed}, 30));
        EXPECT_GE(median(caught), 20) << "caught at " << caught[0] << ", " << caught[1] << ", " << caught[2] << " s";
    }
}

}  // namespace
}  // namespace fk::test
