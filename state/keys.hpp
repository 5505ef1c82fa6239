#pragma once
// Every stored key the game reads or writes, and the texts it stores.
#include <array>
#include <string_view>

namespace fk::keys {

inline constexpr std::string_view Chapter = "Chapter";
inline constexpr std::string_view Hammer = "Hammer";
inline constexpr std::string_view Lock = "Lock";
inline constexpr std::string_view Screw = "Screw";
inline constexpr std::string_view Trap = "Trap";
inline constexpr std::string_view dead = "dead";
inline constexpr std::string_view pause = "pause";
inline constexpr std::string_view unlockedLevels = "unlockedLevels";
inline constexpr std::string_view Level = "Level";
inline constexpr std::string_view controller = "controller";
inline constexpr std::string_view totalScore = "totalScore";
inline constexpr std::string_view SelectedTruck = "SelectedTruck";
// The player's sound settings, read by the sound and changed on the settings
// panel; no rule of the game reads them. Absent: captions on, volume 100, sound on.
inline constexpr std::string_view captions = "captions";        // 1 on, 0 off
inline constexpr std::string_view soundVolume = "soundVolume";  // 0 ... 100 per cent
inline constexpr std::string_view soundMuted = "soundMuted";    // 1 muted
// How hard the monster hunts, chosen on the settings panel and before a new
// game: "Easy", "Normal" or "Hard"; absent or anything else reads Normal.
inline constexpr std::string_view difficulty = "difficulty";
// The picture's quality, read by the front ends' renderer and changed on the
// settings panel: 0 (or absent) Auto, 1 Low, 2 Medium, 3 High.
inline constexpr std::string_view quality = "quality";
// The flashlight's spare batteries, an entry of the interaction kit.
inline constexpr std::string_view batteries = "keyBatteriesNum";

// "level1" ... "level10": chapter one's five level flags, then chapter two's.
inline constexpr std::array<std::string_view, 10> levelFlags = {
    "level1", "level2", "level3", "level4", "level5", "level6", "level7", "level8", "level9", "level10"};
// The flag of level `n` counted over both chapters (1 ... 10).
constexpr std::string_view level(int n) { return levelFlags.at(static_cast<std::size_t>(n - 1)); }

// "Vehicle2" ... "Vehicle4": unlocked showroom vehicles 1 ... 3.
inline constexpr std::array<std::string_view, 3> vehicleUnlocks = {"Vehicle2", "Vehicle3", "Vehicle4"};

}  // namespace fk::keys

namespace fk::values {

inline constexpr std::string_view One = "One";
inline constexpr std::string_view Two = "Two";
inline constexpr std::string_view Pick = "Pick";
inline constexpr std::string_view Null = "Null";
inline constexpr std::string_view Broke = "Broke";
inline constexpr std::string_view Find = "Find";
inline constexpr std::string_view Easy = "Easy";
inline constexpr std::string_view Normal = "Normal";
inline constexpr std::string_view Hard = "Hard";

}  // namespace fk::values
