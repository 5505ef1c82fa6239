// The game's rules on the monster: the catch by the strafe-swap countdown,
// with its log lines and the "dead" hand-over, the side and countdown draws,
// and the chase sounds at chase start, idle and patrol.
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level/enemy_rules.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "state/keys.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

using ::testing::ElementsAreArray;

// Whole-list checks compare this with a complete log line, so it has to match the logged text
// character for character.
const char* const chaseLine = "chase started: chase sounds on";

// The monster at the origin, the player 1.5 ahead of it, and a stand-in for
// the level controller after it in the frame's walk.
std::string room(const std::string& enemyFields, Vec3 player = {0, 0, 1.5f}) {
    // Both sounds play on awake and loop, so silence in a test shows that something stopped them.
    // With hearing at 0 and sight at 10, the default player at z = 1.5 gets chased, while one at z
    // = 30 leaves the monster to its patrol. Extra fields are joined with a comma only when there
    // are some, because a trailing comma would break the JSON.
    return R"({"objects": [
  {"name": "Sound", "components": [{"type": "AudioSource", "clip": "chase", "clipLength": 10, "loop": true, "playOnAwake": true}]},
  {"name": "Sound1", "components": [{"type": "AudioSource", "clip": "breath", "clipLength": 10, "loop": true, "playOnAwake": true}]},
  {"name": "Post", "components": [{"type": "Waypoint"}]},
  {"name": "Player", "tag": "Player", "position": [)" +
           std::to_string(player.x) + ", " + std::to_string(player.y) + ", " + std::to_string(player.z) +
           R"(], "components": [{"type": "BoxCollider", "size": [0.5, 2, 0.5], "center": [0, 1, 0]}]},
  {"name": "vEnemyAI_Mobile", "components": [
    {"type": "Enemy", "strafeDistance": 2, "roarTime": 0, "hearingDistance": 0, "sightDistance": 10)" +
           (enemyFields.empty() ? "" : ", " + enemyFields) + R"(},
    {"type": "EnemyRules"},
    {"type": "Animator", "states": ["Look Around", "Roar", "Walk"]}]},
  {"name": "Controller", "components": [{"type": "Probe"}]}
]})";
}

class EnemyRulesTest : public ::testing::Test {
protected:
    // Dereferenced without a check, so the scene must hold the monster with its Enemy component,
    // and the game must be loaded first.
    static Enemy& enemy(TestGame& game) { return *game.object("vEnemyAI_Mobile").getComponent<Enemy>(); }
    static AudioSource& sound(TestGame& game, const char* name) { return *game.object(name).getComponent<AudioSource>(); }

    // Frames in which a countdown from `seconds` is still above 0 when the step begins.
    static int framesToRunOut(float seconds, float dt) {
        // Subtracts step by step in float instead of dividing, so that rounding builds up as it
        // does in a countdown lowered once a frame. With 0.05 s and a step of 0.02 s, left is
        // 0.05, 0.03 and 0.01 when a step begins, which gives 3 frames; 0 s gives none.
        int frames = 0;
        for (float left = seconds; left > 0; left -= dt) ++frames;
        return frames;
    }
};

// Equal minimum and maximum swap times fix each new countdown at 0.5 s, so the frame of the second
// catch can be worked out in advance. The log must read "16", "18" for a frame that still counts
// down and "16", "17", "GameOvercheck" for the one that catches.
TEST_F(EnemyRulesTest, CirclingThePlayerForOneCountdownCatchesThemAndEveryFurtherExpiryCatchesAgain) {
    TestGame game({{"s", room(R"("sidewaysStrafe": true, "minStrafeSwapTime": 0.5, "maxStrafeSwapTime": 0.5)")}});
    game.load(0);
    const float dt = game->fixedFrameTime();
    // The level controller's part: it takes the 1 back at once and starts the caught sequence.
    std::vector<uint64_t> caughtAt;
    // Clearing the flag here makes a later 1 the mark of a new catch. Without it the callback
    // would record a frame on each update after the first catch.
    game.object("Controller").getComponent<Probe>()->onUpdate = [&](Probe&) {
        if (game->prefs().getInt(keys::dead) != 1) return;
        game->prefs().setInt(keys::dead, 0);
        caughtAt.push_back(game->frameCount());
    };
    // Set after loading, so that the first countdown is 0.1 s whatever was drawn before. Clearing
    // the log drops the lines written during the load, which the exact comparison below would
    // otherwise trip over.
    enemy(game).strafeSwapCountdown = 0.1f;
    game->log().clear();

    const int first = framesToRunOut(0.1f, dt);
    game->stepFrames(first);
    // The chase line stands once at the head, since the chase starts in the first stepped frame
    // and is not announced again.
    std::vector<std::string> expected{chaseLine};
    for (int i = 0; i < first; ++i) expected.insert(expected.end(), {"16", "18"});
    EXPECT_THAT(game->log().lines(), ElementsAreArray(expected));
    EXPECT_TRUE(caughtAt.empty());

    game->step();
    expected.insert(expected.end(), {"16", "17", "GameOvercheck"});
    EXPECT_THAT(game->log().lines(), ElementsAreArray(expected));
    // Fatal on a mismatch, because the next line indexes the vector.
    ASSERT_EQ(caughtAt.size(), 1u);
    EXPECT_EQ(caughtAt[0], game->frameCount());
    EXPECT_FLOAT_EQ(enemy(game).strafeSwapCountdown, 0.5f);

    // The chase goes on: the next countdown of 0.5 s ends in another catch.
    const int second = framesToRunOut(0.5f, dt);
    game->stepFrames(second);
    EXPECT_EQ(caughtAt.size(), 1u);
    game->step();
    ASSERT_EQ(caughtAt.size(), 2u);
    // The countdown is above 0 for `second` frames and the catch falls in the one after, hence the
    // extra 1. If `second` were 25, the catches would lie 26 frames apart.
    EXPECT_EQ(caughtAt[1], caughtAt[0] + static_cast<uint64_t>(second) + 1);
    EXPECT_EQ(game->log().count("17"), 2u);
    EXPECT_EQ(game->log().count("GameOvercheck"), 2u);
}

// The probe has no callback here, so nothing takes the 1 back. After the catch in the first step
// the next countdown is 3 s, and the further second of play is too short for another. A single
// "17" therefore shows that the 1 stayed and was not written afresh.
TEST_F(EnemyRulesTest, TheCatchWrites1UnderDeadAndLeavesItForTheLevelController) {
    TestGame game({{"s", room(R"("sidewaysStrafe": true, "minStrafeSwapTime": 3, "maxStrafeSwapTime": 3)")}});
    game.load(0);
    enemy(game).strafeSwapCountdown = 0;
    game->step();
    EXPECT_EQ(game->prefs().getInt(keys::dead), 1);
    game->stepSeconds(1);
    EXPECT_EQ(game->prefs().getInt(keys::dead), 1);
    EXPECT_EQ(game->log().count("17"), 1u);
}

// Zero swap times and a countdown of 0 would make a catch due at once if the switch were on. The
// distance check at the end shows that the monster is still chasing within its strafe distance of
// 2, so the missing catch is not due to the player being out of range.
TEST_F(EnemyRulesTest, WithTheSidewaysStrafeSwitchOffItNeverCatches) {
    TestGame game({{"s", room(R"("sidewaysStrafe": false, "minStrafeSwapTime": 0, "maxStrafeSwapTime": 0)")}});
    game.load(0);
    enemy(game).strafeSwapCountdown = 0;
    game->stepSeconds(30);
    EXPECT_EQ(game->prefs().getInt(keys::dead), 0);
    EXPECT_EQ(game->log().count("16"), 0u);
    EXPECT_EQ(game->log().count("17"), 0u);
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
    EXPECT_LE(groundDistance(game.object("vEnemyAI_Mobile").position(), {0, 0, 1.5f}), 2);
}

// A second generator with the same seed replays the draws and gives the expected values. The order
// matters: first the integer for the side, where 0 means side 1 and anything else -1, then the
// float for the countdown. Swapping the two draws in the rules would fail this test.
TEST_F(EnemyRulesTest, TheNewSideAndCountdownAreDrawnFromTheSeededGenerator) {
    TestGame game({{"s", room(R"("sidewaysStrafe": true, "minStrafeSwapTime": 1.5, "maxStrafeSwapTime": 4)")}});
    game.load(0);
    // Gets the start of the chase out of the way, so that the steps in the loop begin with the
    // monster already chasing.
    game->step();
    std::set<int> sides;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        SCOPED_TRACE(seed);
        Random replay(seed);
        const int side = replay.range(-1, 1) == 0 ? 1 : -1;
        const float countdown = replay.range(1.5f, 4.0f);

        enemy(game).strafeSwapCountdown = 0;
        // Seeded right before the step, since any draw in between would shift the sequence away
        // from the replay.
        game->random().seed(seed);
        game->step();
        EXPECT_EQ(enemy(game).strafeSide, side);
        // Compared exactly, without a tolerance, because the same seed and the same range must
        // give the same float.
        EXPECT_EQ(enemy(game).strafeSwapCountdown, countdown);
        EXPECT_GE(countdown, 1.5f);
        EXPECT_LT(countdown, 4.0f);
        sides.insert(enemy(game).strafeSide);
    }
    // Guards against seeds that happen to give one side throughout, with which a constant side
    // would pass the loop.
    EXPECT_EQ(sides, (std::set<int>{-1, 1}));
}

TEST_F(EnemyRulesTest, PatrolStartStopsTheChaseSounds) {
    TestGame game({{"s", room("", {0, 0, 30})}});
    game.load(0);  // the patrol starts with the enemy's start step
    EXPECT_EQ(game->log().count("33"), 1u);
    EXPECT_FALSE(sound(game, "Sound").isPlaying());
    EXPECT_FALSE(sound(game, "Sound1").isPlaying());
}

// The sources are started half a second apart, so they stand at about 1 s and 0.5 s when the chase
// begins. Reading 0 on both then proves a restart of each one, and the 10 s clips are too long to
// have wrapped round to 0 by themselves.
TEST_F(EnemyRulesTest, AChaseStartPlaysBothSoundsFromTheirBeginning) {
    TestGame game({{"s", room("", {0, 0, 30})}});
    game.load(0);
    sound(game, "Sound").play();
    game->stepSeconds(0.5);
    sound(game, "Sound1").play();
    game->stepSeconds(0.5);
    ASSERT_GT(sound(game, "Sound").playTime(), 0.9f);
    game->log().clear();

    // At 5 units the player comes within the sight distance of 10.
    game.object("Player").setPosition({0, 0, 5});
    game->step();
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
    for (const char* name : {"Sound", "Sound1"}) {
        EXPECT_TRUE(sound(game, name).isPlaying()) << name;
        EXPECT_EQ(sound(game, name).playTime(), 0) << name;
    }
    EXPECT_EQ(game->log().count(chaseLine), 1u);
}

// Neither the post nor the monster is given a position, so they share a place and the wait can
// begin after one step. Switching a source off and stopping it are separate effects, which is why
// `enabled` is checked here and `isPlaying` in the patrol test.
TEST_F(EnemyRulesTest, EachIdlePassSwitchesTheSoundsOffThenThePatrolStartStopsThem) {
    TestGame game({{"s", room(R"("patrol": ["Post"], "idleTime": 0.1)", {0, 0, 30})}});
    game.load(0);
    game->step();  // at its post: the wait begins
    ASSERT_EQ(enemy(game).routine(), Enemy::Routine::Idle);
    game->log().clear();

    // Passes while the wait's timer is under 0.1 s; the last one sets out on patrol.
    int waits = 0;
    // Counts up from 0 the way the wait's timer does, so the pass at t = 0 is included. With a
    // step of 0.04 s the passes fall at 0, 0.04 and 0.08, which makes 3.
    for (float t = 0; t < 0.1f; t += game->fixedFrameTime()) ++waits;
    game->stepFrames(waits);
    std::vector<std::string> expected;
    for (int i = 0; i < waits; ++i) expected.insert(expected.end(), {"8", "9", "10"});
    expected.push_back("33");
    EXPECT_THAT(game->log().lines(), ElementsAreArray(expected));
    EXPECT_FALSE(sound(game, "Sound").enabled);
    EXPECT_FALSE(sound(game, "Sound1").enabled);
    EXPECT_EQ(enemy(game).routine(), Enemy::Routine::Patrol);
}

// The idle pass leaves the sources disabled, so a chase start that merely called play would not be
// enough. It has to enable them again as well.
TEST_F(EnemyRulesTest, AChaseAfterAnIdlePassIsHeardAgain) {
    TestGame game({{"s", room(R"("patrol": ["Post"], "idleTime": 0.1)", {0, 0, 30})}});
    game.load(0);
    game->step();
    ASSERT_EQ(enemy(game).routine(), Enemy::Routine::Idle);
    game->step();  // an idle pass switches both sources off
    ASSERT_FALSE(sound(game, "Sound").enabled);

    game.object("Player").setPosition({0, 0, 5});
    game->step();
    ASSERT_EQ(enemy(game).routine(), Enemy::Routine::Chase);
    for (const char* name : {"Sound", "Sound1"}) {
        EXPECT_TRUE(sound(game, name).enabled) << name;
        EXPECT_TRUE(sound(game, name).isPlaying()) << name;
    }
}

// The scene has neither sound object, yet both the patrol start and the chase start need them.
// Their log lines must still appear once each, while the report about "Sound1" must not be
// repeated at the second use.
TEST_F(EnemyRulesTest, MissingChaseSoundObjectsAreReportedOnceAndSkipped) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Player", "tag": "Player", "position": [0, 0, 1.5]},
      {"name": "vEnemyAI_Mobile", "components": [
        {"type": "Enemy", "sidewaysStrafe": true, "roarTime": 0}, {"type": "EnemyRules"}]}
    ]})"}});
    game.load(0);
    game->stepSeconds(1);
    EXPECT_EQ(game->log().count("33"), 1u);
    EXPECT_EQ(game->log().count(chaseLine), 1u);
    std::size_t reports = 0;
    for (const auto& line : game->log().lines())
        if (line.find("\"Sound1\" with an audio source") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1u);
}

}  // namespace
}  // namespace fk::test
