#pragma once
// A small haunted house for the level controller's and the key marker's
// tests: every object the controller names, laid out in a row at z = 10 so
// that the camera can be put in front of any one of them.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "level/raycastscript.hpp"
#include "level/waypointt.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/reflection.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {

// The house's content; tests change it before building the game.
nlohmann::json houseContent();
// The object description of that name in the content (searched in depth).
nlohmann::json& contentObject(nlohmann::json& content, std::string_view name);
// The controller's component description in the content.
nlohmann::json& controllerContent(nlohmann::json& content);

// A build whose positions 2, 5 and 6 all hold the house, the others an empty
// scene: loading 5 or 6 plays it as a chapter's level scene, 2 as any other.
class House {
public:
    explicit House(const nlohmann::json& content = houseContent(), uint32_t seed = 1);

    TestGame game;
    Engine& engine() { return game.engine(); }
    Engine* operator->() { return &game.engine(); }
    PreferenceStore& prefs() { return game->prefs(); }

    void load(int buildIndex) { game.load(buildIndex); }
    raycastscript& controller();
    // The object of that name, live or not.
    GameObject& any(std::string_view name);
    bool active(std::string_view name) { return any(name).activeSelf(); }

    // Puts the player's camera straight in front of `name`, so that the centre
    // ray meets its near face `reach` units from where the ray starts.
    void aim(std::string_view name, float reach = 3);
    // The action button "openbox": lit when its button is interactable and its image on.
    bool buttonLit();
    void setButton(bool lit);
    // Steps whole frames for `seconds` of game time at time scale 1.
    void run(double seconds) { game->stepSeconds(seconds); }
};

}  // namespace fk::test
