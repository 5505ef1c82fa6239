#include "level/kit_views.hpp"

#include <string>

#include "level/raycastscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"

namespace fk {

namespace {

void showTouchButton(Engine& engine, std::string_view name, bool shown) {
    if (GameObject* object = engine.find(name)) touch::setShown(*object, shown);
}

void enableJoystick(Engine& engine, bool enabled) {
    if (GameObject* object = engine.find("Joystick"))
        if (TouchJoystick* stick = object->getComponent<TouchJoystick>()) stick->enabled = enabled;
}

}  // namespace

// ---- ControlManager ------------------------------------------------------------

void ControlManager::describe(TypeBuilder<ControlManager>& t) { describeControls(t); }

void ControlManager::onKitPause(bool paused) {
    Engine& e = engine();
    showTouchButton(e, "U", !paused);
    e.prefs().setInt(keys::pause, paused ? 1 : 0);
    // The kit shows the marker again on resume; once its key is taken, or the
    // level is lost, there is nothing for it to point at.
    if (!paused)
        if (const raycastscript* level = raycastscript::Instance.get(); level && (level->objectiveTaken() || level->end))
            if (GameObject* mark = marker.get()) mark->setActive(false);
}

FK_REGISTER_COMPONENT(ControlManager);

// ---- InventoryManager ----------------------------------------------------------

void InventoryManager::describe(TypeBuilder<InventoryManager>& t) { describeInventory(t); }

void InventoryManager::whileViewOpen() {
    Engine& e = engine();
    // The snapshot must come before the writes below and only once per opening. A second one would
    // record the hidden pad and a pause of 1, and closing would then leave play interrupted.
    if (!taken_) {
        GameObject* pauseButton = e.find("pause");
        const TouchButton* button = pauseButton ? pauseButton->getComponent<TouchButton>() : nullptr;
        // A missing pad or pause button is recorded as not shown.
        taken_ = Taken{gamePad.get() && gamePad->activeSelf(), button && button->enabled, e.prefs().getInt(keys::pause)};
    }
    e.log().write("inventory view open");
    if (GameObject* pad = gamePad.get()) pad->setActive(false);
    enableJoystick(e, false);
    showTouchButton(e, "pause", false);
    e.prefs().setInt(keys::pause, 1);
    if (GameObject* view = inventoryView.get()) view->setActive(true);

    // The keys of the levels already played in chapter one.
    static constexpr const char* lines[] = {"keeeeeeey1", "keEEEEy2", "key3", "key4", "key5"};
    const int level = levelflags::current(e.prefs(), Chapter::One);
    // Zero means no current level; leaving here keeps level - 1 from indexing before the array.
    if (level == 0) return;
    e.log().write(lines[level - 1]);
    // At level 3 this shows KI1 and KI2; at level 1 it shows none. Icons are only switched on
    // here, never off.
    for (int n = 1; n < level; ++n) {
        const std::string name = "KI" + std::to_string(n);
        GameObject* icon = e.find(name);
        Image* image = icon ? icon->getComponent<Image>() : nullptr;
        if (image) image->enabled = true;
    }
}

void InventoryManager::whileViewShut() {
    Engine& e = engine();
    if (GameObject* view = inventoryView.get()) view->setActive(false);
    // Hidden in a wardrobe or under a bed the stick would walk nobody: it
    // is put away there, and given back when the player comes out.
    enableJoystick(e, kit::hidingPlace(e) == nullptr);
    // Just closed: the player walks and pauses again, and the prompts grey as before.
    if (taken_) {
        if (GameObject* pad = gamePad.get()) pad->setActive(taken_->gamePadShown);
        showTouchButton(e, "pause", taken_->pauseButtonShown);
        e.prefs().setInt(keys::pause, taken_->pause);
        taken_.reset();
    }
}

FK_REGISTER_COMPONENT(InventoryManager);

}  // namespace fk
