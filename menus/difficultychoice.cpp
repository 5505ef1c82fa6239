/*
 * Moves the stored difficulty on at each press and writes it, translated, on the label. The choice
 * lives in the preferences and is read back at each writing, so what is shown is what is stored.
 * The object remembers just the language code of the last writing, which update() compares every
 * frame.
 */
#include "menus/difficultychoice.hpp"

#include <string>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/services/localization.hpp"
#include "state/difficulty.hpp"

namespace fk {

void DifficultyChoice::describe(TypeBuilder<DifficultyChoice>& t) {
    t.field("label", &DifficultyChoice::label);
    t.handler("NextDifficulty", &DifficultyChoice::NextDifficulty);
}

void DifficultyChoice::start() { show(); }

void DifficultyChoice::update() {
    if (engine().localization().currentCode() != shownIn_) show();
}

void DifficultyChoice::NextDifficulty() {
    PreferenceStore& prefs = engine().prefs();
    difficulty::store(prefs, difficulty::next(difficulty::stored(prefs)));
    show();
}

void DifficultyChoice::show() {
    // Noted before the label is looked up, so without a label update() does not come back here
    // every frame.
    shownIn_ = engine().localization().currentCode();
    Text* t = label.get();
    if (!t) return;
    Localization& words = engine().localization();
    static const std::string word = "Difficulty";
    t->text = words.text(word) + ": " + words.text(std::string(difficulty::name(difficulty::stored(engine().prefs()))));
}

FK_REGISTER_COMPONENT(DifficultyChoice);

}  // namespace fk
