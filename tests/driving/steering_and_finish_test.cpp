// The steering chooser, the driving scene's set-up from the stored word, and
// the finish line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/components.hpp"
#include "platform/kits/vehicle.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// Each button reaches its handler by the name in the scene data, so renaming a handler breaks the
// click without any compile error.
const char* chooserScene = R"({"objects": [
  {"name": "Chooser", "components": [{"type": "MAINMENUSCRIPT"}]},
  {"name": "Tilt", "components": [{"type": "Button", "onClick": [{"target": "Chooser", "handler": "accelometer"}]}]},
  {"name": "Pedals", "components": [{"type": "Button", "onClick": [{"target": "Chooser", "handler": "buttons"}]}]},
  {"name": "Wheel", "components": [{"type": "Button", "onClick": [{"target": "Chooser", "handler": "steering"}]}]}
]})";

// Both flags on at first, so that a scheme that sets either shows.
const char* driveScene = R"({"objects": [
  {"name": "Settings", "components": [{"type": "VehicleSettings", "useAccelerometer": true, "useSteeringWheel": true}]},
  {"name": "Manager", "components": [{"type": "gamemanager"}]}
]})";

TEST(SteeringChooser, EachButtonStoresItsWordAndTheDriveSetsTheFlagsFromIt) {
    struct Case {
        const char* button;
        const char* word;
        bool accelerometer, wheel;
        const char* logged;
    };
    // The words are the contract between the two scenes: the chooser stores them and gamemanager
    // compares with the same spelling, including "sterring". Correcting a word on one side alone
    // would leave the settings untouched.
    const Case cases[] = {
        {"Tilt", "accelometer", true, false, "one"},
        {"Pedals", "buttons", false, false, "onee"},
        {"Wheel", "sterring", false, true, "oneee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The chooser sits after the scene it opens.
        TestGame game({{"start", emptyScene()}, {"drive", driveScene}, {"chooser", chooserScene}});
        game.load(2);
        // The word is stored and logged during the click itself; the scene change waits for the
        // step below.
        ASSERT_TRUE(game.object(c.button).getComponent<Button>()->click());
        EXPECT_EQ(game->log().last(), c.word);
        EXPECT_EQ(game->prefs().getString("controller"), c.word);
        game->step();
        ASSERT_EQ(game->activeBuildIndex(), 1);
        const VehicleSettings* settings = VehicleSettings::current();
        ASSERT_NE(settings, nullptr);
        // current() is reached without the engine, so this checks that it gives the settings of
        // the scene just loaded and not those of an earlier game.
        EXPECT_EQ(&settings->gameObject(), &game.object("Settings"));
        EXPECT_EQ(settings->useAccelerometer, c.accelerometer);
        EXPECT_EQ(settings->useSteeringWheel, c.wheel);
        EXPECT_EQ(game->log().last(), c.logged);
    }
}

TEST(SteeringChooser, AnyOtherStoredWordLeavesTheSettingsAsTheyWere) {
    // The comparison is exact: another capital letter, the usual spelling "steering" or a trailing
    // space all fail to match. Both flags start as true in the scene, so a branch taken by mistake
    // would clear at least one of them.
    for (const char* word : {"Buttons", "steering", "", "accelometer "}) {
        SCOPED_TRACE(std::string("\"") + word + "\"");
        TestGame game({{"drive", driveScene}});
        game->prefs().setString("controller", word);
        game.load(0);
        const VehicleSettings* settings = VehicleSettings::current();
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->useAccelerometer);
        EXPECT_TRUE(settings->useSteeringWheel);
        for (const char* line : {"one", "onee", "oneee"}) EXPECT_FALSE(game->log().contains(line));
    }
}

TEST(SteeringChooser, ADriveWithoutSettingsIsReportedAndNothingElseHappens) {
    TestGame game({{"drive", R"({"objects": [{"name": "Manager", "components": [{"type": "gamemanager"}]}]})"}});
    // A word that gamemanager does know, so that it gets as far as needing the settings.
    game->prefs().setString("controller", "sterring");
    game.load(0);
    game->stepFrames(2);
    // Earlier tests in the same process had settings, so this also checks that current() does not
    // keep pointing at one of them.
    EXPECT_EQ(VehicleSettings::current(), nullptr);
    // Matches the whole log, so neither a second warning nor one of the scheme words may appear
    // during the two frames.
    EXPECT_THAT(game->log().lines(), ::testing::ElementsAre(
                                         "warning: gamemanager on \"Manager\": the scene's VehicleSettings is not set; skipped"));
}

// The finish trigger, the level-complete panel, the gamepad and the touch
// controls; a body of the given tag waits outside the trigger.
std::string finishScene(const char* tag, const char* bodyExtra = "") {
    // The tag and the extra text are pasted into the JSON as they are, so bodyExtra must begin
    // with a comma to continue the component list. The trigger is 1 deep around z = 20, from 19.5
    // to 20.5, and the body starts at z = 0. Gravity is off so that it stays at the trigger's
    // height.
    return std::string(R"({"objects": [
  {"name": "UI", "components": [{"type": "uiscript", "complete": "Complete"}]},
  {"name": "Complete", "active": false},
  {"name": "Gamepad"},
  {"name": "KX4-Canvas", "components": [{"type": "Canvas"}]},
  {"name": "Finish", "position": [0, 1, 20], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [10, 2, 1]},
    {"type": "finishpoint", "script": "UI", "gamepad": "Gamepad"}]},
  {"name": "Body", "tag": ")") +
           tag + R"(", "position": [0, 1, 0], "components": [
    {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"})" + bodyExtra + R"(]}
]})";
}

TEST(FinishLine, ThePlayerCrossingShowsThePanelStopsTheControlsAndResetsChapterOne) {
    TestGame game({{"drive", finishScene("Player")}});
    // Level4 lies within the range the finish resets and level8 outside it, so presetting both
    // shows where the reset ends. The stored chapter is "Two", yet it is the first five levels
    // that are rewritten.
    game->prefs().setInt("level4", 1);
    game->prefs().setInt("level8", 1);
    game->prefs().setString("Chapter", "Two");
    game.load(0);
    GameObject& body = game.object("Body");
    game->step();
    EXPECT_FALSE(game->log().contains("game compplete o gai"));

    // The body is placed straight inside the trigger; the crossing is noticed by the step that
    // follows.
    body.setPosition({0, 1, 20});
    game->step();
    // The first line is logged for whatever enters, the second for the player alone.
    EXPECT_THAT(game->log().lines(), ::testing::ElementsAre("game compplete o gai", " compplete o gai"));
    EXPECT_TRUE(game->scene().matchPath("Complete").front()->activeSelf());
    // The finish marks the pause in the preferences only: the time scale is still 1 and the scene
    // stays loaded, as checked below.
    EXPECT_EQ(game->prefs().getInt("pause"), 1);
    EXPECT_EQ(game->find("Gamepad"), nullptr);
    EXPECT_FALSE(game.object("KX4-Canvas").getComponent<Canvas>()->enabled);
    const int chapterOne[] = {1, 0, 0, 0, 0};
    for (int level = 1; level <= 5; ++level)
        EXPECT_EQ(game->prefs().getInt("level" + std::to_string(level)), chapterOne[level - 1]) << level;
    EXPECT_EQ(game->prefs().getInt("level8"), 1);
    EXPECT_EQ(game->timeScale(), 1.0f);
    EXPECT_EQ(game->activeSceneName(), "drive");

    // Out and in again: the finish fires again.
    body.setPosition({0, 1, 0});
    // The frame outside is needed: without it the body would not have left the trigger, and the
    // second placement would not count as a new entry.
    game->step();
    body.setPosition({0, 1, 20});
    game->step();
    EXPECT_EQ(game->log().count(" compplete o gai"), 2u);
    EXPECT_EQ(game->errorCount(), 0);
}

TEST(FinishLine, ThePlayerDrivingOverTheLineFinishesOnce) {
    TestGame game({{"drive", finishScene("Player", R"(, {"type": "VehicleController"})")}});
    game.load(0);
    // Held for the whole drive, so the body moves through the trigger under its own power instead
    // of being placed in it.
    game->input().press("Throttle");
    game->stepSeconds(6);
    // The trigger's far face is at 20 + 0.5 = 20.5, so the body has come out on the other side.
    EXPECT_GT(game.object("Body").position().z, 21);  // through the line, which holds nothing up
    // One passage is one entry, however many frames the overlap lasts.
    EXPECT_EQ(game->log().count(" compplete o gai"), 1u);
    EXPECT_EQ(game->prefs().getInt("level1"), 1);
}

TEST(FinishLine, AnythingElseCrossingOnlyLeavesTheFirstLine) {
    TestGame game({{"drive", finishScene("Untagged")}});
    // A reset would turn this 1 into 0, so it reveals one that ran for the wrong tag.
    game->prefs().setInt("level3", 1);
    game.load(0);
    game.object("Body").setPosition({0, 1, 20});
    game->step();
    EXPECT_THAT(game->log().lines(), ::testing::ElementsAre("game compplete o gai"));
    EXPECT_FALSE(game->scene().matchPath("Complete").front()->activeSelf());
    EXPECT_NE(game->find("Gamepad"), nullptr);
    EXPECT_TRUE(game.object("KX4-Canvas").getComponent<Canvas>()->enabled);
    EXPECT_EQ(game->prefs().getInt("level3"), 1);
    EXPECT_EQ(game->prefs().getInt("level1"), 0);
    // A missing key also reads as 0, so hasKey is what shows that nothing was written at all.
    EXPECT_FALSE(game->prefs().hasKey("pause"));
}

}  // namespace
}  // namespace fk::test
