/*
 * Looks the stored controller word up in a fixed table at start and copies the matching row's two
 * flags into the scene's VehicleSettings; a word found in no row changes nothing.
 */
#include "driving/gamemanager.hpp"

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/vehicle.hpp"
#include "state/keys.hpp"

namespace fk {

namespace {

struct Scheme {
    const char* word;
    bool accelerometer;
    bool steeringWheel;
    const char* logged;
};
// Words must equal the stored ones letter for letter, "sterring" included; "buttons" clears both
// flags.
constexpr Scheme schemes[] = {
    {"accelometer", true, false, "one"},
    {"buttons", false, false, "onee"},
    {"sterring", false, true, "oneee"},
};

}  // namespace

void gamemanager::start() {
    const std::string& stored = engine().prefs().getString(keys::controller);
    for (const Scheme& scheme : schemes) {
        if (stored != scheme.word) continue;
        VehicleSettings* settings = VehicleSettings::current();
        if (!settings) {
            reportMissing("the scene's VehicleSettings");
            return;
        }
        settings->useAccelerometer = scheme.accelerometer;
        settings->useSteeringWheel = scheme.steeringWheel;
        engine().log().write(scheme.logged);
        return;
    }
}

FK_REGISTER_COMPONENT(gamemanager);

}  // namespace fk
