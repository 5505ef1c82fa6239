/*
 * Ends the drive when a collider tagged "Player" enters the trigger: it shows the complete panel,
 * sets the pause flag, switches the controls off and selects level one, and a missing reference is
 * reported without stopping the later steps.
 */
#include "driving/finishpoint.hpp"

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"

namespace fk {

void finishpoint::describe(TypeBuilder<finishpoint>& t) {
    t.field("script", &finishpoint::script);
    t.field("gamepad", &finishpoint::gamepad);
}

void finishpoint::onTriggerEnter(Collider& other) {
    Log& log = engine().log();
    log.write("game compplete o gai");
    if (!other.gameObject().compareTag("Player")) return;

    log.write(" compplete o gai");
    if (!script) reportMissing("script");
    else if (!script->complete) reportMissing("the complete panel of script");
    else script->complete->setActive(true);
    engine().prefs().setInt(keys::pause, 1);
    if (gamepad) gamepad->setActive(false);
    else reportMissing("gamepad");
    GameObject* touchControls = engine().find("KX4-Canvas");
    // One report covers both an absent object and one without a Canvas; only the component is
    // disabled, the object stays active.
    if (Canvas* canvas = touchControls ? touchControls->getComponent<Canvas>() : nullptr) canvas->enabled = false;
    else reportMissing("the Canvas of \"KX4-Canvas\"");
    // "level1" first, then the other four.
    levelflags::select(engine().prefs(), Chapter::One, 1);
}

FK_REGISTER_COMPONENT(finishpoint);

}  // namespace fk
