// The monster cutscene: the animation chain at its times, the skip button
// from 5 s on, and the hand-over to the main menu at 80.7 s.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/components.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// The Skip object starts inactive, so the button cannot be clicked until the cutscene turns it on.
// Its click is wired by name to the SkipBtn handler on Director, the object that carries the
// cutscene.
const char* monsterScene = R"json({"objects": [
  {"name": "Director", "components": [{"type": "My_CutScene", "skipBtn": "Skip"}]},
  {"name": "vEnemyAI_Mobile (5)", "components": [{"type": "Animator",
    "states": ["Idle", "Look Around", "Roar", "Walk"], "defaultState": "Idle"}]},
  {"name": "Skip", "active": false, "components": [{"type": "Button",
    "onClick": [{"target": "Director", "handler": "SkipBtn"}]}]}
]})json";

// Steps up to an absolute frame count, not by a number of frames. A target already reached steps
// nothing, so successive targets in one test must rise.
void stepToFrame(Engine& engine, int frame) {
    while (engine.frameCount() < static_cast<uint64_t>(frame)) engine.step();
}

const std::string& monsterState(TestGame& game) {
    return game.object("vEnemyAI_Mobile (5)").getComponent<Animator>()->currentState();
}

// Goes through the scene's path lookup because the button has to be reachable while it is still
// inactive.
Button& skipButton(TestGame& game) { return *game->scene().matchPath("Skip").front()->getComponent<Button>(); }

TEST(MonsterCutscene, TheMonsterRunsThroughItsAnimationsAndTheMenuFollowsAt80Point7Seconds) {
    struct Step {
        int frame;  // at 60 frames a second
        const char* before;
        const char* at;
    };
    // Each frame is the time in seconds times 60, for example 35.1 * 60 = 2106. Each row's before
    // state is the at state of the row above it.
    const Step steps[] = {
        {1800, "Idle", "Look Around"},  // 30 s
        {2106, "Look Around", "Roar"},  // 35.1 s
        {2406, "Roar", "Walk"},         // 40.1 s
        {4206, "Walk", "Look Around"},  // 70.1 s
        {4512, "Look Around", "Roar"},  // 75.2 s
    };
    TestGame game({{"monster", monsterScene}, {"main", emptyScene()}});
    game.load(0);
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        // Stopping one frame short lets the single step below cross the boundary, so a change that
        // comes a frame early or late fails.
        stepToFrame(game.engine(), s.frame - 1);
        EXPECT_EQ(monsterState(game), s.before);
        game->step();
        EXPECT_EQ(monsterState(game), s.at);
    }
    stepToFrame(game.engine(), 4842 - 1);
    EXPECT_EQ(game->activeSceneName(), "monster");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "main");
}

TEST(MonsterCutscene, TheSkipButtonShowsAfterFiveSecondsAndLeavesAtOnce) {
    TestGame game({{"monster", monsterScene}, {"main", emptyScene()}});
    game.load(0);
    // Frame 299 is the last one before 5 s; the click is refused because the button is still
    // inactive.
    stepToFrame(game.engine(), 5 * 60 - 1);
    EXPECT_FALSE(skipButton(game).click());
    game->step();
    EXPECT_EQ(game->activeSceneName(), "monster");
    EXPECT_TRUE(skipButton(game).gameObject().activeSelf());
    EXPECT_TRUE(skipButton(game).click());
    EXPECT_EQ(game->activeSceneName(), "monster");  // the load follows the frame
    game->step();
    EXPECT_EQ(game->activeSceneName(), "main");
    // Leaving must also end the cutscene's own sequence, or it would go on towards its load at
    // 80.7 s from inside the menu.
    EXPECT_EQ(game->sequences().running(), 0u);
}

TEST(MonsterCutscene, WithoutItsMonsterTheCutsceneStillEndsAtTheMenu) {
    TestGame game({{"monster", R"json({"objects": [
      {"name": "Director", "components": [{"type": "My_CutScene"}]}
    ]})json"},
                   {"main", emptyScene()}});
    game.load(0);
    stepToFrame(game.engine(), 4842);
    EXPECT_EQ(game->activeSceneName(), "main");
    // The chain wants the Animator at several times, yet a missing reference is logged once and
    // the remaining waits still run to the end.
    EXPECT_EQ(game->log().count("warning: My_CutScene on \"Director\": skipBtn is not set; skipped"), 1u);
    EXPECT_EQ(game->log().count(
                  "warning: My_CutScene on \"Director\": the Animator of \"vEnemyAI_Mobile (5)\" is not set; skipped"),
              1u);
}

}  // namespace
}  // namespace fk::test
