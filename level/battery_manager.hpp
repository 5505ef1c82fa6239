#pragma once
// The flashlight battery manager: drains the kit-wide battery life while the
// light is on and the player has control, shows the charge, takes spare
// batteries, and ends the level when the battery is empty.
#include <cstdint>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/kits/kit_objects.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Image;
class Text;
class AudioSource;

class FlashlightBatteryManager : public Flashlight {
public:
    static void describe(TypeBuilder<FlashlightBatteryManager>& t);

    Ref<GameObject> batteryDisplay;  // shown only while the player has control
    Ref<Text> lifeText;
    float drainPeriod = 8;           // seconds per point; the start step sets 8
    // lightObject: the flashlight's light (declared by Flashlight)
    Ref<Image> batteryImage;
    std::vector<Sprite> batterySprites;  // empty, one, two, three, four bars
    bool storedBatteries = false;
    Ref<GameObject> batteryIcon;
    Ref<Text> batteryLabel;
    Ref<AudioSource> batterySound;   // a spare battery clicking in

    void start() override;
    void update() override;

    float drainTimer() const { return drainTimer_; }

private:
    void showLife();
    void showGauge();

    float drainTimer_ = 0;
};

}  // namespace fk
