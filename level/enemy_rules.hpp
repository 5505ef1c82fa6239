#pragma once
// The game's rules on its monster, on the enemy's own object: the chase
// sounds "Sound" and "Sound1", and the catch. When the enemy has circled the
// player for one strafe-swap countdown it writes 1 under "dead", and the
// level controller plays the caught sequence.
#include "platform/kits/enemy.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

class AudioSource;

class EnemyRules : public Component, public EnemyHooks {
public:
    static void describe(TypeBuilder<EnemyRules>& t);

    // What the stored difficulty makes of the enemy's own values (which are
    // Normal's): its speeds, how far it sees and hears, and the strafe-swap
    // times, that is how long it circles the player before the catch.
    float easySpeed = 0.8f;
    float easySight = 0.7f;
    float easyHearing = 0.6f;
    float easyStrafeTime = 1.6f;
    float hardSpeed = 1.25f;
    float hardSight = 1.0f;
    float hardHearing = 1.6f;
    float hardStrafeTime = 1.0f;

    // Sets the enemy's values by the stored difficulty, once, before it starts.
    void awake() override;

    // Each chase starts both chase sounds from their beginning.
    void chaseStarted(Enemy& enemy) override;
    // Each step circling the player runs the countdown; its expiry is the catch.
    bool strafeStep(Enemy& enemy) override;
    // Each pass of the wait at a waypoint switches the chase sounds off.
    void idlePass(Enemy& enemy) override;
    // Setting out on patrol stops the chase sounds.
    void patrolStarted(Enemy& enemy) override;

private:
    // The audio source of a chase-sound object, or null (logged once) when the scene lacks it.
    AudioSource* sound(const char* name);
};

}  // namespace fk
