/*
 * Routes each key down one of three paths. The ownKeys go to Input under their own names, the
 * walkKeys set flags that setJoystick folds into two axes, and other keys are bound to the first
 * usable control that controlsOf lists. That binding is kept as a Hold from down to up, so the
 * release goes to what the press found even if other controls have appeared in between. releaseAll
 * ends the same three kinds of state without clicking.
 */
#include "platform/kits/key_controls.hpp"

#include <algorithm>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

namespace {

// The order is that of the wasd_ flags, which setJoystick reads by index; change one and the other
// must follow.
constexpr std::string_view walkKeys[] = {"W", "A", "S", "D"};
constexpr std::string_view ownKeys[] = {"LeftArrow", "RightArrow", "UpArrow", "DownArrow", "G"};

struct Usable {
    TouchButton* touch = nullptr;
    Button* button = nullptr;
};

// The control on the object of that name, when it shows and can be used.
Usable usable(Engine& engine, std::string_view name) {
    // Without a scene there is nothing to search, so the result is empty, as for an unknown name.
    GameObject* o = engine.hasScene() ? engine.find(name) : nullptr;
    if (!o || !onShownCanvas(*o)) return {};
    if (TouchButton* t = o->getComponent<TouchButton>(); t && t->shown()) return {t, nullptr};
    if (Button* b = o->getComponent<Button>(); b && b->enabled && b->interactable) {
        // A disabled image rules the button out, while a button with no Image at all still counts.
        if (const Image* image = o->getComponent<Image>(); image && !image->enabled) return {};
        return {nullptr, b};
    }
    return {};
}

}  // namespace

// Order decides: down takes the first usable name and stops. An unknown key gives an empty list
// and so does nothing.
std::vector<std::string_view> KeyControls::controlsOf(std::string_view key) {
    if (key == "E" || key == "Space")
        return {"pickup", "opendoor", "stairmenu", "dialogs", "openbox", "slide", "Opendoor1", "Opendoor2"};
    if (key == "F") return {"flashlight"};
    if (key == "B") return {"useBattery"};
    // A key that opens a panel shuts it again: the topmost way back first.
    if (key == "I") return {"InventoryBack", "inventorySprite"};
    if (key == "P") return {"SoundBackButton", "ResumeButton", "Resume", "PauseButton", "Pause", "pause"};
    // Escape also backs out of the menus' panels.
    if (key == "Escape")
        return {"SoundBackButton", "ResumeButton", "Resume", "SettingsClose", "EnergyClose", "No",
                "PauseButton",     "Pause",        "pause"};
    return {};
}

void KeyControls::down(std::string_view key) {
    Input& input = engine_.input();
    if (std::find(std::begin(ownKeys), std::end(ownKeys), key) != std::end(ownKeys)) {
        input.press(key);
        return;
    }
    if (const auto* walk = std::find(std::begin(walkKeys), std::end(walkKeys), key); walk != std::end(walkKeys)) {
        wasd_[static_cast<std::size_t>(walk - std::begin(walkKeys))] = true;
        setJoystick();
        return;
    }
    // A held key that repeats must not add a second Hold, nor go on to a control that its first
    // press brought up.
    if (std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.key == key; })) return;
    for (std::string_view name : controlsOf(key)) {
        const Usable u = usable(engine_, name);
        if (u.touch) {
            holds_.push_back({std::string(key), u.touch->controlName(), {}});
            input.press(u.touch->controlName());
            return;
        }
        if (u.button) {
            // Nothing is clicked yet; up does that.
            holds_.push_back({std::string(key), {}, u.button->ref<Button>()});
            return;
        }
    }
}

void KeyControls::up(std::string_view key) {
    Input& input = engine_.input();
    if (std::find(std::begin(ownKeys), std::end(ownKeys), key) != std::end(ownKeys)) {
        input.release(key);
        return;
    }
    if (const auto* walk = std::find(std::begin(walkKeys), std::end(walkKeys), key); walk != std::end(walkKeys)) {
        wasd_[static_cast<std::size_t>(walk - std::begin(walkKeys))] = false;
        setJoystick();
        return;
    }
    auto it = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.key == key; });
    if (it == holds_.end()) return;
    // The hold leaves the list before click runs, so whatever the click sets off finds the key
    // already up.
    const Hold hold = std::move(*it);
    holds_.erase(it);
    if (!hold.control.empty()) input.release(hold.control);
    if (Button* b = hold.button.get(); b && b->interactable) b->click();
}

void KeyControls::releaseAll() {
    Input& input = engine_.input();
    for (const Hold& hold : holds_)
        if (!hold.control.empty()) input.release(hold.control);
    holds_.clear();
    for (std::string_view key : ownKeys) input.release(key);
    // With no walk key down the axes are left as they are.
    if (std::any_of(wasd_.begin(), wasd_.end(), [](bool b) { return b; })) {
        wasd_ = {};
        setJoystick();
    }
}

void KeyControls::setJoystick() {
    // Opposite keys cancel: W and S together give y = 1 - 1 = 0.
    float x = static_cast<float>(wasd_[3]) - static_cast<float>(wasd_[1]);
    float y = static_cast<float>(wasd_[0]) - static_cast<float>(wasd_[2]);
    // Keeps a diagonal no faster than a straight walk: W and D give (0.7071, 0.7071), whose length
    // is about 1.
    if (x != 0 && y != 0) {
        x *= 0.7071f;
        y *= 0.7071f;
    }
    engine_.input().setAxis("Joystick X", x);
    engine_.input().setAxis("Joystick Y", y);
}

}  // namespace fk
