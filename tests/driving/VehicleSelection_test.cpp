// The vehicle showroom: browsing with wrap-around, the lock display from the
// stored flags, buying with the stored score, the locked dialog and leaving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driving/VehicleSelection.hpp"
#include "platform/engine/components.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// Four vehicles, or five with `fifth`.
std::string showroomScene(bool fifth = false, const char* list = nullptr) {
    // A given list wins over the choice made by fifth and is pasted into the JSON unquoted, so it
    // must be a complete JSON array. V4 is in the scene either way, but it is active and part of
    // the default list only with fifth.
    const std::string vehicles = list ? list : fifth ? R"(["V0", "V1", "V2", "V3", "V4"])" : R"(["V0", "V1", "V2", "V3"])";
    return R"({"objects": [
  {"name": "Showroom", "components": [{"type": "VehicleSelection",
    "GOList": )" + vehicles + R"(,
    "handle": "Handling", "topspeed": "TopSpeed", "accelration": "Acceleration",
    "totalCash": "Cash", "price": "Price", "lockedBuses": ["LockOverlay"],
    "bus2Price": 400, "bus3Price": 800, "bus4Price": 1200, "bus5price": 1500,
    "car1spec": "Car1Spec", "diaBusLocked": "LockedDialog"}]},
  {"name": "V0"}, {"name": "V1"}, {"name": "V2"}, {"name": "V3"}, {"name": "V4", "active": )" +
           std::string(fifth ? "true" : "false") + R"(},
  {"name": "Handling", "components": [{"type": "Slider", "maxValue": 100}]},
  {"name": "TopSpeed", "components": [{"type": "Slider", "maxValue": 100}]},
  {"name": "Acceleration", "components": [{"type": "Slider", "maxValue": 100}]},
  {"name": "Cash", "components": [{"type": "Text"}]},
  {"name": "Price", "components": [{"type": "Text"}]},
  {"name": "LockOverlay", "active": false},
  {"name": "Car1Spec", "active": false},
  {"name": "LockedDialog", "active": false}
]})";
}

// Each test writes preferences first, then calls open() to start the showroom with them. Opening
// again builds a whole new game but keeps the preferences, which is how the tests imitate a later
// run.
class Showroom : public ::testing::Test {
protected:
    // The garage before the showroom and the drive after it.
    void open(const std::string& scene = showroomScene()) {
        // The new game is built beside the old one because prefs() still has to read from the old
        // one, or from before_ on the first call. The order of the scenes matters too: the
        // showroom sits at index 1, with the garage before it and the drive after it.
        auto next = std::make_unique<TestGame>(std::initializer_list<SceneFile>{
            {"garage", emptyScene("Garage")}, {"showroom", scene}, {"drive", emptyScene("Road")}});
        // The store carries over, as it does from run to run.
        prefs().forEach([&](const std::string& key, const PreferenceStore::Value& value) {
            // Values are copied by type, integer or string. A value of another type would make
            // std::get throw rather than be dropped in silence.
            if (auto* i = std::get_if<int32_t>(&value)) (*next)->prefs().setInt(key, *i);
            else (*next)->prefs().setString(key, std::get<std::string>(value));
        });
        // This destroys the previous game, so references taken earlier through game(), room() or
        // prefs() end here. The room pointer is fetched afresh after the load for the same reason.
        game_ = std::move(next);
        game().load(1);
        room_ = game()->find("Showroom")->getComponent<VehicleSelection>();
    }
    TestGame& game() { return *game_; }
    VehicleSelection& room() { return *room_; }
    // Before the first open, the store the showroom will start with.
    PreferenceStore& prefs() { return game_ ? game()->prefs() : before_; }
    // find() passes over inactive objects, so this tells whether the object is active and not
    // merely whether it is in the scene.
    bool live(const char* name) { return game()->find(name) != nullptr; }
    // Asks for all five names, including V4, so a vehicle that stays on beside the chosen one
    // appears in the result.
    std::vector<std::string> shownVehicles() {
        std::vector<std::string> out;
        for (const char* v : {"V0", "V1", "V2", "V3", "V4"})
            if (live(v)) out.push_back(v);
        return out;
    }
    std::string text(const char* name) { return game().object(name).getComponent<Text>()->text; }
    float bar(const char* name) { return game().object(name).getComponent<Slider>()->value; }

    // Serves as the store until the first open(); from then on prefs() returns the running game's
    // store and this one is not read again.
    PreferenceStore before_;
    std::unique_ptr<TestGame> game_;
    // Not owned: the component belongs to the loaded scene, so the pointer must not be used once a
    // step has moved on to another scene.
    VehicleSelection* room_ = nullptr;
};

TEST_F(Showroom, StartShowsTheFreeVehicleWithItsBarsAndTheStoredScore) {
    // A fifth vehicle that the scene left active goes too.
    prefs().setInt("totalScore", 750);
    // A selection left over from an earlier run must not survive: the showroom starts at vehicle 0
    // and writes that back.
    prefs().setInt("SelectedTruck", 3);
    open(showroomScene(true));
    EXPECT_EQ(shownVehicles(), std::vector<std::string>{"V0"});
    EXPECT_EQ(prefs().getInt("SelectedTruck"), 0);
    EXPECT_EQ(room().totalEarning, 750);
    // The scene sets no GOLocationSpot, so it falls back to the object that carries the component.
    EXPECT_EQ(room().GOLocationSpot.get(), &room().gameObject());
    EXPECT_EQ(game()->log().last(), "0");
    // The texts and bars are read after a frame, since the refresh that fills them runs with the
    // frame.
    game()->step();
    EXPECT_EQ(text("Cash"), "750");
    EXPECT_EQ(text("Price"), "Free");
    EXPECT_EQ(bar("TopSpeed"), 30);
    EXPECT_EQ(bar("Handling"), 30);
    EXPECT_EQ(bar("Acceleration"), 40);
    EXPECT_TRUE(live("Car1Spec"));
}

TEST_F(Showroom, BrowsingWrapsAroundBothWaysAndRecordsTheVehicleOnShow) {
    open();
    // With four vehicles, going on from index 3 returns to 0. The walk back starts at that 0, so
    // its first expected value is 3.
    const int forward[] = {1, 2, 3, 0};
    for (int expected : forward) {
        room().Show_Next();
        EXPECT_EQ(room()._currentID, expected);
        EXPECT_EQ(shownVehicles(), std::vector<std::string>{"V" + std::to_string(expected)});
        EXPECT_EQ(prefs().getInt("SelectedTruck"), expected);
    }
    const int back[] = {3, 2, 1, 0, 3};
    for (int expected : back) {
        room().Show_Previous();
        EXPECT_EQ(room()._currentID, expected);
        EXPECT_EQ(shownVehicles(), std::vector<std::string>{"V" + std::to_string(expected)});
        EXPECT_EQ(prefs().getInt("SelectedTruck"), expected);
    }
    // Back first evaluates the vehicle still on show, then the new one.
    game()->log().clear();
    // The walk above ended on vehicle 3. Going back logs 3 for the vehicle still on show, then the
    // new index 2, then the evaluation of vehicle 2.
    room().Show_Previous();
    EXPECT_THAT(game()->log().lines(), ::testing::ElementsAre("currnt id = 3", "2", "currnt id = 2"));
}

TEST_F(Showroom, TheArrowKeysBrowseAndTogetherCancelOut) {
    open();
    game()->input().press("RightArrow");
    // Unlike the button handlers, which act when called, the keys are read during a frame, so each
    // press needs a step before the index is checked.
    game()->step();
    EXPECT_EQ(room()._currentID, 1);
    game()->step();  // held, not pressed again
    EXPECT_EQ(room()._currentID, 1);
    game()->input().release("RightArrow");
    game()->input().press("LeftArrow");
    game()->step();
    EXPECT_EQ(room()._currentID, 0);
    game()->input().release("LeftArrow");
    game()->input().press("RightArrow");
    // Both keys go down before the same frame. From vehicle 0, one move on and one back end at 0
    // whichever comes first, and the stored selection must agree.
    game()->input().press("LeftArrow");
    game()->step();
    EXPECT_EQ(room()._currentID, 0);
    EXPECT_EQ(prefs().getInt("SelectedTruck"), 0);
}

TEST_F(Showroom, TheStoredFlagDecidesTheLockAndOtherValuesKeepTheLastState) {
    struct Case {
        int stored;
        bool locked;
    };
    // After the free vehicle 0 the lock is off; 7 leaves it so.
    const Case cases[] = {{0, true}, {1, false}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        prefs().setInt("Vehicle2", c.stored);
        // Opening anew for each case brings the lock back to its state after vehicle 0; otherwise
        // the case with 7 would inherit the result of the case before it.
        open();
        room().Show_Next();
        EXPECT_EQ(room().isVehicleLocked, c.locked);
        EXPECT_EQ(live("LockOverlay"), c.locked);
        EXPECT_EQ(game()->log().last(), "currnt id = 1");
    }
    // A locked vehicle next to one with an odd value: the odd one keeps the lock on.
    prefs().setInt("Vehicle2", 0);
    // Vehicle3 belongs to index 2. Passing the locked index 1 first means that the odd value now
    // has a lock to keep, the opposite of the last case above.
    prefs().setInt("Vehicle3", 7);
    open();
    room().Show_Next();
    room().Show_Next();
    EXPECT_TRUE(room().isVehicleLocked);
    EXPECT_TRUE(live("LockOverlay"));
}

TEST_F(Showroom, TheFifthVehicleShowsItsRowAndKeepsTheLockOfTheOneBefore) {
    // The fifth vehicle has no stored flag that decides its lock, so what it shows depends on the
    // vehicle passed just before it, index 3 with the key Vehicle4. Both values are tried to see
    // the lock carried over on and off.
    for (int before : {0, 1}) {
        SCOPED_TRACE("Vehicle4 stored " + std::to_string(before));
        prefs().setInt("Vehicle4", before);
        // Far more than the price of 1500, so when UnlockButton takes nothing below, a lack of
        // score cannot be the reason.
        prefs().setInt("totalScore", 100000);
        open(showroomScene(true));
        for (int i = 0; i < 3; ++i) room().Show_Next();
        room().Show_Next();
        ASSERT_EQ(room()._currentID, 4);
        EXPECT_EQ(room().isVehicleLocked, before == 0);
        EXPECT_EQ(live("LockOverlay"), before == 0);
        game()->step();
        EXPECT_EQ(text("Price"), "1500");
        EXPECT_EQ(bar("TopSpeed"), 80);
        EXPECT_EQ(bar("Handling"), 90);
        EXPECT_EQ(bar("Acceleration"), 60);
        // Nothing to buy there.
        room().UnlockButton();
        EXPECT_EQ(prefs().getInt("totalScore"), 100000);
        EXPECT_FALSE(live("LockedDialog"));
        // With five vehicles in the list the wrap comes after index 4 instead of 3.
        room().Show_Next();
        EXPECT_EQ(room()._currentID, 0);
    }
}

TEST_F(Showroom, UnlockingTakesTheScoreOnlyWhenItIsMoreThanThePrice) {
    struct Case {
        int vehicle;
        int score;
        bool unlocked;
        int scoreAfter;
        const char* logged;
    };
    // The score must be strictly more than the price: 400 against a price of 400 is refused, while
    // 401 buys and leaves 1. In the same way 5000 - 1200 leaves 3800. The logged words differ
    // between index 1 and the other two, so the table names them case by case.
    const Case cases[] = {
        {1, 400, false, 400, "locked"},    {1, 401, true, 1, "Unlocked"},   {1, 1000, true, 600, "Unlocked"},
        {2, 800, false, 800, "locked1"},   {2, 801, true, 1, "Unlocked2"},  {3, 5000, true, 3800, "Unlocked2"},
        {3, 0, false, 0, "locked1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("vehicle " + std::to_string(c.vehicle) + ", score " + std::to_string(c.score));
        // The store carries over between openings, so a vehicle bought in one case would still be
        // unlocked in the next without this reset.
        for (const char* key : {"Vehicle2", "Vehicle3", "Vehicle4"}) prefs().setInt(key, 0);
        prefs().setInt("totalScore", c.score);
        open();
        for (int i = 0; i < c.vehicle; ++i) room().Show_Next();
        // Makes sure the case really starts from a lock; on an unlocked vehicle the button charges
        // nothing and the rest would prove little.
        ASSERT_TRUE(room().isVehicleLocked);
        game()->step();
        room().UnlockButton();
        EXPECT_EQ(game()->log().last(), c.logged);
        EXPECT_EQ(prefs().getInt("totalScore"), c.scoreAfter);
        const std::string key = "Vehicle" + std::to_string(c.vehicle + 1);
        EXPECT_EQ(prefs().getInt(key), c.unlocked ? 1 : 0);
        EXPECT_EQ(room().isVehicleLocked, !c.unlocked);
        EXPECT_EQ(live("LockOverlay"), !c.unlocked);
        // The dialog opens on a refusal, and isBusLocked goes with it: it means that the dialog is
        // holding the room, whereas isVehicleLocked describes the vehicle on show.
        EXPECT_EQ(live("LockedDialog"), !c.unlocked);
        EXPECT_EQ(room().isBusLocked, !c.unlocked);
        // The stored score changes at once, but the Cash text follows with the next frame's
        // refresh.
        game()->step();
        EXPECT_EQ(text("Cash"), std::to_string(c.scoreAfter));
    }
}

TEST_F(Showroom, BuyingAVehicleAlreadyBoughtChargesNothing) {
    // Vehicle3 is index 2, priced at 800. With 2000 in the store a purchase would go through, so
    // an unchanged score shows that the bought flag is what prevents it.
    prefs().setInt("Vehicle3", 1);
    prefs().setInt("totalScore", 2000);
    open();
    room().Show_Next();
    room().Show_Next();
    ASSERT_FALSE(room().isVehicleLocked);
    game()->log().clear();
    room().UnlockButton();
    EXPECT_EQ(prefs().getInt("totalScore"), 2000);
    EXPECT_EQ(prefs().getInt("Vehicle3"), 1);
    EXPECT_FALSE(live("LockedDialog"));
    EXPECT_FALSE(room().isBusLocked);
    // Nothing is logged either, neither the words of a purchase nor those of a refusal.
    EXPECT_TRUE(game()->log().lines().empty());
    // One bought just now is not charged a second time either.
    room().Show_Next();
    // Index 3 costs 1200, so the first call leaves 2000 - 1200 = 800. The second call finds the
    // vehicle unlocked and changes nothing.
    room().UnlockButton();
    room().UnlockButton();
    EXPECT_EQ(prefs().getInt("totalScore"), 800);
    EXPECT_EQ(prefs().getInt("Vehicle4"), 1);
    EXPECT_EQ(game()->log().count("Unlocked2"), 1u);
}

TEST_F(Showroom, TheLockedDialogHoldsBrowsingAndTheRefreshUntilOk) {
    prefs().setInt("totalScore", 100);
    open();
    // No Vehicle2 flag is stored, and the missing flag counts as locked.
    room().Show_Next();
    room().Play();  // locked: the dialog instead of the drive
    game()->step();
    EXPECT_EQ(game()->activeSceneName(), "showroom");
    EXPECT_TRUE(live("LockedDialog"));
    EXPECT_TRUE(room().isBusLocked);

    // A marker in place of the real text: if the refresh ran while the dialog is open, it would
    // put 100 back.
    game().object("Cash").getComponent<Text>()->text = "stale";
    room().Show_Next();
    room().Show_Previous();
    // The key goes through the frame update rather than through a button handler, so that way of
    // browsing has to be held back separately.
    game()->input().press("RightArrow");
    game()->step();
    game()->input().release("RightArrow");
    EXPECT_EQ(room()._currentID, 1);
    EXPECT_EQ(text("Cash"), "stale");

    // Closing the dialog clears the hold, but the text is not corrected until the next frame runs
    // the refresh.
    room().ButtonOK();
    EXPECT_FALSE(live("LockedDialog"));
    EXPECT_FALSE(room().isBusLocked);
    game()->step();
    EXPECT_EQ(text("Cash"), "100");
    room().Show_Next();
    EXPECT_EQ(room()._currentID, 2);
}

TEST_F(Showroom, PlayDrivesOffWithAFreeVehicleAndBackReturns) {
    prefs().setInt("totalScore", 500);
    open();
    room().Show_Next();
    room().UnlockButton();  // 500 > 400
    room().Play();
    // Play() asks for the load, and the scene changes with the frame that follows.
    game()->step();
    EXPECT_EQ(game()->activeSceneName(), "drive");

    // The first game is now in the drive scene, so the way back is tried in a new one. It starts
    // at index 1 again, from which Back leads to the garage at index 0.
    open();
    room().BackButton();
    game()->step();
    EXPECT_EQ(game()->activeSceneName(), "garage");
}

TEST_F(Showroom, AnEmptyVehicleListIsReportedOnceAndBrowsingStaysHarmless) {
    open(showroomScene(false, "[]"));
    room().Show_Next();
    room().Show_Previous();
    // Start, both browse calls and the three frames all meet the empty list, yet the warning is
    // logged once and the index stays at 0.
    game()->stepFrames(3);
    EXPECT_EQ(room()._currentID, 0);
    EXPECT_EQ(game()->log().count(
                  "warning: VehicleSelection on \"Showroom\": GOList (it holds no vehicle) is not set; skipped"),
              1u);
}

}  // namespace
}  // namespace fk::test
