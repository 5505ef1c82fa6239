/*
 * Keeps a chapter's current level as a single 1 among five stored integers, which select places,
 * advance moves along and current looks up.
 */
#include "state/level_flags.hpp"

#include "state/keys.hpp"

namespace fk::levelflags {

int current(const PreferenceStore& prefs, Chapter chapter) {
    const int first = firstLevel(chapter);
    for (int level = 1; level <= 5; ++level)
        if (prefs.getInt(keys::level(first + level - 1)) == 1) return level;
    return 0;
}

void select(PreferenceStore& prefs, Chapter chapter, int level) {
    const int first = firstLevel(chapter);
    // Writing all five clears any older 1; a level outside 1 ... 5 leaves none set.
    for (int n = 1; n <= 5; ++n) prefs.setInt(keys::level(first + n - 1), n == level ? 1 : 0);
}

bool advance(PreferenceStore& prefs, Chapter chapter) {
    const int first = firstLevel(chapter);
    for (int level = 5; level >= 1; --level) {
        if (prefs.getInt(keys::level(first + level - 1)) != 1) continue;
        prefs.setInt(keys::level(first + level - 1), 0);
        // level % 5 is the successor's offset from first: in chapter two, level 2 gives 6 + 2,
        // "level8", and level 5 wraps to 6 + 0, "level6".
        prefs.setInt(keys::level(first + level % 5), 1);
        return true;
    }
    return false;
}

}  // namespace fk::levelflags
