// How the levels stand against their monster, every level of both chapters
// at every difficulty: how many seeds of the test player win the level, and
// the median time until a player who stands still at the level's start is
// caught. Writes a JSON list of rows to the file named.
//
//   fivekeys_escape build/bench/escape.json [SEEDS [CHAPTER LEVEL DIFFICULTY]]
//
// With a chapter (1 or 2), a level and a difficulty, only that row.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/soak/escape.hpp"
#include "platform/engine/engine.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || (argc > 3 && argc != 6)) {
        std::cerr << "usage: fivekeys_escape OUT.json [SEEDS [CHAPTER LEVEL DIFFICULTY]]\n";
        return 2;
    }
    const int seeds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int onlyChapter = argc == 6 ? std::atoi(argv[3]) : 0, onlyLevel = argc == 6 ? std::atoi(argv[4]) : 0;
    const std::string onlyDifficulty = argc == 6 ? argv[5] : "";
    // FIVEKEYS_ESCAPE_TRACE=1: what the test player does, line by line.
    const bool trace = std::getenv("FIVEKEYS_ESCAPE_TRACE") != nullptr;
    // Longer than this standing still counts as never caught.
    constexpr double limit = 120;
    // The test player's time for a level: longer, it has not won.
    constexpr double playLimit = 420;
    nlohmann::json rows = nlohmann::json::array();
    for (int chapter : {1, 2})
        for (int level = 1; level <= 5; ++level)
            for (const char* difficulty : {"Easy", "Normal", "Hard"}) {
                if (onlyChapter && (chapter != onlyChapter || level != onlyLevel || onlyDifficulty != difficulty)) continue;
                std::vector<double> caught;
                int wins = 0, losses = 0;
                for (int seed = 1; seed <= seeds; ++seed) {
                    const fk::LevelStart start{chapter, level, difficulty, static_cast<uint32_t>(seed)};
                    caught.push_back(fk::stillCaughtSeconds(fk::Engine::defaultContentDir(), start, limit));
                    const fk::LevelPlay play = fk::playLevel(fk::Engine::defaultContentDir(), start, playLimit,
                                                             trace ? [](const std::string& line) { std::cout << "  " << line << "\n"; }
                                                                   : std::function<void(const std::string&)>{});
                    wins += play.won;
                    losses += play.caught;
                }
                std::sort(caught.begin(), caught.end());
                const std::size_t n = caught.size();
                const double median = n % 2 ? caught[n / 2] : (caught[n / 2 - 1] + caught[n / 2]) / 2;
                rows.push_back({{"chapter", chapter == 1 ? "One" : "Two"},
                                {"level", level},
                                {"difficulty", difficulty},
                                {"seeds", seeds},
                                {"wins", wins},
                                {"still_caught_median_s", std::round(median * 10) / 10}});
                std::cout << (chapter == 1 ? "One" : "Two") << " " << level << " " << difficulty << ": won " << wins << " of "
                          << seeds << " (caught " << losses << "), still caught at " << median << " s (median, " << limit
                          << " = never)\n";
            }
    std::ofstream(argv[1]) << rows.dump(1) << "\n";
    return 0;
}
