// The flashlight battery manager: drain and gauge, the loss at an empty
// battery, spare batteries, and the light switch.
#include <gtest/gtest.h>

#include "level/battery_manager.hpp"
#include "level/kit_fixture.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"

namespace fk::test {
namespace {

// The scene asks for a drain period of 1, which the manager is expected to replace. BatteryDisplay
// and BatteryIcon each serve twice, as the object to show or hide and as the text to write, so
// hiding one also takes its text away. The five sprites run from empty to full.
std::string batteryScene(bool stored) {
    return kitLevel(std::string(R"(
      {"name": "Flashlight", "components": [{"type": "FlashlightBatteryManager", "drainPeriod": 1,
        "batteryDisplay": "BatteryDisplay", "lifeText": "BatteryDisplay", "lightObject": "Light",
        "batteryImage": "Gauge", "batterySprites": ["empty", "one", "two", "three", "four"],
        "storedBatteries": )") + (stored ? "true" : "false") + R"(,
        "batteryIcon": "BatteryIcon", "batteryLabel": "BatteryIcon",
        "noBatteriesMessage": "NoBatteries", "switchTime": 0.5}]},
      {"name": "BatteryDisplay", "components": [{"type": "Text"}]},
      {"name": "Gauge", "components": [{"type": "Image"}]},
      {"name": "Light", "components": [{"type": "Light"}]},
      {"name": "BatteryIcon", "components": [{"type": "Text"}]},
      {"name": "NoBatteries", "active": false})");
}

struct BatteryTest : ::testing::Test {
    // Built for each test but not loaded, so a test can set preferences and charge before the
    // manager starts.
    TestGame game{{"level", batteryScene(true)}};
    // The charge belongs to the engine rather than to a scene, so it can be set before the first
    // load and survives the next one.
    KitState& kit() { return kit::state(game.engine()); }
    const std::string& gauge() { return game.object("Gauge").getComponent<Image>()->sprite.name; }
    const std::string& lifeText() { return game.object("BatteryDisplay").getComponent<Text>()->text; }
};

TEST_F(BatteryTest, StartWritesPauseZeroAndDrainsOnePointEveryEightSeconds) {
    // Set to 1 beforehand, so the 0 read after the load must have been written by it.
    game->prefs().setInt(keys::pause, 1);
    game.load(0);
    EXPECT_EQ(game->prefs().getInt(keys::pause), 0);
    // The scene says 1; the start replaces it with 8, whatever the scene asks for.
    EXPECT_EQ(game.object("Flashlight").getComponent<FlashlightBatteryManager>()->drainPeriod, 8);
    // 7.9 s are 474 frames and the next 0.1 s adds 6, which gives 480 frames or 8 s. The first
    // point must go at that moment and not before.
    game->stepSeconds(7.9);
    EXPECT_EQ(kit().batteryLife, 100);
    game->stepSeconds(0.1);
    EXPECT_EQ(kit().batteryLife, 99);
    EXPECT_EQ(lifeText(), "99%");
    game->stepSeconds(8);
    EXPECT_EQ(kit().batteryLife, 98);
}

// The charge is kit-wide and carries over from the last level: the read-out
// shows it from the start, not the scene's own text until the next point drains.
TEST_F(BatteryTest, TheReadOutShowsTheChargeCarriedOverFromTheStart) {
    kit().batteryLife = 57;
    game.load(0);
    EXPECT_EQ(lifeText(), "57%");
    // Even a last single point carries over; a charge of 0, covered further down, is what starts
    // again at 100.
    kit().batteryLife = 1;
    game.load(0);
    EXPECT_EQ(lifeText(), "1%");
}

TEST_F(BatteryTest, GaugeFollowsTheLife) {
    game.load(0);
    // The rows are the two ends of each band of twenty: 81 to 100 shows four, 61 to 80 three, and
    // so on down to 1 to 20 with empty. The picture index equals (life - 1) / 20 in whole numbers,
    // so 81 gives 4 and 80 gives 3.
    const std::pair<int, const char*> table[] = {{100, "four"}, {81, "four"}, {80, "three"}, {61, "three"},
                                                 {60, "two"},   {41, "two"},  {40, "one"},   {21, "one"},
                                                 {20, "empty"}, {1, "empty"}};
    for (auto [life, picture] : table) {
        // The gauge is redrawn from the current charge on each lit frame, so it follows without
        // waiting for a drain. The ten frames of this loop are far fewer than the 480 that would
        // take a point away.
        kit().batteryLife = life;
        game->step();
        EXPECT_EQ(gauge(), picture) << life;
    }
}

TEST_F(BatteryTest, EmptyBatteryEndsTheLevelWithAllItsWritesInOneFrame) {
    game.load(0);
    kit().batteryLife = 1;
    // One frame short of the 480 that make 8 s, so all the writes below must come from the single
    // next step.
    game->stepFrames(479);
    EXPECT_EQ(game->prefs().getInt(keys::dead), 0);
    game->step();  // 8 s
    EXPECT_EQ(kit().batteryLife, 0);
    EXPECT_EQ(lifeText(), "0%");
    EXPECT_EQ(game->prefs().getInt(keys::dead), 1);
    EXPECT_EQ(game->prefs().getInt(keys::pause), 1);
    EXPECT_FALSE(game.object("KX4-Canvas").getComponent<Canvas>()->enabled);
    EXPECT_FALSE(game->scene().matchPath("Light").front()->activeSelf());
    EXPECT_TRUE(game->log().contains("gAME OVER KAR DO ??? "));
    // It stays empty: every frame in control ends the level again.
    game->prefs().setInt(keys::dead, 0);
    game->step();
    EXPECT_EQ(game->prefs().getInt(keys::dead), 1);
    // A level started after that loss starts with the charge of a new run.
    game->prefs().setInt(keys::dead, 0);
    // Loading with an empty charge refills it to 100. Without that the first frame in control
    // would end the new level at once.
    game.load(0);
    EXPECT_EQ(kit().batteryLife, 100);
    EXPECT_EQ(lifeText(), "100%");
    game->stepFrames(60);
    EXPECT_EQ(game->prefs().getInt(keys::dead), 0) << "the retry is played";
    EXPECT_EQ(game->prefs().getInt(keys::pause), 0);
}

TEST_F(BatteryTest, NoControlNoDrainAndNoLoss) {
    game.load(0);
    // The loss is checked on frames in control, so even an empty battery must not end the level
    // here. The 9 s are longer than one drain period.
    kit().batteryLife = 0;
    kit().playerControl = false;
    game->stepSeconds(9);
    EXPECT_EQ(game->prefs().getInt(keys::dead), 0);
    EXPECT_EQ(game->find("BatteryDisplay"), nullptr) << "the read-out is hidden";
}

TEST_F(BatteryTest, SpareBatteryGivesTwentyOneCappedAtHundredOnTheNextFrame) {
    // The stored number of spares is read into the kit's count when the level starts.
    game->prefs().setInt(keys::batteries, 1);
    game.load(0);
    EXPECT_EQ(kit().batteryCount, 1);
    // 95 + 21 = 116: the spare is added without a limit, and the read-out shows 116% for a moment.
    // The cap to 100 is applied by the following frame, so code reading the charge in between must
    // expect more than 100.
    kit().batteryLife = 95;
    game->input().press("useBattery");
    game->step();
    game->input().release("useBattery");
    game->step();
    EXPECT_EQ(kit().batteryLife, 116);
    EXPECT_EQ(lifeText(), "116%");
    EXPECT_EQ(kit().batteryCount, 0);
    // The spare is taken from the count and from the preference together, so the next level does
    // not hand it out again.
    EXPECT_EQ(game->prefs().getInt(keys::batteries), 0);
    game->step();
    EXPECT_EQ(kit().batteryLife, 100);
    EXPECT_EQ(game.object("BatteryIcon").getComponent<Text>()->text, "0");
}

TEST_F(BatteryTest, NoSpareBatteryShowsTheMessageAndChangesNothingElse) {
    game.load(0);
    // Loading alone must not create the key. The same check after the tap shows that a failed use
    // writes nothing, not even a 0.
    EXPECT_FALSE(game->prefs().hasKey(keys::batteries));
    kit().batteryLife = 50;
    tap(game.engine(), "useBattery");
    EXPECT_TRUE(game->scene().matchPath("NoBatteries").front()->activeSelf());
    EXPECT_EQ(kit().batteryLife, 50);
    EXPECT_FALSE(game->prefs().hasKey(keys::batteries));
    // The message hides itself again within this time, with no further input.
    game->stepSeconds(2.1);
    EXPECT_FALSE(game->scene().matchPath("NoBatteries").front()->activeSelf());
}

TEST(BatteryManager, StoredBatteriesOffHidesTheIconAndIgnoresTheControl) {
    // The fixture's scene has stored batteries on, so this test builds its own game with the
    // option off. The three stored spares must come through untouched.
    TestGame game({{"level", batteryScene(false)}});
    game->prefs().setInt(keys::batteries, 3);
    game.load(0);
    EXPECT_EQ(game->find("BatteryIcon"), nullptr);
    kit::state(game.engine()).batteryLife = 50;
    tap(game.engine(), "useBattery");
    EXPECT_EQ(kit::state(game.engine()).batteryLife, 50);
    EXPECT_EQ(game->prefs().getInt(keys::batteries), 3);
}

TEST_F(BatteryTest, LightSwitchedOffStopsDrainAndGauge) {
    game.load(0);
    kit().batteryLife = 50;
    game->step();
    tap(game.engine(), "flashlight");
    // The switch takes effect after the scene's switchTime of 0.5 s, not on the tap itself.
    game->stepSeconds(0.5);
    EXPECT_FALSE(kit().lightOn);
    EXPECT_FALSE(game->scene().matchPath("Light").front()->activeSelf());
    kit().batteryLife = 90;  // a picked-up battery while dark
    // Long enough for two drains at 8 s each, so an unchanged 90 shows that the drain has stopped.
    // The gauge still has the picture drawn for 50, while 90 would be four.
    game->stepSeconds(20);
    EXPECT_EQ(kit().batteryLife, 90);
    EXPECT_EQ(gauge(), "two") << "the gauge keeps what it showed";
    tap(game.engine(), "flashlight");
    game->stepSeconds(0.5);
    EXPECT_TRUE(kit().lightOn);
    // One more lit frame lets the gauge catch up with the charge of 90.
    game->step();
    EXPECT_EQ(gauge(), "four");
}

TEST_F(BatteryTest, BatteryObjectsChargeOrAddASpare) {
    game->prefs().setInt(keys::batteries, 2);
    game.load(0);
    using Charge = BatteryItem::Charge;
    // All start from 50, so 50 + 81 gives 131. No frame runs between the pick-up and the check, so
    // the cap has not been applied yet; Full sets exactly 100 instead of adding.
    const std::pair<Charge, int> charges[] = {
        {Charge::Add21, 71}, {Charge::Add41, 91}, {Charge::Add61, 111}, {Charge::Add81, 131}, {Charge::Full, 100}};
    for (auto [charge, life] : charges) {
        kit().batteryLife = 50;
        // A new object for each kind, because a battery turns itself off once it is obtained.
        GameObject& battery = game->scene().createObject("Battery");
        battery.addComponent<BatteryItem>().charge = charge;
        // The message is handled during the call, so the results can be checked without a step.
        battery.sendMessage("ObtainObj");
        EXPECT_EQ(kit().batteryLife, life) << static_cast<int>(charge);
        EXPECT_FALSE(battery.activeSelf());
        EXPECT_EQ(kit().batteryCount, 2);
    }
    // A spare raises the count and the stored preference together from 2 to 3, whereas the
    // charging kinds above left the count alone.
    GameObject& spare = game->scene().createObject("Spare");
    spare.addComponent<BatteryItem>().charge = BatteryItem::Charge::Spare;
    spare.sendMessage("ObtainObj");
    EXPECT_EQ(kit().batteryCount, 3);
    EXPECT_EQ(game->prefs().getInt(keys::batteries), 3);
}

}  // namespace
}  // namespace fk::test
