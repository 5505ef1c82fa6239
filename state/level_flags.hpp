#pragma once
// The two chapters' level flags: five stored integers each, of which the
// current level's holds 1.
#include "platform/services/preference_store.hpp"

namespace fk {

enum class Chapter { One = 1, Two = 2 };

namespace levelflags {

// The first flag of levels 1 ... 10 (over both chapters) for a chapter.
constexpr int firstLevel(Chapter chapter) { return chapter == Chapter::One ? 1 : 6; }

// The chapter's level (1 ... 5) whose flag is the lowest one at 1, or 0 when none is.
int current(const PreferenceStore& prefs, Chapter chapter);
// Level `level` (1 ... 5) of the chapter gets 1, its other four levels 0.
void select(PreferenceStore& prefs, Chapter chapter, int level);
// The highest flag at 1 goes to 0 and its successor to 1 (level 5's is level
// 1). Returns false, writing nothing, when no flag of the chapter is at 1.
bool advance(PreferenceStore& prefs, Chapter chapter);

}  // namespace levelflags
}  // namespace fk
