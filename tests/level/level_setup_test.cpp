// The level controller's wake and start steps, and its per-frame gaze.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level/house_fixture.hpp"
#include "state/keys.hpp"

namespace fk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The log without the content warnings.
std::vector<std::string> gameLines(Engine& engine) {
    std::vector<std::string> out;
    for (const auto& line : engine.log().lines())
        if (line.rfind("warning: ", 0) != 0) out.push_back(line);
    return out;
}

bool objective(const raycastscript& c, int n) {
    const bool flags[] = {c.B1, c.B2, c.B3, c.B4, c.B5};
    return flags[n - 1];
}

void setFlags(PreferenceStore& prefs, const std::vector<int>& atOne) {
    for (int n = 1; n <= 10; ++n) prefs.setInt(keys::level(n), 0);
    for (int n : atOne) prefs.setInt(keys::level(n), 1);
}

std::vector<int> flagsAtOne(const PreferenceStore& prefs) {
    std::vector<int> out;
    for (int n = 1; n <= 10; ++n)
        if (prefs.getInt(keys::level(n)) == 1) out.push_back(n);
    return out;
}

// ---- set-up ------------------------------------------------------------------

TEST(LevelSetUp, TheLowestFlagAtOneOfTheChosenChapterSetsUpItsLevel) {
    struct Case {
        const char* chapter;
        std::vector<int> flags;
        int buildIndex;
        int level;  // level position set up; 0 for none
        bool treasure;
    };
    const Case cases[] = {
        {"One", {1}, 5, 1, false},
        {"One", {2}, 5, 2, false},
        {"One", {3}, 5, 3, false},
        {"One", {4}, 5, 4, false},
        {"One", {5}, 5, 5, true},
        {"One", {2, 4}, 5, 2, false},  // the lowest flag wins
        {"Two", {6}, 6, 1, false},
        {"Two", {9}, 6, 4, false},
        {"Two", {10}, 6, 5, true},
        {"Two", {5, 8}, 6, 3, true},  // chapter one's last flag opens the box, chapter two's flags choose
        {"Two", {7}, 5, 2, false},    // the chapter decides, not the scene
        {"One", {3}, 2, 3, false},
        {"One", {}, 5, 0, false},
        {"One", {7}, 5, 0, false},
        {"", {1}, 5, 0, false},
        {"one", {1}, 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chapter) + " scene " + std::to_string(c.buildIndex) + " level " +
                     std::to_string(c.level));
        House house;
        house.prefs().setString(keys::Chapter, c.chapter);
        setFlags(house.prefs(), c.flags);
        house.prefs().setInt(keys::pause, 1);
        house.load(c.buildIndex);
        raycastscript& controller = house.controller();

        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE("position " + std::to_string(n));
            EXPECT_EQ(house.active("k" + std::to_string(n)), n == c.level);
            EXPECT_EQ(house.active("Enemy" + std::to_string(n)), n == c.level);
            EXPECT_EQ(objective(controller, n), n < c.level);
        }
        EXPECT_EQ(house.any("treasurebox").getComponent<BoxCollider>()->enabled, c.treasure);
        EXPECT_EQ(house.prefs().getInt(keys::pause), 0);
        EXPECT_EQ(flagsAtOne(house.prefs()), c.flags);
        EXPECT_EQ(controller.Name, c.buildIndex);
        // "level4", then the padlock's and the screw lock's states, then the level.
        std::vector<std::string> expected = {std::to_string(house.prefs().getInt(keys::level(4))), "", ""};
        if (c.level) expected.push_back("key" + std::to_string(c.level));
        EXPECT_THAT(gameLines(house.engine()), ElementsAreArray(expected));
    }
}

TEST(LevelSetUp, TheToolStatesRestoreTheLocksAndTheirDoors) {
    struct Case {
        const char *hammer, *lock, *screw;
        bool padlockTargetable, padlockThere;
        const char* door1;
        bool screwLockTargetable, screwLockThere;
        const char* door2;
    };
    const Case cases[] = {
        {"", "", "", false, true, "Door", false, true, "Door"},
        {"Pick", "", "", true, true, "Door", false, true, "Door"},
        {"Pick", "Broke", "", true, false, "DoorObject", false, true, "Door"},
        {"Null", "Broke", "", false, false, "DoorObject", false, true, "Door"},
        {"", "", "Find", false, true, "Door", true, true, "Door"},
        {"", "", "Broke", false, true, "Door", false, false, "DoorObject"},
        {"", "", "Null", false, true, "Door", false, true, "Door"},
        {"pick", "broke", "find", false, true, "Door", false, true, "Door"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hammer) + "/" + c.lock + "/" + c.screw);
        House house;
        house.prefs().setString(keys::Hammer, c.hammer);
        house.prefs().setString(keys::Lock, c.lock);
        house.prefs().setString(keys::Screw, c.screw);
        house.load(5);
        EXPECT_EQ(house.any("Lock").getComponent<BoxCollider>()->enabled, c.padlockTargetable);
        EXPECT_EQ(house.active("Lock"), c.padlockThere);
        EXPECT_EQ(house.any("My_Door1").tag(), c.door1);
        EXPECT_EQ(house.any("Lock2").getComponent<BoxCollider>()->enabled, c.screwLockTargetable);
        EXPECT_EQ(house.active("Lock2"), c.screwLockThere);
        EXPECT_EQ(house.any("My_Door2").tag(), c.door2);
        EXPECT_THAT(gameLines(house.engine()), ElementsAre("0", c.lock, c.screw));
    }
}

// Chapter two's end puts the hammer and the screwdriver back ("Null") while
// chapter one may be past the levels that gave them: a level beyond the
// hammer's or the screwdriver's level opens its locks to them all the same.
TEST(LevelSetUp, ALevelPastAToolsLevelHasThatToolInHandWhateverTheOtherChapterPutBack) {
    struct Case {
        const char* chapter;
        int flag;
        const char *hammer, *lock, *screw;
        bool padlockTargetable, screwLockTargetable;
    };
    const Case cases[] = {
        {"One", 4, "Null", "Broke", "Null", false, true},  // the padlock is gone, the screw lock opens
        {"One", 5, "Null", "Broke", "Null", false, true},
        {"One", 3, "Null", "", "Null", true, false},  // the hammer's level is behind
        {"One", 3, "Null", "Broke", "Null", false, false},
        {"One", 2, "Null", "", "Null", false, false},  // the hammer is this level's to take
        {"One", 1, "", "", "", false, false},
        {"Two", 9, "Null", "Broke", "Null", false, true},
        {"Two", 8, "", "", "", true, false},
        {"One", 4, "Pick", "Broke", "Broke", false, false},  // the screw lock is already open
        {"One", 4, "Pick", "Broke", "Find", false, true},
        {"", 4, "Null", "Broke", "Null", false, false},  // no chapter, no level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chapter) + " level" + std::to_string(c.flag) + " " + c.hammer + "/" + c.lock + "/" +
                     c.screw);
        House house;
        house.prefs().setString(keys::Chapter, c.chapter);
        setFlags(house.prefs(), {c.flag});
        house.prefs().setString(keys::Hammer, c.hammer);
        house.prefs().setString(keys::Lock, c.lock);
        house.prefs().setString(keys::Screw, c.screw);
        house.load(c.flag > 5 ? 6 : 5);
        // Targetable: there, with its collider on.
        const auto targetable = [&](const char* lock) {
            return house.active(lock) && house.any(lock).getComponent<BoxCollider>()->enabled;
        };
        EXPECT_EQ(targetable("Lock"), c.padlockTargetable);
        EXPECT_EQ(targetable("Lock2"), c.screwLockTargetable);
        // What the store says is left as it was.
        EXPECT_EQ(house.prefs().getString(keys::Hammer), c.hammer);
        EXPECT_EQ(house.prefs().getString(keys::Screw), c.screw);
    }
}

TEST(LevelSetUp, TheLiveControllerIsRegisteredAndAnUnloadedOneIsReplaced) {
    House house;
    house.load(5);
    raycastscript* first = &house.controller();
    EXPECT_EQ(raycastscript::Instance.get(), first);
    // A second controller in the same scene leaves the first registered.
    house.any("Boy").addComponent<raycastscript>();
    EXPECT_EQ(raycastscript::Instance.get(), first);
    house.load(6);
    EXPECT_EQ(raycastscript::Instance.get(), &house.controller());
    EXPECT_NE(raycastscript::Instance.get(), nullptr);
}

TEST(LevelSetUp, AFreshLevelStartsWithEndFalseWhateverTheContentSays) {
    auto content = houseContent();
    controllerContent(content)["end"] = true;
    House house(content);
    house.load(5);
    EXPECT_FALSE(house.controller().end);
    // And so the gaze runs from the first frame.
    house.any("k1").setActive(true);
    house.aim("k1");
    house->step();
    EXPECT_EQ(house.prefs().getString(keys::Trap), "key1");
}

TEST(LevelSetUp, OneOfTheFirstThreeJumpScaresComesOutAtEachStart) {
    House house;
    int chosen[4] = {};
    const int starts = 300;
    for (int i = 0; i < starts; ++i) {
        house.load(5);
        int active = 0;
        for (int n = 0; n < 4; ++n)
            if (house.active("Scare" + std::to_string(n))) {
                ++chosen[n];
                ++active;
            }
        ASSERT_EQ(active, 1);
    }
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(chosen[n], starts / 3, 35) << "entry " << n;
    EXPECT_EQ(chosen[3], 0);
}

TEST(LevelSetUp, EntriesTheContentDoesNotHoldAreSkippedAndLogged) {
    auto content = houseContent();
    controllerContent(content)["enemies"] = {"Enemy1", "Enemy2"};
    controllerContent(content)["jumpscare"] = nlohmann::json::array();
    controllerContent(content).erase("key4");
    House house(content);
    house.prefs().setString(keys::Chapter, "One");
    house.prefs().setInt(keys::level(4), 1);
    house.load(5);
    raycastscript& controller = house.controller();
    EXPECT_TRUE(controller.B1 && controller.B2 && controller.B3);
    EXPECT_FALSE(controller.B4);
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(house.active("Enemy" + std::to_string(n)));
    const auto lines = house->log().lines();
    EXPECT_THAT(lines, ::testing::Contains("warning: raycastscript on \"Controller\": enemies element 3 is not set; skipped"));
    EXPECT_THAT(lines, ::testing::Contains("warning: raycastscript on \"Controller\": key4 is not set; skipped"));
    EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith(
                           "warning: raycastscript on \"Controller\": jumpscare element ")));
    EXPECT_EQ(house.prefs().getInt(keys::pause), 0);
}

// ---- the gaze ----------------------------------------------------------------

// Makes an object of the house live and hittable.
void reveal(House& house, std::string_view name) {
    GameObject& object = house.any(name);
    object.setActive(true);
    object.getComponent<BoxCollider>()->enabled = true;
}

TEST(Gaze, TheCentreRayWritesTheTokenOfWhatItMeetsAndLightsTheButton) {
    struct Case {
        const char* object;
        const char* token;
        bool setsAfalse;
    };
    const Case cases[] = {
        {"treasurebox", "tb", true}, {"k1", "key1", true},      {"k2", "key2", true},   {"k3", "key3", true},
        {"k4", "key4", true},        {"k5", "key5", true},      {"Hammer", "Hammer", false},
        {"Lock", "Lock", false},     {"Screw", "Screw", false}, {"Lock2", "Lock2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        House house;
        house.load(5);
        reveal(house, c.object);
        house.aim(c.object);
        house->step();
        EXPECT_EQ(house.prefs().getString(keys::Trap), c.token);
        EXPECT_EQ(house.controller().Afalse, c.setsAfalse);
        EXPECT_TRUE(house.buttonLit());
        // The ray is drawn for the developers, in green, from where it starts.
        const auto& lines = house->debugLines().lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].color, (Color{0, 1, 0, 1}));
        EXPECT_NEAR(distance(lines[0].from, house.any("First Person Camera").position()), 0.3f, 1e-4f);
    }
}

TEST(Gaze, TheRayReachesFiveUnits) {
    const std::pair<float, bool> cases[] = {{4.0f, true}, {4.95f, true}, {5.05f, false}, {5.5f, false}};
    for (auto [reach, hits] : cases) {
        SCOPED_TRACE(reach);
        House house;
        house.load(5);
        reveal(house, "k2");
        house.aim("k2", reach);
        house->step();
        EXPECT_EQ(house.prefs().getString(keys::Trap), hits ? "key2" : "");
        EXPECT_EQ(house.controller().Afalse, hits);
        EXPECT_EQ(house.buttonLit(), hits);
    }
}

TEST(Gaze, LookingAwayKeepsTheTokenAndTheButtonAndThePressStillActsOnIt) {
    House house;
    house.prefs().setString(keys::Chapter, "One");
    house.prefs().setInt(keys::level(1), 1);
    house.load(5);
    house.aim("k1");
    house->step();
    ASSERT_EQ(house.prefs().getString(keys::Trap), "key1");
    house.aim("Wall");
    house->step();
    house.any("First Person Camera").setLocalEulerAngles({0, 180, 0});  // into empty space
    house->step();
    house.any("First Person Camera").setActive(false);  // no camera at all
    house->step();
    EXPECT_EQ(house.prefs().getString(keys::Trap), "key1");
    EXPECT_TRUE(house.buttonLit());
    EXPECT_TRUE(house.any("openbox").getComponent<Button>()->click());
    EXPECT_TRUE(house.controller().B1);
    EXPECT_EQ(house->log().last(), "key 1 pakr li");
}

// The tools stay takeable: a lock broken in an earlier round must not make
// the hammer's or the screwdriver's level unwinnable.
TEST(Gaze, OnceALockIsBrokenTheButtonGreysOverAllButTheToolsUntilAKeyHasBeenSeen) {
    struct Case {
        const char *lock, *screw;
        const char* seenFirst;  // looked at in an earlier frame, or ""
        const char* looked;
        bool lit;
    };
    const Case cases[] = {
        {"Broke", "", "", "Wall", false},
        {"Broke", "", "", "Lock2", true},   // greyed, then lit
        {"", "Broke", "", "Lock2", false},  // lit, then greyed in the same frame
        {"", "Broke", "", "Wall", false},
        {"Broke", "Broke", "", "Lock2", false},
        // The tools stay takeable: in a level played again after the locks
        // were broken, they are still its objective.
        {"Broke", "", "", "Hammer", true},
        {"Broke", "", "", "Screw", true},
        {"", "Broke", "", "Hammer", true},
        {"", "Broke", "", "Screw", true},
        {"Broke", "Broke", "", "Hammer", true},
        {"Broke", "Broke", "", "Screw", true},
        {"Broke", "Broke", "k1", "Wall", true},  // a key seen: no more greying
        {"Broke", "Broke", "treasurebox", "Hammer", true},
        {"", "", "", "Wall", true},  // nothing broken: the gaze never greys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lock) + "/" + c.screw + " " + c.seenFirst + " " + c.looked);
        House house;
        house.load(5);
        // Broken after the start, as while a lock is still falling.
        house.prefs().setString(keys::Lock, c.lock);
        house.prefs().setString(keys::Screw, c.screw);
        reveal(house, "Lock2");
        if (*c.seenFirst) {
            reveal(house, c.seenFirst);
            house.aim(c.seenFirst);
            house->step();
        }
        house.setButton(true);
        house.aim(c.looked);
        house->step();
        EXPECT_EQ(house.buttonLit(), c.lit);
    }
}

TEST(Gaze, NothingIsWrittenOnceTheTreasureBoxIsOpen) {
    House house;
    house.load(5);
    reveal(house, "treasurebox");
    house.aim("treasurebox");
    house->step();
    house.controller().openbox();
    reveal(house, "k3");
    house.aim("k3");
    house->step();
    EXPECT_EQ(house.prefs().getString(keys::Trap), "tb");
    EXPECT_TRUE(house->debugLines().lines().empty());
}

TEST(Gaze, ACatchIsTakenOnceAndTheGazeGoesOnUntilTheCaughtSequenceTakesOver) {
    House house;
    house.prefs().setInt(keys::dead, 1);
    house.load(5);
    reveal(house, "k1");
    reveal(house, "k2");
    house.aim("k1");
    house->step();
    EXPECT_EQ(house.prefs().getInt(keys::dead), 0);
    EXPECT_EQ(house->log().count("inteqal"), 1u);
    EXPECT_FALSE(house.any("KX4-Canvas").getComponent<Canvas>()->enabled);
    EXPECT_EQ(house.prefs().getString(keys::Trap), "key1");  // same frame, gaze still on
    house->stepFrames(17);
    EXPECT_FALSE(house.controller().end);
    house->step();  // 0.3 s after the catch the caught sequence has set `end`
    ASSERT_TRUE(house.controller().end);
    house.aim("k2");
    house->step();
    EXPECT_EQ(house.prefs().getString(keys::Trap), "key1");
    // The catch test keeps running: a new 1 starts a new caught sequence.
    house.prefs().setInt(keys::dead, 1);
    house->step();
    EXPECT_EQ(house->log().count("inteqal"), 2u);
    EXPECT_EQ(house.prefs().getInt(keys::dead), 0);
}

}  // namespace
}  // namespace fk::test
