/*
 * Builds a playable house from one JSON text and gives tests handles to change it before loading
 * and to drive it afterwards. A test takes a fresh copy from houseContent, edits it through
 * contentObject or controllerContent, and passes it to House, which writes it out as the scene for
 * three of its seven build positions. Edits made to the JSON after that no longer reach the game.
 * Once a house scene is loaded, the remaining methods find live objects by name, place the camera
 * and read or set the action button. Lookups by name throw when nothing matches, so a misspelt
 * name ends the test instead of passing a null along.
 */
#include "level/house_fixture.hpp"

#include <gtest/gtest.h>

namespace fk::test {

namespace {

// The controller's fields refer to other objects by name, so renaming one means changing both
// places. The row runs from the treasure box at x = 20 to Lock2 at x = 220 in steps of 20, which
// keeps neighbours out of a ray cast straight along z. A new object to aim at needs a free x of
// its own.
const char* houseJson = R"({"objects": [
  {"name": "Controller", "tag": "GameController", "components": [{"type": "raycastscript",
    "Empty": "EndView",
    "finish": ["Caught1", "Caught2", "Caught3", "Caught4", "Caught5"],
    "gamepad": "Gamepad",
    "key1": "k1", "key2": "k2", "key3": "k3", "key4": "k4", "key5": "k5",
    "script": "UI",
    "BATTERY": ["Battery"],
    "enemies": ["Enemy1", "Enemy2", "Enemy3", "Enemy4", "Enemy5"],
    "jumpscare": ["Scare0", "Scare1", "Scare2", "Scare3"],
    "Hammeranimation": "HammerStrike",
    "scredriveranimation": "ScrewdriverTurn"}]},
  {"name": "UI", "components": [{"type": "uiscript", "complete": "Complete", "fail": "Fail"}],
   "children": [{"name": "Complete", "active": false}, {"name": "Fail", "active": false}]},
  {"name": "First Person Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
  {"name": "KX4-Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "openbox", "components": [
      {"type": "Button", "interactable": false,
       "onClick": [{"target": "Controller", "component": "raycastscript", "handler": "openbox"}]},
      {"type": "Image", "enabled": false}]}]},
  {"name": "Gamepad"},
  {"name": "EndView", "active": false},
  {"name": "Battery"},
  {"name": "HammerStrike", "active": false},
  {"name": "ScrewdriverTurn", "active": false},
  {"name": "CaughtScenes", "position": [10, 0, -50], "children": [
    {"name": "Caught1", "active": false, "position": [1, 2, 3]},
    {"name": "Caught2", "active": false, "position": [1, 2, 3]},
    {"name": "Caught3", "active": false, "position": [1, 2, 3]},
    {"name": "Caught4", "active": false, "position": [1, 2, 3]},
    {"name": "Caught5", "active": false, "position": [1, 2, 3]}]},
  {"name": "Enemy1", "active": false}, {"name": "Enemy2", "active": false}, {"name": "Enemy3", "active": false},
  {"name": "Enemy4", "active": false}, {"name": "Enemy5", "active": false},
  {"name": "Scare0", "active": false}, {"name": "Scare1", "active": false}, {"name": "Scare2", "active": false},
  {"name": "Scare3", "active": false},
  {"name": "vEnemyAI_Mobile"},
  {"name": "Boy"},
  {"name": "Sound", "components": [{"type": "AudioSource", "playOnAwake": true, "loop": true}]},
  {"name": "Sound1", "components": [{"type": "AudioSource", "playOnAwake": true, "loop": true}]},
  {"name": "Sparkle1", "tag": "Particle1", "components": [{"type": "ParticleSystem"}]},
  {"name": "Sparkle2", "tag": "Particle1", "components": [{"type": "ParticleSystem"}]},
  {"name": "mark", "components": [{"type": "Image", "color": [1, 1, 0, 1]}],
   "children": [{"name": "marktext", "components": [{"type": "Text", "text": "?", "color": [1, 1, 1, 1]}]}]},
  {"name": "treasurebox", "position": [20, 0, 10], "components": [
    {"type": "BoxCollider", "enabled": false}, {"type": "Animator", "enabled": false}]},
  {"name": "k1", "active": false, "position": [40, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "k2", "active": false, "position": [60, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "k3", "active": false, "position": [80, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "k4", "active": false, "position": [100, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "k5", "active": false, "position": [120, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "Hammer", "position": [140, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "Lock", "tag": "Lock", "position": [160, 0, 10], "components": [{"type": "BoxCollider", "enabled": false}],
   "children": [{"name": "Shackle", "tag": "Lockpart2", "components": [{"type": "Rigidbody", "useGravity": false}]}]},
  {"name": "Screw", "position": [180, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "Wall", "position": [200, 0, 10], "components": [{"type": "BoxCollider"}]},
  {"name": "Lock2", "tag": "ScrewLock", "position": [220, 0, 10], "components": [
    {"type": "BoxCollider", "enabled": false}, {"type": "Rigidbody", "useGravity": false}]},
  {"name": "My_Door1", "tag": "Door"},
  {"name": "My_Door2", "tag": "Door"}
]})";

// Looks at an object, then through its children, before moving on to the next sibling, and returns
// the first match; "Shackle" is found this way inside "Lock". The pointer leads into the given
// JSON, so adding elements to an array that holds the object can leave it dangling.
nlohmann::json* findIn(nlohmann::json& objects, std::string_view name) {
    for (auto& object : objects) {
        if (object["name"] == name) return &object;
        if (object.contains("children"))
            if (auto* found = findIn(object["children"], name)) return found;
    }
    return nullptr;
}

}  // namespace

// Parsed anew on each call, so one test's edits cannot leak into another.
nlohmann::json houseContent() { return nlohmann::json::parse(houseJson); }

nlohmann::json& contentObject(nlohmann::json& content, std::string_view name) {
    auto* found = findIn(content["objects"], name);
    if (!found) throw std::logic_error("no object " + std::string(name) + " in the house");
    return *found;
}

// Relies on the level controller being the first component of "Controller"; another one placed
// before it in the JSON would be returned instead.
nlohmann::json& controllerContent(nlohmann::json& content) {
    return contentObject(content, "Controller")["components"][0];
}

// The order of this list sets the build indices, counted from 0: "other level" is 2, "stage" is 5
// and "Chapter2 Scene" is 6. Inserting a scene in the middle would shift the numbers that tests
// pass to load.
House::House(const nlohmann::json& content, uint32_t seed)
    : game({{"boot", emptyScene()},
            {"main", emptyScene()},
            {"other level", content.dump()},
            {"levelselection", emptyScene()},
            {"levelselection 1", emptyScene()},
            {"stage", content.dump()},
            {"Chapter2 Scene", content.dump()}},
           std::nullopt, seed) {}

// Needs a house scene to be loaded, as the empty scenes have no controller to dereference.
raycastscript& House::controller() { return *game.object("Controller").getComponent<raycastscript>(); }

// If several objects match, the first one is returned, so names that tests use should stay unique.
GameObject& House::any(std::string_view name) {
    auto found = game->scene().matchPath(name);
    if (found.empty()) throw std::logic_error("no object " + std::string(name) + " in the scene");
    return *found.front();
}

// The 0.5 is half the depth of a box one unit deep, and the near clip is added because the ray
// starts at the near plane. For the treasure box at z = 10 and a reach of 3, the ray starts at z =
// 6.5 and meets the face at 9.5. A collider of another depth would be met at a different distance.
void House::aim(std::string_view name, float reach) {
    GameObject& camera = any("First Person Camera");
    const float nearClip = camera.getComponent<Camera>()->nearClip;
    camera.setPosition(any(name).position() - Vec3{0, 0, reach + 0.5f + nearClip});
    // Clears any turn left by a test, so that the camera looks along +z again.
    camera.setLocalEulerAngles({0, 0, 0});
}

// A disagreement between button and image marks the test as failed but does not stop it, and the
// result is then false.
bool House::buttonLit() {
    GameObject& button = any("openbox");
    const bool interactable = button.getComponent<Button>()->interactable;
    const bool shown = button.getComponent<Image>()->enabled;
    EXPECT_EQ(interactable, shown) << "the action button's button and image disagree";
    return interactable && shown;
}

// Changes both parts together, since setting just one would make buttonLit report a disagreement.
void House::setButton(bool lit) {
    GameObject& button = any("openbox");
    button.getComponent<Button>()->interactable = lit;
    button.getComponent<Image>()->enabled = lit;
}

}  // namespace fk::test
