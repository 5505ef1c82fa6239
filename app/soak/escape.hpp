#pragma once
// How the levels stand against their monster: how long a player who stands
// still at a level's start lasts, and whether the test player wins it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace fk {

struct LevelStart {
    int chapter = 1;  // 1 or 2
    int level = 1;    // 1 ... 5 within the chapter
    std::string difficulty;  // "Easy", "Normal" or "Hard"; empty: what the store holds
    uint32_t seed = 1;
};

// Seconds until "dead" is written for a player who stands still at the
// level's start, looking ahead with the flashlight on; `limit` when never.
double stillCaughtSeconds(const std::filesystem::path& contentDir, const LevelStart& start, double limit);

// The test player (escape_player.hpp) plays the level from its start, with
// the tools a new game has by then, for at most `limit` seconds.
struct LevelPlay {
    bool won = false;
    bool caught = false;
    double seconds = 0;
    int flights = 0, hides = 0;
};
// `told`, if given, hears what the player does.
LevelPlay playLevel(const std::filesystem::path& contentDir, const LevelStart& start, double limit,
                    const std::function<void(const std::string&)>& told = {});

}  // namespace fk
