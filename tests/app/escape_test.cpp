// The levels against their monster, as shipped: a player who stands still at
// a chapter's first level is left alone for a while on Normal, and the test
// player (app/soak/escape_player.hpp) wins every level on Normal in most seeds.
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

// A few seeds of the test player on every level of a chapter, the monster
// hunting on Normal: a first playthrough should be fair, so a level it loses
// in more than one seed of four is one a person would lose too often.
class EscapeWins : public ::testing::TestWithParam<int> {};

TEST_P(EscapeWins, TheTestPlayerWinsEveryLevelOnNormalInMostSeeds) {
    const int chapter = GetParam();
    constexpr uint32_t seeds = 9;
    for (int level = 1; level <= 5; ++level) {
        int wins = 0;
        for (uint32_t seed = 1; seed <= seeds; ++seed)
            wins += playLevel(Engine::defaultContentDir(), {chapter, level, "Normal", seed}, 420).won;
        EXPECT_GE(wins, 7) << "chapter " << chapter << " level " << level << ": won in " << wins << " of " << seeds << " seeds";
    }
}

INSTANTIATE_TEST_SUITE_P(Chapters, EscapeWins, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? std::string("One") : std::string("Two"); });

}  // namespace
}  // namespace fk::test
