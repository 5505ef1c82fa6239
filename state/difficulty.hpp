#pragma once
// How hard the monster hunts: the player's choice, kept in the store under
// "difficulty". A store without it (every save made before the choice
// existed) reads Normal, as does any text the game does not know.
#include <string_view>

#include "platform/services/preference_store.hpp"
#include "state/keys.hpp"

namespace fk {

enum class Difficulty { Easy, Normal, Hard };

namespace difficulty {

constexpr std::string_view name(Difficulty d) {
    return d == Difficulty::Easy ? values::Easy : d == Difficulty::Hard ? values::Hard : values::Normal;
}
inline Difficulty stored(const PreferenceStore& prefs) {
    const std::string text = prefs.getString(keys::difficulty);
    if (text == values::Easy) return Difficulty::Easy;
    if (text == values::Hard) return Difficulty::Hard;
    return Difficulty::Normal;
}
inline void store(PreferenceStore& prefs, Difficulty d) { prefs.setString(keys::difficulty, name(d)); }
// Easy, Normal, Hard, and round again.
constexpr Difficulty next(Difficulty d) {
    return d == Difficulty::Easy ? Difficulty::Normal : d == Difficulty::Normal ? Difficulty::Hard : Difficulty::Easy;
}

}  // namespace difficulty
}  // namespace fk
