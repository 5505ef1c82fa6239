/*
 * Assembles the JSON of a small level as text and simulates a finger tapping one of its controls.
 * kitLevel joins the player, the canvas, the managers and the caller's objects into one scene
 * description, which a test hands to its game. After loading, tap drives the engine through two
 * frames with nothing but input.
 */
#include "level/kit_fixture.hpp"

namespace fk::test {

std::string kitLevel(const std::string& extraObjects) {
    auto touchButton = [](const char* name, bool enabled) {
        return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "TouchButton", "enabled": )" +
               (enabled ? "true" : "false") + "}]}";
    };
    auto imageButton = [](const char* name) {
        return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Image"}, {"type": "Button"}]})";
    };
    std::string canvas = R"({"name": "KX4-Canvas", "components": [{"type": "Canvas"}], "children": [)";
    // These prompts start switched off, so one that is on later was shown by the game. The
    // controls two lines down start switched on. Each entry brings its own trailing comma, which
    // works because "GamePad" always follows.
    for (const char* name : {"pickup", "opendoor", "stairmenu", "dialogs"}) canvas += touchButton(name, false) + ",";
    for (const char* name : {"Opendoor1", "Opendoor2", "slide", "openbox"}) canvas += imageButton(name) + ",";
    for (const char* name : {"pause", "U", "flashlight", "useBattery", "observe", "inventoryList", "inventorySprite"})
        canvas += touchButton(name, true) + ",";
    canvas += R"({"name": "GamePad", "children": [{"name": "Joystick", "components": [{"type": "TouchJoystick"}]}]},
                 {"name": "LookArea", "components": [{"type": "TouchLookArea"}]},
                 {"name": "PausePanel", "active": false},
                 {"name": "Marker"},
                 {"name": "InventoryView", "active": false, "children": [
                   {"name": "KI1", "components": [{"type": "Image", "enabled": false}]},
                   {"name": "KI2", "components": [{"type": "Image", "enabled": false}]},
                   {"name": "KI3", "components": [{"type": "Image", "enabled": false}]},
                   {"name": "KI4", "components": [{"type": "Image", "enabled": false}]},
                   {"name": "ItemPicture", "components": [{"type": "Image"}]},
                   {"name": "ItemText", "components": [{"type": "Text"}]}]}]})";
    // The extra objects go in as they are after "Kit", so they must be complete JSON objects
    // separated by commas, with no comma at either end.
    return R"({"objects": [
      {"name": "Player", "tag": "Player",
       "components": [{"type": "FirstPersonController", "camera": "First Person Camera"}],
       "children": [{"name": "First Person Camera", "tag": "MainCamera", "position": [0, 1.6, 0],
                     "components": [{"type": "Camera"}, {"type": "PlayerRay", "reach": 3}]}]},
      )" + canvas + R"(,
      {"name": "Kit", "components": [
        {"type": "ControlManager", "pausePanel": "PausePanel", "gamePad": "GamePad", "marker": "Marker"},
        {"type": "InventoryManager", "gamePad": "GamePad", "inventoryView": "InventoryView",
         "itemPicture": "ItemPicture", "itemDescription": "ItemText"}]})" +
           (extraObjects.empty() ? "" : ",\n" + extraObjects) + "]}";
}

// The step between press and release is needed, because otherwise no frame would see the control
// held down.
void tap(Engine& engine, std::string_view control) {
    engine.input().press(control);
    engine.step();
    engine.input().release(control);
    engine.step();
}

}  // namespace fk::test
