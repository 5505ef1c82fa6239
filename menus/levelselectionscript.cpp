/*
 * Reads the stored chapter anew each frame and hands that chapter's lock array to showLocks, which
 * turns the current level into element indices for setLock. A chapter text that matches neither
 * value leaves both arrays untouched.
 */
#include "menus/levelselectionscript.hpp"

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"

namespace fk {

void levelselectionscript::describe(TypeBuilder<levelselectionscript>& t) {
    t.field("locks", &levelselectionscript::locks);
    t.field("SecondLock", &levelselectionscript::SecondLock);
}

void levelselectionscript::update() {
    const PreferenceStore& prefs = engine().prefs();
    if (prefs.getString(keys::Chapter) == values::One) showLocks(locks, "locks", Chapter::One);
    if (prefs.getString(keys::Chapter) == values::Two) showLocks(SecondLock, "SecondLock", Chapter::Two);
}

void levelselectionscript::showLocks(std::vector<Ref<GameObject>>& lockObjects, std::string_view field,
                                     Chapter chapter) {
    const int current = levelflags::current(engine().prefs(), chapter);
    // Without a current level the index below would be -1, so the locks stay as they are.
    if (current == 0) return;
    // With level 3 current, elements 0 and 1 are shown and element 2 is hidden; elements from 3 on
    // are not touched.
    for (int before = 0; before < current - 1; ++before) setLock(lockObjects, field, before, true);
    setLock(lockObjects, field, current - 1, false);
}

// A lock the content left out is logged once and skipped.
void levelselectionscript::setLock(std::vector<Ref<GameObject>>& lockObjects, std::string_view field, int index,
                                   bool shown) {
    const auto at = static_cast<std::size_t>(index);
    // The bounds test comes first, so an array shorter than the level gives null instead of a read
    // past its end.
    GameObject* lock = at < lockObjects.size() ? lockObjects[at].get() : nullptr;
    if (!lock) return reportMissing(std::string(field) + " element " + std::to_string(index));
    lock->setActive(shown);
}

FK_REGISTER_COMPONENT(levelselectionscript);

}  // namespace fk
