/*
 * Opens level buttons by a stored number at start, swaps two pages, and loads scenes by build
 * index behind a loading overlay. A level press goes through delay1, which waits, raises the
 * overlay, waits again and loads; ButtonBack raises the overlay and loads at once. The build index
 * travels from OpenLevel to delay1 in the shared member R.
 */
#include "menus/Exc_LevelSelection.hpp"

#include <string>

#include "menus/scene_lookup.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"

namespace fk {

Ref<Exc_LevelSelection> Exc_LevelSelection::Instance;

void Exc_LevelSelection::describe(TypeBuilder<Exc_LevelSelection>& t) {
    t.field("Levelpage1", &Exc_LevelSelection::Levelpage1);
    t.field("Levelpage2", &Exc_LevelSelection::Levelpage2);
    t.field("totalLevels", &Exc_LevelSelection::totalLevels);
    t.field("loading", &Exc_LevelSelection::loading);
    t.field("newImage", &Exc_LevelSelection::newImage);
    t.field("levels", &Exc_LevelSelection::levels);
    t.field("R", &Exc_LevelSelection::R);
    t.handler("OpenLevel", &Exc_LevelSelection::OpenLevel);
    t.handler("ButtonBack", &Exc_LevelSelection::ButtonBack);
    t.handler("RightButton", &Exc_LevelSelection::RightButton);
    t.handler("LeftButton", &Exc_LevelSelection::LeftButton);
}

void Exc_LevelSelection::awake() {
    if (!Instance) Instance = ref<Exc_LevelSelection>();
}

void Exc_LevelSelection::start() {
    PreferenceStore& prefs = engine().prefs();
    prefs.setInt(keys::Level, 1);
    const int32_t stored = prefs.getInt(keys::unlockedLevels);
    // The number is an index, not a count: 0 opens button 0 alone, 3 opens buttons 0 to 3. With
    // totalLevels 9 and 14 stored, it becomes 9 and ten buttons open.
    unlockedLevels = stored > totalLevels ? totalLevels : stored;
    engine().log().write(std::to_string(unlockedLevels));
    for (std::size_t index = 0; index < levels.size(); ++index) {
        // The signed cast keeps a negative stored value negative, so that no button opens;
        // compared as unsigned it would be huge and open them all. Buttons past the index keep the
        // state the scene gave them.
        if (static_cast<int64_t>(index) > unlockedLevels) continue;
        Button* button = levels[index].get();
        if (!button) {
            reportMissing("levels element " + std::to_string(index));
            continue;
        }
        if (auto* image = menus::componentOf<Image>(*this, &button->gameObject(), "Image")) image->sprite = newImage;
        button->enabled = true;
    }
}

void Exc_LevelSelection::OpenLevel(int32_t a) {
    startSequence(delay1());
    // Setting R after the start is in time, because delay1 reads it only when both waits are over.
    R = a;
}

void Exc_LevelSelection::ButtonBack() {
    const int current = engine().activeBuildIndex();
    // The first scene has none before it to go back to.
    if (current <= 0) {
        engine().log().write("Exc_LevelSelection: no scene before build index " + std::to_string(current) +
                             "; back ignored");
        return;
    }
    showLoading();
    engine().loadScene(current - 1);
}

void Exc_LevelSelection::RightButton() {
    setActive(Levelpage2, "Levelpage2", true);
    setActive(Levelpage1, "Levelpage1", false);
}

void Exc_LevelSelection::LeftButton() {
    setActive(Levelpage1, "Levelpage1", true);
    setActive(Levelpage2, "Levelpage2", false);
}

Sequence Exc_LevelSelection::delay1() {
    co_await wait(0.2f);
    showLoading();
    // At normal time scale the scene loads 2.1 s after the press, the last 1.9 s under the
    // overlay.
    co_await wait(1.9f);
    engine().loadScene(R);
}

// The overlay up, and the truck drives across it.
void Exc_LevelSelection::showLoading() {
    // The overlay goes up before the truck is looked up by name, since the lookup finds live
    // objects only.
    setActive(loading, "loading", true);
    if (auto* animator = menus::componentOf<Animator>(*this, menus::findLive(*this, "Truck"), "Animator"))
        animator->play("Truck Animation");
}

void Exc_LevelSelection::setActive(Ref<GameObject>& object, const char* field, bool active) {
    if (GameObject* o = object.get()) o->setActive(active);
    else reportMissing(field);
}

FK_REGISTER_COMPONENT(Exc_LevelSelection);

}  // namespace fk
