// The enemy: noticing the player, chasing them through the house by the
// doors and never through a wall, giving up, patrolling and idling, its
// animator states and its own strafe.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

using ::testing::ElementsAre;

// Writes a vector as a JSON array for the scene text, and again in chaseUntilClose's failure
// message; {18, 0, 1} becomes "[18.000000, 0.000000, 1.000000]".
std::string vec(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// Two rooms of 10 by 10 side by side, x 0-10 and 10-20, joined by a doorway
// at z 4-6 in the wall at x = 10. Door1 hangs in the doorway on a hinge at
// z = 4; swung 90 degrees it stands open.
std::string house(Vec3 player, Vec3 enemy, const std::string& enemyFields, float doorAngle = 90) {
    // The middle wall's two pieces cover z 0-4 and z 6-10. At angle 0 the panel, 2 m long and
    // centred 1 m from the hinge, fills the gap z 4-6; at 90 it stands out into the second room
    // over x 10-12 at z = 4. The waypoints run Corner1, Room1, Door1West, Door1East, Room2, and
    // the link between the two door points names Door1. enemyFields is pasted after a comma and
    // before a closing brace, so it must hold at least one field and no trailing comma.
    return R"({"objects": [
  {"name": "Walls", "children": [
    {"name": "North", "position": [10, 1.25, 10], "components": [{"type": "BoxCollider", "size": [20.2, 2.5, 0.2]}]},
    {"name": "South", "position": [10, 1.25, 0], "components": [{"type": "BoxCollider", "size": [20.2, 2.5, 0.2]}]},
    {"name": "West", "position": [0, 1.25, 5], "components": [{"type": "BoxCollider", "size": [0.2, 2.5, 10]}]},
    {"name": "East", "position": [20, 1.25, 5], "components": [{"type": "BoxCollider", "size": [0.2, 2.5, 10]}]},
    {"name": "MiddleSouth", "position": [10, 1.25, 2], "components": [{"type": "BoxCollider", "size": [0.2, 2.5, 4]}]},
    {"name": "MiddleNorth", "position": [10, 1.25, 8], "components": [{"type": "BoxCollider", "size": [0.2, 2.5, 4]}]}]},
  {"name": "Door1", "position": [10, 0, 4], "rotation": [0, )" +
           std::to_string(doorAngle) + R"(, 0], "children": [
    {"name": "Panel", "position": [0, 1, 1], "components": [{"type": "BoxCollider", "size": [0.1, 2, 2]}]}]},
  {"name": "Nav", "components": [{"type": "WaypointGraph"}], "children": [
    {"name": "Room1", "position": [5, 0, 5], "components": [{"type": "Waypoint", "links": ["Door1West", "Corner1"]}]},
    {"name": "Corner1", "position": [2, 0, 8], "components": [{"type": "Waypoint"}]},
    {"name": "Door1West", "position": [9, 0, 5], "components": [{"type": "Waypoint",
      "links": [{"to": "Door1East", "door": "Door1"}]}]},
    {"name": "Door1East", "position": [11, 0, 5], "components": [{"type": "Waypoint", "links": ["Room2"]}]},
    {"name": "Room2", "position": [15, 0, 5], "components": [{"type": "Waypoint"}]}]},
  {"name": "Player", "tag": "Player", "position": )" +
           vec(player) + R"(, "components": [{"type": "BoxCollider", "size": [0.5, 2, 0.5], "center": [0, 1, 0]}]},
  {"name": "Monster", "position": )" +
           vec(enemy) + R"(, "components": [
    {"type": "Enemy", )" + enemyFields + R"(},
    {"type": "BoxCollider", "size": [0.8, 2, 0.8], "center": [0, 1, 0]},
    {"type": "Animator", "states": ["Look Around", "Roar", "Walk"]}]},
  {"name": "Watcher", "components": [{"type": "Probe"}]}
]})";
}

// Holds no state: each test builds its own TestGame and passes it to these static helpers, which
// find objects by the names house() gives them.
class EnemyTest : public ::testing::Test {
protected:
    static Enemy& enemy(TestGame& game) { return *game.object("Monster").getComponent<Enemy>(); }
    static Probe& watcher(TestGame& game) { return *game.object("Watcher").getComponent<Probe>(); }

    // Whether the straight move from a to b at waist height enters one of the walls.
    static bool crossesWall(TestGame& game, Vec3 a, Vec3 b) {
        // Positions lie on the floor at y = 0, where a ray would run along the colliders' lower
        // edge. One metre up it meets the walls, which span y 0 to 2.5, and the panel, which spans
        // 0 to 2.
        const Vec3 from = a + Vec3{0, 1, 0}, to = b + Vec3{0, 1, 0};
        const float d = distance(from, to);
        // An enemy that stood still this frame has no direction to cast along, and dividing by d
        // would divide by zero.
        if (d < 1e-6f) return false;
        // The ray's length is capped at d, so a wall further along the same line does not count as
        // crossed.
        for (GameObject* wall : game.object("Walls").children())
            if (wall->getComponent<BoxCollider>()->raycast(Ray{from, (to - from) / d}, d) >= 0) return true;
        // The panel counts at whatever angle the door now has, so an enemy cutting through the
        // open door's panel is caught too. A door switched off blocks nothing.
        GameObject* door = game->scene().matchPath("Door1/Panel").front();
        return door->activeInHierarchy() && door->getComponent<BoxCollider>()->raycast(Ray{from, (to - from) / d}, d) >= 0;
    }

    // Steps frames until the enemy stands within `reach` of the player, at
    // most `seconds`; fails the test when a frame's move enters a wall.
    static bool chaseUntilClose(TestGame& game, float reach, double seconds) {
        GameObject& monster = game.object("Monster");
        GameObject& player = game.object("Player");
        const int frames = static_cast<int>(seconds / game->fixedFrameTime());
        for (int i = 0; i < frames; ++i) {
            // Walls are only 0.2 m thick, so comparing positions at longer intervals could miss a
            // crossing or flag a legitimate turn round the doorway. The check therefore covers one
            // frame's move at a time, including the move that brings the enemy within reach.
            const Vec3 before = monster.position();
            game->step();
            if (crossesWall(game, before, monster.position())) {
                // An ASSERT macro cannot be used in a function that returns bool. The failure
                // recorded here stands whatever is returned, so a caller that expects false still
                // fails when a wall was crossed.
                ADD_FAILURE() << "walked through a wall from " << vec(before) << " to " << vec(monster.position());
                return false;
            }
            if (groundDistance(monster.position(), player.position()) <= reach) return true;
        }
        // Time ran out, which is the result the shut-door tests expect.
        return false;
    }
};

// The way round from {2, 0, 2} to the far room's players is under 18 m, well within the hearing of
// 30, so the chase starts without sight. The strafe distance of 1.5 lies just inside the 1.6 the
// tests wait for; a larger one could hold the enemy off before it counts as close.
const char* const hunter = R"("hearingDistance": 30, "strafeDistance": 1.5, "roarTime": 0.5)";

// At x = 10 the straight line from {2, 0, 2} to {18, 0, 1} passes z = 1.5, inside the wall piece
// that covers z 0-4, so success needs a detour.
TEST_F(EnemyTest, ReachesAPlayerInTheOtherRoomThroughTheDoorwayWithoutCrossingAWall) {
    // The straight line runs into the middle wall below the doorway.
    TestGame game({{"s", house({18, 0, 1}, {2, 0, 2}, hunter)}});
    game.load(0);
    ASSERT_TRUE(chaseUntilClose(game, 1.6f, 20));
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
    EXPECT_GE(enemy(game).pathSearches(), 1u);
    EXPECT_EQ(game->errorCount(), 0);
}

// The straight line from {2, 0, 2} to {18, 0, 8} passes x = 10 at z = 5, the middle of the
// doorway, so the shut panel is all that stands in the way.
TEST_F(EnemyTest, AShutDoorKeepsItInItsRoomUntilTheDoorOpens) {
    TestGame game({{"s", house({18, 0, 8}, {2, 0, 2}, hunter, 0)}});
    game.load(0);
    EXPECT_FALSE(chaseUntilClose(game, 1.6f, 15));
    GameObject& monster = game.object("Monster");
    EXPECT_LT(monster.position().x, 10);
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase) << "it still hears the player";

    // Turning the hinge carries the panel and its collider along. The same chase goes on without a
    // reload, so the enemy has to notice the change by itself.
    game.object("Door1").setLocalEulerAngles({0, 90, 0});
    EXPECT_TRUE(chaseUntilClose(game, 1.6f, 20));
}

TEST_F(EnemyTest, ADoorShutInItsFaceSendsItRoundNoOtherWay) {
    // The door shuts while the enemy walks for the doorway; it stops at the door.
    TestGame game({{"s", house({18, 0, 8}, {2, 0, 2}, hunter)}});
    game.load(0);
    GameObject& monster = game.object("Monster");
    // Lets the enemy get to about 3 m from the doorway, already on its way through, before the
    // door shuts; the frame limit keeps a stuck enemy from hanging the test.
    for (int i = 0; i < 2000 && monster.position().x < 7; ++i) game->step();
    game.object("Door1").setLocalEulerAngles({0, 0, 0});
    EXPECT_FALSE(chaseUntilClose(game, 1.6f, 10));
    EXPECT_LT(monster.position().x, 10);
}

TEST_F(EnemyTest, NoticesThePlayerBySightInAClearLineOrByHearingThroughWalls) {
    struct Case {
        const char* what;
        Vec3 player;
        const char* fields;
        bool chases;
    };
    // The enemy stands at {2, 0, 5}. The player at {8, 0, 8} is 6.7 m off, between the sight
    // distances 5 and 15. For {14, 0, 2} the straight line meets x = 10 at z = 3, in the wall; the
    // way round is 7 m to Door1West, 2 to Door1East, 4 to Room2 and 3.2 back, 16.2 in all, so a
    // hearing of 13 fails and 17 succeeds. The player at {16, 0, 5} is seen 14 m away along z = 5.
    const Case cases[] = {
        {"in view, same room", {8, 0, 8}, R"("sightDistance": 15, "hearingDistance": 1)", true},
        {"in view but too far", {8, 0, 8}, R"("sightDistance": 5, "hearingDistance": 1)", false},
        {"behind the wall", {14, 0, 2}, R"("sightDistance": 15, "hearingDistance": 1)", false},
        // 12.4 m in a straight line, 16.2 m round by the doorway: heard along the way.
        {"behind the wall, near as the crow flies", {14, 0, 2}, R"("sightDistance": 15, "hearingDistance": 13)", false},
        {"behind the wall, within hearing by the doorway", {14, 0, 2}, R"("sightDistance": 15, "hearingDistance": 17)", true},
        {"through the open doorway", {16, 0, 5}, R"("sightDistance": 15, "hearingDistance": 1)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestGame game({{"s", house(c.player, {2, 0, 5}, c.fields)}});
        game.load(0);
        game->step();
        EXPECT_EQ(enemy(game).routine() == Enemy::Routine::Chase, c.chases);
    }
}

// The monster looks along +x, at the doorway, from the middle of the first room.
TEST_F(EnemyTest, SeesByItsFieldOfViewTheFlashlightsStateAndAClearLineShutDoorsIncluded) {
    struct Case {
        const char* what;
        Vec3 player;
        float doorAngle;
        bool lit;
        bool sees;
    };
    // From {4, 0, 5} the players at x = 8 and x = 15 are 4 and 11 m away, both under the lit sight
    // distance of 12. In the dark the limit is 3, which still takes in x = 6 at 2 m but not x =
    // 15. The player at x = 2 is also just 2 m away, but a field of 140 degrees reaches 70 to
    // either side and leaves out the back.
    const Case cases[] = {
        {"ahead, lit, near", {8, 0, 5}, 90, true, true},
        {"ahead, in the dark, near", {6, 0, 5}, 90, false, true},
        {"ahead through the open door, lit", {15, 0, 5}, 90, true, true},
        {"ahead through the open door, in the dark", {15, 0, 5}, 90, false, false},
        {"ahead behind the shut door, lit", {15, 0, 5}, 0, true, false},
        {"behind its back, lit, near", {2, 0, 5}, 90, true, false},
    };
    // Both hearing distances are 0, so a chase in this test can come from sight alone.
    const char* fields = R"("sightDistance": 12, "darkSightDistance": 3, "fieldOfView": 140, "flashlight": "Light",
                           "hearingDistance": 0, "stillHearingDistance": 0)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string scene = house(c.player, {4, 0, 5}, fields, c.doorAngle);
        // The last "]}" closes the scene's object list, so the light goes in as one more top-level
        // object after Watcher.
        scene.insert(scene.rfind("]}"), R"(, {"name": "Light", "active": )" + std::string(c.lit ? "true" : "false") + "}");
        TestGame game({{"s", scene}});
        game.load(0);
        // Turned before the first frame, so canSee answers for this heading; the step after it
        // then shows that the routine follows the same answer.
        game.object("Monster").setRotation(Quat::euler({0, 90, 0}));
        EXPECT_EQ(enemy(game).canSee(game.object("Player")), c.sees);
        game->step();
        EXPECT_EQ(enemy(game).routine() == Enemy::Routine::Chase, c.sees);
    }
}

// Footsteps carry, a player standing still makes none; a loud noise carries
// further, along the way and through a shut door.
TEST_F(EnemyTest, HearsFootstepsButNotStillnessAndGoesToLookWhereANoiseCameFrom) {
    // With no sight, noticing rests on sound. The long giveUpTime keeps a chase from lapsing
    // before it is checked.
    const char* fields = R"("sightDistance": 0, "hearingDistance": 9, "stillHearingDistance": 0.5, "roarTime": 0,
                           "patrol": ["Corner1"], "giveUpTime": 30)";
    {
        SCOPED_TRACE("standing still in the other room, then walking");
        TestGame game({{"s", house({12, 0, 5}, {6, 0, 5}, fields)}});
        game.load(0);
        game->stepSeconds(1);
        EXPECT_NE(enemy(game).routine(), Enemy::Routine::Chase) << "a still player makes no sound";
        GameObject& player = game.object("Player");
        for (int i = 0; i < 10; ++i) {
            // The player moves before each step, so every frame finds them somewhere new; ten
            // moves of 3 cm add up to 0.3 m.
            player.setPosition(player.position() + Vec3{0, 0, 0.03f});
            game->step();
        }
        EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase) << "footsteps within 9 m";
    }
    {
        SCOPED_TRACE("a noise behind a shut door");
        TestGame game({{"s", house({18, 0, 9}, {2, 0, 2}, fields, 0)}});
        game.load(0);
        game->step();
        // From about {2, 0, 2} this noise is 4.2 m away and carries 2. The next is some 13 m away
        // and carries 20.
        Enemy::noise(game.engine(), {5, 0, 5}, 2);  // too far off
        game->step();
        EXPECT_NE(enemy(game).routine(), Enemy::Routine::Chase);
        Enemy::noise(game.engine(), {15, 0, 5}, 20);
        game->step();
        EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
        EXPECT_FALSE(enemy(game).knowsTarget()) << "it knows where the noise was, not the player";
        EXPECT_LT(groundDistance(enemy(game).lastKnownPosition(), {15, 0, 5}), 0.01f);
    }
}

// A patrol waypoint behind a shut door is passed over, not waited for: the
// enemy goes on round the others and comes for it once the door opens.
TEST_F(EnemyTest, APatrolWaypointBehindAShutDoorIsPassedOverUntilTheDoorOpens) {
    // The enemy starts on Room1 with Room2, behind the shut door, first on its round. Zero sight
    // and hearing keep the player from drawing it off the patrol.
    TestGame game({{"s", house({18, 0, 8}, {5, 0, 5},
                               R"("hearingDistance": 0, "sightDistance": 0, "idleTime": 0.5, "walkSpeed": 2,
                                  "patrol": ["Room2", "Corner1", "Room1"])", 0)}});
    game.load(0);
    GameObject& monster = game.object("Monster");
    bool cornered = false;
    for (int i = 0; i < 60 * 10; ++i) {
        game->step();
        // Latched, because the enemy moves on after its idle time and may be elsewhere when the
        // loop ends. Corner1 is 4.2 m from Room1, about 2 s at a walkSpeed of 2.
        cornered = cornered || groundDistance(monster.position(), game.object("Corner1").position()) < 0.3f;
    }
    EXPECT_TRUE(cornered) << "it stood before the shut door, at " << monster.position().x << ", " << monster.position().z;
    EXPECT_LT(monster.position().x, 10);

    game.object("Door1").setLocalEulerAngles({0, 90, 0});
    bool through = false;
    for (int i = 0; i < 60 * 20 && !through; ++i) {
        game->step();
        through = groundDistance(monster.position(), game.object("Room2").position()) < 0.3f;
    }
    EXPECT_TRUE(through) << "the open door lets it on to Room2";
    EXPECT_EQ(game->errorCount(), 0);
}

TEST_F(EnemyTest, GivesUpAndPatrolsOnceThePlayerHasBeenLostForItsGiveUpTime) {
    TestGame game({{"s", house({6, 0, 5}, {2, 0, 5},
                               R"("hearingDistance": 1, "giveUpTime": 2, "strafeDistance": 1, "roarTime": 0,
                                  "patrol": ["Corner1"])")}});
    game.load(0);
    game->step();
    ASSERT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
    // The player slips into the other room, out of sight and hearing.
    game.object("Player").setPosition({18, 0, 2});
    // Counts frames by repeated float addition instead of dividing 2 by the frame time, since
    // accumulated rounding can shift the frame on which the sum reaches 2.
    float lost = 0;
    int frames = 0;
    while (lost < 2) {
        lost += game->fixedFrameTime();
        ++frames;
    }
    // Stops one frame short of giving up, so the single step further down pins the change to
    // Patrol to an exact frame.
    game->stepFrames(frames - 1);
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
    // Chasing and knowing where the player is are separate: the routine stays Chase while the
    // enemy searches the last known place.
    EXPECT_FALSE(enemy(game).knowsTarget());
    // It went to where the player was last seen and looks about there.
    EXPECT_LT(groundDistance(game.object("Monster").position(), {6, 0, 5}), 0.3f);
    EXPECT_EQ(game.object("Monster").getComponent<Animator>()->currentState(), "Look Around");
    game->step();
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Patrol);
}

TEST_F(EnemyTest, PlaysItsAnimatorStatesAsItPatrolsIdlesAndChases) {
    TestGame game({{"s", house({18, 0, 8}, {5, 0, 5},
                               R"("hearingDistance": 1, "sightDistance": 8, "idleTime": 1, "roarTime": 0.5,
                                  "strafeDistance": 0.5, "walkSpeed": 3, "patrol": ["Room1", "Corner1"])")}});
    game.load(0);
    std::vector<std::string> states;
    Animator& animator = *game.object("Monster").getComponent<Animator>();
    watcher(game).onUpdate = [&](Probe&) {
        // Records changes only, so a state held over many frames appears once in the list.
        if (states.empty() || states.back() != animator.currentState()) states.push_back(animator.currentState());
    };
    // Waits at Room1 for 1 s, walks 1.4 s to Corner1, waits there, sets out back.
    game->stepSeconds(3.6);
    // By 3.6 s the enemy has waited until 1, walked until 2.4, waited until 3.4 and set out again.
    // The player now appears about 4 m away, inside the sight distance of 8, and the next second
    // holds the 0.5 s roar and the start of the walk after it.
    game.object("Player").setPosition({6, 0, 6});
    game->stepSeconds(1);
    EXPECT_THAT(states, ElementsAre("Look Around", "Walk", "Look Around", "Walk", "Roar", "Walk"));
}

TEST_F(EnemyTest, WithoutTheGamesRulesItCirclesThePlayerAndSwapsSidesByItsOwnCountdown) {
    TestGame game({{"s", house({5, 0, 5}, {5, 0, 3.5f},
                               R"("sidewaysStrafe": true, "strafeDistance": 2, "roarTime": 0,
                                  "minStrafeSwapTime": 1, "maxStrafeSwapTime": 1.5)")}});
    game.load(0);
    Enemy& e = enemy(game);
    GameObject& monster = game.object("Monster");
    // Replaces the countdown after loading, so the swap falls between the two checks: 0.4 s is
    // short of 0.5, and 0.6 s is past it. The enemy starts 1.5 m from the player, already inside
    // its strafeDistance of 2, so it circles from the start.
    e.strafeSwapCountdown = 0.5f;
    const int side = e.strafeSide;
    const Vec3 start = monster.position();
    game->stepSeconds(0.4);
    EXPECT_GT(distance(start, monster.position()), 0.4f) << "it circles";
    EXPECT_LE(groundDistance(monster.position(), {5, 0, 5}), 2);
    EXPECT_EQ(e.strafeSide, side);
    game->stepSeconds(0.2);
    // The swap comes at about 0.5 s and the check at 0.6, so roughly 0.1 s has gone from a new
    // value of at least 1.
    EXPECT_GE(e.strafeSwapCountdown, 0.9f) << "a new countdown from 1 to 1.5";
    // Circling within reach leaves "dead" at 0; the enemy alone does not record a death there.
    EXPECT_EQ(game->prefs().getInt("dead"), 0);
}

}  // namespace
}  // namespace fk::test
