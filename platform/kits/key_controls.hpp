#pragma once
// The keyboard standing in for the on-screen controls, for a front end with
// keys (the page in a desktop browser). A key works only while its control is
// shown and can be used, exactly as a tap on it would:
//   W A S D        the joystick          arrows, G  themselves (walking, the showroom)
//   E, Space       the lit action button F          the flashlight
//   B              the spare battery     I          the inventory
//   P, Escape      the pause button
// A key on a touch control holds it while the key is down; on a button it
// clicks it when the key comes up. Keys are named as the engine's input
// names them ("W", "Space", "Escape", "LeftArrow").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.hpp"

namespace fk {

class Button;
class Engine;

class KeyControls {
public:
    explicit KeyControls(Engine& engine) : engine_(engine) {}

    void down(std::string_view key);
    void up(std::string_view key);
    // Every key up, nothing clicked (the page lost the focus).
    void releaseAll();

    // The controls a key stands for, by the names of their objects, most likely first.
    static std::vector<std::string_view> controlsOf(std::string_view key);

private:
    void setJoystick();

    struct Hold {
        std::string key;
        std::string control;  // a touch control held, or
        Ref<Button> button;   // a button clicked on release
    };
    Engine& engine_;
    std::vector<Hold> holds_;
    std::array<bool, 4> wasd_{};  // W, A, S, D
};

}  // namespace fk
