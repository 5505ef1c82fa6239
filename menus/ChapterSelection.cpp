/*
 * Stores the chosen chapter's text under one preference key and then loads that chapter's level
 * selection, while Back loads the main menu and writes nothing.
 */
#include "menus/ChapterSelection.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"
#include "state/scenes.hpp"

namespace fk {

Ref<ChapterSelection> ChapterSelection::Instance;

void ChapterSelection::describe(TypeBuilder<ChapterSelection>& t) {
    t.handler("Ch1", &ChapterSelection::Ch1);
    t.handler("Ch2", &ChapterSelection::Ch2);
    t.handler("Back", &ChapterSelection::Back);
}

void ChapterSelection::awake() {
    // The first one to wake keeps the reference; a later one takes it only if it has become empty.
    if (!Instance) Instance = ref<ChapterSelection>();
}

void ChapterSelection::Ch1() {
    engine().prefs().setString(keys::Chapter, values::One);
    engine().loadScene(scenes::levelSelectionOne);
}

void ChapterSelection::Ch2() {
    engine().prefs().setString(keys::Chapter, values::Two);
    engine().loadScene(scenes::levelSelectionTwo);
}

void ChapterSelection::Back() { engine().loadScene(scenes::mainMenu); }

FK_REGISTER_COMPONENT(ChapterSelection);

}  // namespace fk
