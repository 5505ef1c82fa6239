#include "level/battery_manager.hpp"

#include <string>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"

namespace fk {

static_assert(keys::batteries == kit::spareBatteriesKey, "the kit and the game keep the spare batteries under one key");

namespace {
// Sums of frame times fall a hair short of whole seconds.
constexpr float timeTolerance = 1e-4f;
}

void FlashlightBatteryManager::describe(TypeBuilder<FlashlightBatteryManager>& t) {
    t.field("batteryDisplay", &FlashlightBatteryManager::batteryDisplay);
    t.field("lifeText", &FlashlightBatteryManager::lifeText);
    t.field("drainPeriod", &FlashlightBatteryManager::drainPeriod);
    t.field("lightObject", &FlashlightBatteryManager::lightObject);
    t.field("batteryImage", &FlashlightBatteryManager::batteryImage);
    t.field("batterySprites", &FlashlightBatteryManager::batterySprites);
    t.field("storedBatteries", &FlashlightBatteryManager::storedBatteries);
    t.field("batteryIcon", &FlashlightBatteryManager::batteryIcon);
    t.field("batteryLabel", &FlashlightBatteryManager::batteryLabel);
    t.field("batterySound", &FlashlightBatteryManager::batterySound);
    describeFlashlight(t);
}

void FlashlightBatteryManager::start() {
    Engine& e = engine();
    KitState& kit = kit::state(e);
    // 1. The light starts on and may be switched.
    kit.lightOn = true;
    canSwitch = true;
    // 2. Spare batteries, from the store when they are kept there.
    if (storedBatteries) {
        if (e.prefs().hasKey(keys::batteries)) {
            if (GameObject* icon = batteryIcon.get()) icon->setActive(true);
            kit.batteryCount = e.prefs().getInt(keys::batteries);
        } else {
            kit.batteryCount = 0;
        }
    } else if (GameObject* icon = batteryIcon.get()) {
        icon->setActive(false);
    }
    // 3. One point every 8 seconds, whatever the scene says.
    drainPeriod = 8;
    // A level can only start empty after it was lost to the dark: without a
    // fresh charge every retry would be lost in its first frame until the
    // game is started anew. Any other charge carries over from the last level.
    if (kit.batteryLife <= 0) kit.batteryLife = KitState{}.batteryLife;
    // The charge carries over from the last level: show it now, not only
    // when the next point drains.
    showLife();
    // 4. The level is in play.
    e.prefs().setInt(keys::pause, 0);
}

void FlashlightBatteryManager::update() {
    Engine& e = engine();
    KitState& kit = kit::state(e);
    // 1. The read-out is there while the player plays.
    if (GameObject* display = batteryDisplay.get()) display->setActive(kit.playerControl);
    // 2. A battery used last frame may have overfilled it.
    if (kit.batteryLife > 100) kit.batteryLife = 100;
    // 3. Drain and gauge, while the light is on.
    if (kit.lightOn) {
        if (kit.playerControl && kit.batteryLife >= 1) {
            drainTimer_ += e.deltaTime();
            if (drainTimer_ + timeTolerance >= drainPeriod) {
                drainTimer_ = 0;
                kit.batteryLife -= 1;
                showLife();
            }
        }
        showGauge();
    }
    // 4. The rest needs the player in control.
    if (!kit.playerControl) return;
    // 5. The flashlight switch.
    if (kit.batteryLife >= 1 && touch::released(e, "flashlight") && canSwitch) startSwitch();
    // 6. An empty battery ends the level.
    if (kit.batteryLife <= 0) {
        if (GameObject* light = lightObject.get()) light->setActive(false);
        e.log().write("gAME OVER KAR DO ??? ");
        e.prefs().setInt(keys::dead, 1);
        if (GameObject* canvasObject = e.find(touch::controlsCanvas))
            if (Canvas* canvas = canvasObject->getComponent<Canvas>()) canvas->enabled = false;
        e.prefs().setInt(keys::pause, 1);
    }
    // 7. Spare batteries.
    if (storedBatteries) {
        if (Text* label = batteryLabel.get()) label->text = std::to_string(kit.batteryCount);
        if (touch::released(e, "useBattery")) {
            if (kit.batteryCount == 0) {
                showNoBatteries();
            } else if (kit.batteryCount >= 1) {
                kit.batteryLife += 21;
                kit.batteryCount -= 1;
                e.prefs().setInt(keys::batteries, kit.batteryCount);
                showLife();
                if (AudioSource* click = batterySound.get()) click->play();
            }
        }
    }
}

void FlashlightBatteryManager::showLife() {
    if (Text* text = lifeText.get()) text->text = std::to_string(kit::state(engine()).batteryLife) + "%";
}

void FlashlightBatteryManager::showGauge() {
    Image* image = batteryImage.get();
    if (!image) return;
    const int32_t life = kit::state(engine()).batteryLife;
    const std::size_t bars = life >= 81 ? 4 : life >= 61 ? 3 : life >= 41 ? 2 : life >= 21 ? 1 : 0;
    // A scene that gives fewer pictures keeps the one it shows.
    if (bars < batterySprites.size()) image->sprite = batterySprites[bars];
}

FK_REGISTER_COMPONENT(FlashlightBatteryManager);

}  // namespace fk
