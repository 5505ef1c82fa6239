/*
 * Stores the player's choice of driving controls: each handler hands its word to choose, which
 * logs it, saves it and loads the next scene.
 */
#include "driving/MAINMENUSCRIPT.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"
#include "state/scenes.hpp"

namespace fk {

void MAINMENUSCRIPT::describe(TypeBuilder<MAINMENUSCRIPT>& t) {
    t.handler("accelometer", &MAINMENUSCRIPT::accelometer);
    t.handler("buttons", &MAINMENUSCRIPT::buttons);
    t.handler("steering", &MAINMENUSCRIPT::steering);
}

void MAINMENUSCRIPT::accelometer() { choose("accelometer"); }

void MAINMENUSCRIPT::buttons() { choose("buttons"); }

// The stored word is "sterring": that is the word the driving scene knows.
void MAINMENUSCRIPT::steering() { choose("sterring"); }

void MAINMENUSCRIPT::choose(std::string_view word) {
    engine().log().write(word);
    // Saved before the scene load is asked for; all three choices share one key, so the latest
    // press replaces the earlier word.
    engine().prefs().setString(keys::controller, word);
    engine().loadScene(scenes::menuIndex);
}

FK_REGISTER_COMPONENT(MAINMENUSCRIPT);

}  // namespace fk
