/*
 * Scales an enemy's tuning by the stored difficulty once, then answers the enemy's callbacks
 * during play. A chase enables and starts two sound sources found by name, the waypoint wait
 * disables them, and setting out on patrol stops them. While the enemy circles the player, its
 * strafe countdown doubles as the timer for the catch, which leaves this code as a stored flag.
 */
#include "level/enemy_rules.hpp"

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "state/difficulty.hpp"
#include "state/keys.hpp"

namespace fk {

void EnemyRules::describe(TypeBuilder<EnemyRules>& t) {
    t.field("easySpeed", &EnemyRules::easySpeed);
    t.field("easySight", &EnemyRules::easySight);
    t.field("easyHearing", &EnemyRules::easyHearing);
    t.field("easyStrafeTime", &EnemyRules::easyStrafeTime);
    t.field("hardSpeed", &EnemyRules::hardSpeed);
    t.field("hardSight", &EnemyRules::hardSight);
    t.field("hardHearing", &EnemyRules::hardHearing);
    t.field("hardStrafeTime", &EnemyRules::hardStrafeTime);
}

void EnemyRules::awake() {
    Enemy* enemy = gameObject().getComponent<Enemy>();
    if (!enemy) return;
    const Difficulty d = difficulty::stored(engine().prefs());
    if (d == Difficulty::Normal) return;
    const bool easy = d == Difficulty::Easy;
    const float speed = easy ? easySpeed : hardSpeed, sight = easy ? easySight : hardSight;
    const float hearing = easy ? easyHearing : hardHearing, strafeTime = easy ? easyStrafeTime : hardStrafeTime;
    // The factors multiply in place, so a second call would compound them: on Hard a walk speed of
    // 2 becomes 2.5, then 3.125.
    enemy->walkSpeed *= speed;
    enemy->chaseSpeed *= speed;
    enemy->sightDistance *= sight;
    // A negative distance is left exactly as it is; only zero and above are scaled.
    if (enemy->darkSightDistance >= 0) enemy->darkSightDistance *= sight;
    enemy->hearingDistance *= hearing;
    if (enemy->stillHearingDistance >= 0) enemy->stillHearingDistance *= hearing;
    enemy->noiseHearing *= hearing;
    // One factor for both ends keeps the range in order; on Easy a minimum of 5 becomes 8.
    enemy->minStrafeSwapTime *= strafeTime;
    enemy->maxStrafeSwapTime *= strafeTime;
}

// A chase switches the sources back on: an earlier idle pass switched them
// off, and a disabled source would stay silent through every later chase.
void EnemyRules::chaseStarted(Enemy&) {
    for (const char* name : {"Sound", "Sound1"})
        if (AudioSource* source = sound(name)) {
            source->enabled = true;
            source->play();
        }
    engine().log().write("chase started: chase sounds on");
}

bool EnemyRules::strafeStep(Enemy& enemy) {
    Log& log = engine().log();
    log.write("16");
    // The step that uses up the countdown does not catch yet: 0.01 less a 0.016 frame gives
    // -0.006, and the next step takes the other branch.
    if (enemy.strafeSwapCountdown > 0) {
        enemy.strafeSwapCountdown -= engine().deltaTime();
        log.write("18");
    } else {
        log.write("17");
        log.write("GameOvercheck");
        engine().prefs().setInt(keys::dead, 1);
        enemy.swapStrafeSide();
    }
    return true;
}

void EnemyRules::idlePass(Enemy&) {
    Log& log = engine().log();
    log.write("8");
    if (AudioSource* source = sound("Sound")) source->enabled = false;
    log.write("9");
    if (AudioSource* source = sound("Sound1")) source->enabled = false;
    log.write("10");
}

void EnemyRules::patrolStarted(Enemy&) {
    // Stopping leaves the enabled flag as the last idle pass or chase set it.
    for (const char* name : {"Sound", "Sound1"})
        if (AudioSource* source = sound(name)) source->stop();
    engine().log().write("33");
}

AudioSource* EnemyRules::sound(const char* name) {
    GameObject* object = engine().find(name);
    // An object without an audio source counts as missing, just like an absent object, so callers
    // test only for null.
    AudioSource* source = object ? object->getComponent<AudioSource>() : nullptr;
    if (!source) reportMissing(std::string("\"") + name + "\" with an audio source");
    return source;
}

FK_REGISTER_COMPONENT(EnemyRules);

}  // namespace fk
