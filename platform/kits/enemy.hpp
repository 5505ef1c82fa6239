#pragma once
// The monster: it patrols its waypoints, waits and looks around at each,
// notices the player by sight or by hearing, chases them through the house,
// circles them when it is close and gives up a while after losing them.
//
// The hunted is the live object tagged "Player". The game adds its own rules
// through the hooks: any component on the enemy's object that is also an
// EnemyHooks hears of each chase start, strafe step, idle pass and patrol
// start.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kits/navigation.hpp"
#include "platform/engine/object.hpp"

namespace fk {

class Animator;
class Enemy;

class EnemyHooks {
public:
    virtual ~EnemyHooks() = default;
    // The first step of each chase, before the enemy does anything else.
    virtual void chaseStarted(Enemy&) {}
    // Each step in which the enemy circles its target. Return true when the
    // hook runs the strafe-swap countdown itself; else the enemy does.
    virtual bool strafeStep(Enemy&) { return false; }
    // Each pass of the wait at a patrol waypoint, the last one included.
    virtual void idlePass(Enemy&) {}
    // Each time the enemy sets out on patrol.
    virtual void patrolStarted(Enemy&) {}
};

class Enemy : public Component {
public:
    static void describe(TypeBuilder<Enemy>& t);

    enum class Routine { Patrol, Idle, Chase };

    // ---- fields (scene content) ----------------------------------------------
    Ref<WaypointGraph> graph;            // empty: the scene's first graph
    std::vector<Ref<GameObject>> patrol;  // waypoints walked in turn, round and round
    float walkSpeed = 1.5f;               // on patrol
    float chaseSpeed = 3.5f;
    float strafeSpeed = 1.5f;
    float turnSpeed = 360;               // degrees a second
    float sightDistance = 15;            // seen within this, in a clear line, by the lit flashlight
    float darkSightDistance = -1;        // a player in the dark is seen within this; below 0: sightDistance
    float fieldOfView = 360;             // degrees, the whole angle it sees across
    Ref<GameObject> flashlight;          // the player's light: lit while live; empty: always lit
    float hearingDistance = 4;           // footsteps heard within this, along the house's ways
    float stillHearingDistance = -1;     // a player standing still, within this; below 0: hearingDistance
    float noiseHearing = 1;              // a loud noise is heard this many times its own reach
    float strafeDistance = 2;            // circles the player inside this
    bool sidewaysStrafe = false;         // the sideways-strafe switch
    float minStrafeSwapTime = 2;
    float maxStrafeSwapTime = 5;
    float idleTime = 3;                  // the wait at each patrol waypoint
    float roarTime = 1;                  // stands and roars when a chase starts
    float giveUpTime = 5;                // after losing the player
    float eyeHeight = 1.6f;              // sight and wall tests, above the feet
    float radius = 0.4f;                 // stays this far from walls
    float arriveDistance = 0.25f;        // a waypoint this close is reached
    // Hiding places: come to where it lost the player, it opens the nearest
    // within `searchRadius` with `searchChance` (always the one it saw the
    // player go into), stands `openTime` looking in, and leaves when nobody
    // is there; a place it cannot reach in `searchTime` is given up.
    float searchRadius = 3;
    float searchChance = 0.5f;
    float openTime = 1.2f;
    float searchTime = 10;

    // ---- state ----------------------------------------------------------------
    // Counts down while the enemy circles its target; at 0 the enemy swaps sides.
    float strafeSwapCountdown = 0;
    int32_t strafeSide = 1;  // -1 or +1: which way it circles

    Routine routine() const { return routine_; }
    // Whether the enemy saw or heard the player in its last step.
    bool knowsTarget() const { return knows_; }
    Vec3 lastKnownPosition() const { return lastKnown_; }
    // The hiding place it is going to open or opening, or null.
    GameObject* searching() const { return searching_.get(); }
    // Path searches made so far (one per change of the way's end waypoint).
    uint64_t pathSearches() const { return pathSearches_; }

    // Counts the strafe-swap countdown down by the frame time (true), or, once
    // it has run out, returns false and leaves the swap to swapStrafeSide().
    bool countDownStrafeSwap(float dt);
    // A new side, -1 or +1 with equal chance (a draw of -1 or 0, 0 giving +1),
    // and a new countdown between the minimum and the maximum swap time.
    void swapStrafeSide();

    // A loud noise at `at` (a door, a hammer blow, a falling lock) that
    // carries `reach` metres along the house's ways: every live enemy that
    // hears it goes there to look, unless it already knows where the player is.
    static void noise(Engine& engine, Vec3 at, float reach);

    // Whether the player could be seen from here now: within the sight
    // distance for the flashlight's state, inside the field of view, in a
    // clear line (walls and shut doors block it).
    bool canSee(const GameObject& target);

    void start() override;
    void update() override;

private:
    void sense(GameObject* target, float dt);
    bool hears(const GameObject& target, float reach);
    void startPatrol();
    void startIdle();
    void startChase();
    void stepPatrol(float dt);
    void stepIdle(float dt);
    void stepChase(GameObject* target, float dt);
    void strafe(GameObject& target, float dt);
    void startSearch(GameObject& place);
    void stepSearch(float dt);
    GameObject* hidingPlaceNear(Vec3 point);

    // Walks towards `point` by the waypoints; false when there is no way.
    bool travel(Vec3 point, const GameObject* goal, float speed, float dt);
    void play(const char* state);
    template <class F>
    void eachHook(F&& f);
    WaypointGraph* findGraph();

    Routine routine_ = Routine::Patrol;
    std::size_t patrolIndex_ = 0;
    float idleTimer_ = 0;
    float roarTimer_ = 0;
    float lostTimer_ = 0;
    bool knows_ = false;
    bool sees_ = false;
    Vec3 lastKnown_{};
    Vec3 targetWas_{};
    bool targetSeenBefore_ = false;
    bool targetWasHidden_ = false;
    bool seenGoingIn_ = false;
    bool found_ = false;          // opened the hiding place the player is in
    bool searchedThisHunt_ = false;
    Ref<GameObject> searching_;
    bool opened_ = false;
    float searchTimer_ = 0;
    bool noiseHeard_ = false;
    Vec3 noiseAt_{};

    // The way being walked: waypoints of the graph, then the point itself.
    std::vector<int> path_;
    std::size_t pathStep_ = 0;
    int pathEnd_ = -1;
    Vec3 pathPoint_{};
    bool hasPath_ = false;
    float retryTimer_ = 0;
    uint64_t pathSearches_ = 0;
    // The hunted, for the wall and sight tests: [self, target].
    const GameObject* ignore_[2] = {nullptr, nullptr};
};

}  // namespace fk
