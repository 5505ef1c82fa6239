// How the levels stand against their monster, every level of both chapters
// at every difficulty: the median time until a player who stands still at
// the level's start is caught. Writes a JSON list of rows to the file named.
//
//   fivekeys_escape build/bench/escape.json [SEEDS]
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/soak/escape.hpp"
#include "platform/engine/engine.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fivekeys_escape OUT.json [SEEDS]\n";
        return 2;
    }
    const int seeds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    // Longer than this standing still counts as never caught.
    constexpr double limit = 120;
    nlohmann::json rows = nlohmann::json::array();
    for (int chapter : {1, 2})
        for (int level = 1; level <= 5; ++level)
            for (const char* difficulty : {"Easy", "Normal", "Hard"}) {
                std::vector<double> caught;
                for (int seed = 1; seed <= seeds; ++seed)
                    caught.push_back(fk::stillCaughtSeconds(fk::Engine::defaultContentDir(),
                                                            {chapter, level, difficulty, static_cast<uint32_t>(seed)}, limit));
                std::sort(caught.begin(), caught.end());
                const std::size_t n = caught.size();
                const double median = n % 2 ? caught[n / 2] : (caught[n / 2 - 1] + caught[n / 2]) / 2;
                rows.push_back({{"chapter", chapter == 1 ? "One" : "Two"},
                                {"level", level},
                                {"difficulty", difficulty},
                                {"seeds", seeds},
                                // No test player yet plays the levels against the monster.
                                {"wins", nullptr},
                                {"still_caught_median_s", std::round(median * 10) / 10}});
                std::cout << (chapter == 1 ? "One" : "Two") << " " << level << " " << difficulty << ": still caught at "
                          << median << " s (median of " << seeds << ", " << limit << " = never)\n";
            }
    std::ofstream(argv[1]) << rows.dump(1) << "\n";
    return 0;
}
