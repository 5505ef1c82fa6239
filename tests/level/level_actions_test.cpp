// The action button's pick-ups and tools, the success and chapter-end
// sequences, and the caught sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level/house_fixture.hpp"
#include "menus/uiscript.hpp"
#include "state/keys.hpp"

namespace fk::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

constexpr int frames(double seconds) { return static_cast<int>(seconds * 60 + 0.5); }

// Writes all ten flags, zeros first, so nothing is left over from the content or an earlier step
// and flagsAtOne can be compared with a complete list.
void setFlags(PreferenceStore& prefs, const std::vector<int>& atOne) {
    for (int n = 1; n <= 10; ++n) prefs.setInt(keys::level(n), 0);
    for (int n : atOne) prefs.setInt(keys::level(n), 1);
}

// Returns the numbers in rising order whatever order they were set in, so expected lists must be
// sorted too. A flag counts only when it is exactly 1.
std::vector<int> flagsAtOne(const PreferenceStore& prefs) {
    std::vector<int> out;
    for (int n = 1; n <= 10; ++n)
        if (prefs.getInt(keys::level(n)) == 1) out.push_back(n);
    return out;
}

// The house starts with two objects of this tag; a pick-up that hides a sparkle leaves one.
int liveParticles(House& house) { return static_cast<int>(house->scene().findAllWithTag("Particle1").size()); }

// The log lines written from `from` on.
std::vector<std::string> linesSince(Engine& engine, std::size_t from) {
    auto lines = engine.log().lines();
    // The start is clamped to the number of lines, so a `from` past the end gives an empty list
    // and not an iterator out of range.
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end()};
}

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A level of chapter one with `token` stored, loaded and ready for the press.
void ready(House& house, int level, const char* token, int buildIndex = 5) {
    // Everything is stored before the load, because the scene's set-up works from these
    // preferences. With level 3, for example, the set-up already marks B1 and B2 as done.
    house.prefs().setString(keys::Chapter, "One");
    setFlags(house.prefs(), {level});
    house.prefs().setString(keys::Trap, token);
    house.load(buildIndex);
}

// ---- pick-ups ----------------------------------------------------------------

TEST(PickUp, TakingKeysOneToFourHidesASparkleSetsTheObjectiveFliesTheKeyAndStartsTheSuccess) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        House house;
        const std::string key = "k" + std::to_string(n);
        ready(house, n, ("key" + std::to_string(n)).c_str());
        // Taken after the load, so the lines written by the set-up stay out of the comparison.
        const std::size_t logged = house->log().size();
        house.controller().openbox();

        EXPECT_EQ(liveParticles(house), 1);
        EXPECT_THAT(linesSince(house.engine(), logged), ElementsAreArray({"key " + std::to_string(n) + " pakr li"}));
        const bool flags[] = {house.controller().B1, house.controller().B2, house.controller().B3,
                              house.controller().B4, house.controller().B5};
        // With n at 3, B1 and B2 come from the set-up, B3 from the press, and B4 and B5 must still
        // be false.
        for (int b = 1; b <= 5; ++b) EXPECT_EQ(flags[b - 1], b <= n) << "B" << b;  // earlier ones from the set-up
        EXPECT_FALSE(house.active("mark"));
        EXPECT_EQ(house.any("Controller").tag(), "Untagged");  // the success sequence's first step

        // One second in, the growth is complete and the key stands at twice its size.
        house.run(1);
        expectNear(house.any(key).localScale(), {2, 2, 2});
        house.run(4);  // the success sequence stops time here, in mid-flight
        EXPECT_EQ(house->timeScale(), 0.0f);
        EXPECT_TRUE(house.active("Complete"));
        // The flight runs on scaled time, so it hangs at 5 s until the clock is started again; 2.1
        // s more bring it to its end.
        house->setTimeScale(1);
        house.run(2.1);
        const Vec3 start = house.any(key).position();  // world x and z stay where they were
        expectNear(house.any(key).localPosition(), {start.x, 10, start.z});
        expectNear(house.any(key).localScale(), {0, 0, 0});
        EXPECT_LT(angleBetween(house.any(key).localRotation(), Quat::euler({0, 180, 0})), 0.01f);
    }
}

// The steps add up to 0.5, 1, 2 and 4.5 s of scaled time. The last total stays short of 5 s, where
// the success sequence would stop the clock and freeze the flight.
TEST(PickUp, TheFlightGrowsTurnsThenRisesAndShrinksInScaledTime) {
    House house;
    ready(house, 3, "key3");
    GameObject& k3 = house.any("k3");
    const Vec3 start = k3.localPosition();
    house.controller().openbox();
    house->stepFrames(frames(0.5));
    EXPECT_LT(angleBetween(k3.localRotation(), Quat{}), 1e-3f);  // the turn starts at 0.5 s
    // Growth starts at once while the turn waits, so at 0.5 s the scale is already well on its way
    // from 1 to 2.
    EXPECT_GT(k3.localScale().x, 1.5f);
    house->setTimeScale(0);  // a frozen game freezes the flight
    // Three seconds of frames at time scale 0 must add nothing; otherwise the turn would have
    // begun and the scale reached 2.
    house.run(3);
    EXPECT_LT(angleBetween(k3.localRotation(), Quat{}), 1e-3f);
    EXPECT_LT(k3.localScale().x, 2.0f);
    house->setTimeScale(1);
    house->stepFrames(frames(0.5));
    expectNear(k3.localScale(), {2, 2, 2});
    EXPECT_GT(angleBetween(k3.localRotation(), Quat{}), 10.0f);
    house->stepFrames(frames(1));
    expectNear(k3.localPosition(), start);  // the rise starts at 2 s
    expectNear(k3.localScale(), {2, 2, 2});
    house->stepFrames(frames(2.5));
    // At 4.5 s the key is on its way up to y = 10 while its scale falls from 2 towards 0, so both
    // are tested as ranges.
    EXPECT_GT(k3.localPosition().y, 5.0f);
    EXPECT_LT(k3.localPosition().y, 10.0f);
    EXPECT_GT(k3.localScale().x, 0.0f);
    EXPECT_LT(k3.localScale().x, 1.0f);
}

TEST(PickUp, TheHammerAndTheScrewdriverAreTakenLikeKeysAndRememberedForLaterLevels) {
    struct Case {
        const char* token;
        const char* object;
        std::string_view key;
        const char* stored;
        const char* logged;
        Vec3 flightEnd;  // local position; x and z of NaN keep the start
    };
    // NaN marks "keep the start value" since no real coordinate can be NaN. It compares unequal
    // even to itself, hence the std::isnan below.
    const float keep = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"Hammer", "Hammer", keys::Hammer, "Pick", "key 2 pakr li", {keep, 10, keep}},
        {"Screw", "Screw", keys::Screw, "Find", "key 3 pakr li", {-9, 16, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        House house;
        // Both tools are taken with level1 as the current flag, so the success moves it to level2
        // in both cases, although the screwdriver sets B3.
        ready(house, 1, c.token);
        GameObject& tool = house.any(c.object);
        const Vec3 start = tool.localPosition();
        const std::size_t logged = house->log().size();
        house.controller().openbox();
        EXPECT_EQ(house.prefs().getString(c.key), c.stored);
        EXPECT_EQ(liveParticles(house), 1);
        EXPECT_THAT(linesSince(house.engine(), logged), ElementsAreArray({c.logged}));
        // Exactly one of the two objectives is set: B2 for the hammer, B3 for the screwdriver.
        EXPECT_EQ(house.controller().B2, c.key == keys::Hammer);
        EXPECT_EQ(house.controller().B3, c.key == keys::Screw);
        EXPECT_FALSE(tool.getComponent<BoxCollider>()->enabled);
        EXPECT_FALSE(house.active("mark"));
        // Runs up to the moment the panel shows and time stops; the clock is then restarted so
        // that the flight can finish.
        house.run(5);
        EXPECT_TRUE(house.active("Complete"));
        EXPECT_EQ(flagsAtOne(house.prefs()), std::vector<int>{2});
        house->setTimeScale(1);
        house.run(2.1);
        // For the hammer, x and z fall back to the start and y is 10; the screwdriver names all
        // three, so its end is (-9, 16, 7) wherever it began.
        const Vec3 end{std::isnan(c.flightEnd.x) ? start.x : c.flightEnd.x, c.flightEnd.y,
                       std::isnan(c.flightEnd.z) ? start.z : c.flightEnd.z};
        expectNear(tool.localPosition(), end);
        expectNear(tool.localScale(), {0, 0, 0});
    }
}

// The last key takes another path than keys one to four: no sparkle is hidden, the key keeps its
// size and the controller its tag, and the chapter end begins 3 s after the press.
TEST(PickUp, KeyFiveEndsTheChapterWithoutAFlight) {
    House house;
    ready(house, 5, "key5");
    const std::size_t logged = house->log().size();
    house.controller().openbox();
    EXPECT_TRUE(house.controller().B5);
    EXPECT_THAT(linesSince(house.engine(), logged), ElementsAreArray({"key 5 pakr li"}));
    EXPECT_FALSE(house.active("mark"));
    EXPECT_EQ(liveParticles(house), 2);
    EXPECT_EQ(house.any("Controller").tag(), "GameController");  // no success sequence
    // 2.5 s is still inside the wait of 3 s, so the Boy is there; the next half second completes
    // it.
    house.run(2.5);
    expectNear(house.any("k5").localScale(), {1, 1, 1});
    EXPECT_TRUE(house.active("Boy"));
    house.run(0.5);
    EXPECT_FALSE(house.active("Boy"));  // the chapter end has begun
}

// Scenes 5 and 6 both open the box, but only 6 switches its collider off. In scene 2 the press
// changes nothing, so the marker stays.
TEST(PickUp, TheTreasureBoxOpensOnlyInTheTwoLevelScenes) {
    struct Case {
        int buildIndex;
        bool opens;
        bool keepsCollider;
    };
    for (const Case c : {Case{5, true, true}, Case{6, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(c.buildIndex);
        House house;
        ready(house, 5, "tb", c.buildIndex);
        GameObject& box = house.any("treasurebox");
        ASSERT_TRUE(box.getComponent<BoxCollider>()->enabled);
        house.controller().openbox();
        EXPECT_EQ(box.getComponent<Animator>()->enabled, c.opens);
        EXPECT_EQ(box.getComponent<BoxCollider>()->enabled, c.keepsCollider);
        EXPECT_EQ(house.active("mark"), !c.opens);
        // An open box ends the gaze.
        house.aim("k5");
        house->step();
        // While the gaze still works, looking at k5 overwrites the stored token with "key5". After
        // the box has opened the token must stay "tb".
        EXPECT_EQ(house.prefs().getString(keys::Trap), c.opens ? "tb" : "key5");
        // The opened box leads to the chapter end as key five does, so after 3 s the Boy is gone,
        // except in scene 2.
        house.run(3);
        EXPECT_EQ(house.active("Boy"), !c.opens);
    }
}

// The stored state changes with the press itself, while the visible part follows in scaled time:
// gravity after 1.5 s, then lock, animation and door tag after 2.5 s. `falling` and `lock` differ
// for the first lock, where the Shackle drops but Lock is the object hidden.
TEST(PickUp, TheLocksOpenTwoAndAHalfSecondsAfterThePressAndFreeTheirDoors) {
    struct Case {
        const char* token;
        const char* screwBefore;
        std::string_view key;
        const char* animation;
        const char* falling;
        const char* lock;
        const char* door;
    };
    const Case cases[] = {
        {"Lock", "", keys::Lock, "HammerStrike", "Shackle", "Lock", "My_Door1"},
        {"Lock2", "Find", keys::Screw, "ScrewdriverTurn", "Lock2", "Lock2", "My_Door2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        House house;
        // Stored before ready(), since that call loads the scene.
        house.prefs().setString(keys::Screw, c.screwBefore);
        ready(house, 1, c.token);
        house.controller().openbox();
        EXPECT_EQ(house.prefs().getString(c.key), "Broke");
        EXPECT_TRUE(house.active(c.animation));
        Rigidbody& body = *house.any(c.falling).getComponent<Rigidbody>();

        house->setTimeScale(0);  // nothing moves while time stands still
        house.run(5);
        EXPECT_FALSE(body.useGravity);
        house->setTimeScale(1);

        // 89 frames leave the body hanging and the 90th turns gravity on. 59 more keep the lock in
        // place, and the 150th frame after the press removes it.
        house->stepFrames(frames(1.5) - 1);
        EXPECT_FALSE(body.useGravity);
        house->step();
        EXPECT_TRUE(body.useGravity);
        house->stepFrames(frames(1) - 1);
        EXPECT_TRUE(house.active(c.lock));
        EXPECT_EQ(house.any(c.door).tag(), "Door");
        house->step();
        EXPECT_FALSE(house.active(c.lock));
        EXPECT_FALSE(house.active(c.animation));
        // DoorObject is the tag by which the kit's ray offers a door its prompt; until now the
        // door was tagged Door.
        EXPECT_EQ(house.any(c.door).tag(), "DoorObject");
        // Shows that the other lock was left alone: Lock is gone in the first case and still there
        // in the second. The std::string makes this compare the text and not two pointers.
        EXPECT_TRUE(house.active("Lock") != (c.lock == std::string("Lock")));
        EXPECT_FALSE(house.active("Complete"));  // a lock is no objective
    }
}

// Tokens must match exactly: "KEY1" fails on case, "tb " on its trailing blank, and "key6" lies
// just past the last key.
TEST(PickUp, ATokenThatNamesNothingDoesNothing) {
    for (const char* token : {"", "Null", "key6", "KEY1", "tb "}) {
        SCOPED_TRACE(token);
        House house;
        ready(house, 1, token);
        const std::size_t logged = house->log().size();
        house.controller().openbox();
        // No sequence and no tween may be running, which also rules out an effect that would show
        // only later.
        EXPECT_EQ(house->sequences().running(), 0u);
        EXPECT_EQ(house->tweens().running(), 0u);
        EXPECT_TRUE(linesSince(house.engine(), logged).empty());
        EXPECT_TRUE(house.active("mark"));
        EXPECT_EQ(liveParticles(house), 2);
        EXPECT_EQ(house.prefs().getString(keys::Hammer), "");
        EXPECT_EQ(house.prefs().getString(keys::Lock), "");
        EXPECT_EQ(house.prefs().getString(keys::Screw), "");
    }
}

// A second press, in the same frame, a frame later or once the panel shows,
// takes nothing more: the flag moves on once, and Next starts the next level
// with time running.
TEST(PickUp, TheObjectiveIsTakenOnceHoweverOftenThePressComes) {
    struct Case {
        const char* token;
        int framesBetween;  // -1: the second press comes once the panel shows
    };
    const Case cases[] = {{"key1", 0}, {"key1", 1}, {"key1", 30}, {"key1", -1}, {"Hammer", 1}, {"Screw", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " " + std::to_string(c.framesBetween));
        House house;
        ready(house, 1, c.token);
        house.controller().openbox();
        if (c.framesBetween >= 0) {
            // Zero frames puts both presses in the same frame.
            house->stepFrames(c.framesBetween);
            house.controller().openbox();
        }
        // A second sequence would move the level flag on twice and stop time again after the first
        // had ended.
        EXPECT_EQ(house->sequences().running(), 1u) << "one success sequence";
        // Running past 5 s does no harm: the sequence has stopped time by then, so the extra
        // frames change nothing.
        house.run(5.5);
        if (c.framesBetween < 0) house.controller().openbox();
        EXPECT_EQ(flagsAtOne(house.prefs()), std::vector<int>{2});
        EXPECT_EQ(house->timeScale(), 0);
        house.controller().script->next();
        // Gives the next level a few frames to load and set itself up. A leftover sequence would
        // show here as stopped time or a second step of the flags.
        house->stepFrames(3);
        EXPECT_EQ(house->timeScale(), 1) << "the next level is not frozen";
        EXPECT_EQ(flagsAtOne(house.prefs()), std::vector<int>{2}) << "one level on, none skipped";
        EXPECT_TRUE(house.active("k2"));
    }
}

// ---- the success sequence ------------------------------------------------------

TEST(Success, FiveSecondsAfterThePressThePanelShowsTheFlagMovesOnAndTimeStops) {
    struct Case {
        int buildIndex;
        std::vector<int> before, after;
        const char* logged;  // "" for none
    };
    const Case cases[] = {
        {5, {3}, {4}, "key3"},       {5, {1}, {2}, "key1"},      {5, {5}, {1}, "key5"},
        {5, {2, 4}, {2, 5}, "key4"}, {5, {}, {}, ""},            {5, {8}, {8}, ""},
        {6, {7}, {8}, "key2"},       {6, {10}, {6}, "key5"},     {6, {7, 9}, {7, 10}, "key4"},
        {6, {6}, {7}, "key1"},       {6, {3}, {3}, ""},          {2, {3}, {3}, ""},
        {2, {8}, {8}, ""},
    };
    // In scene 5 the flags 1 to 5 move and 5 wraps to 1; in scene 6 the flags 6 to 10 move and 10
    // wraps to 6. With two set, the higher one moves: {2, 4} becomes {2, 5}. Flags of the other
    // chapter stay, as does everything in scene 2.
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.buildIndex) + " " + testing::PrintToString(c.before));
        House house;
        setFlags(house.prefs(), c.before);
        house.prefs().setString(keys::Trap, "key1");  // "Chapter" unset: no set-up gets in the way
        house.load(c.buildIndex);
        house.controller().openbox();
        // Taken after the press, so the pick-up's own line is left out and only what the sequence
        // writes is compared.
        const std::size_t logged = house->log().size();

        // 299 frames show nothing yet; the 300th brings the panel, the pause, the silence and the
        // new flag together.
        house->stepFrames(frames(5) - 1);
        EXPECT_FALSE(house.active("Complete"));
        EXPECT_EQ(flagsAtOne(house.prefs()), c.before);
        EXPECT_EQ(house.prefs().getInt(keys::pause), 0);
        house->step();
        EXPECT_TRUE(house.active("Complete"));
        EXPECT_EQ(house.prefs().getInt(keys::pause), 1);
        EXPECT_FALSE(house.active("Gamepad"));
        EXPECT_FALSE(house.any("KX4-Canvas").getComponent<Canvas>()->enabled);
        EXPECT_FALSE(house.any("Sound").getComponent<AudioSource>()->enabled);
        EXPECT_FALSE(house.any("Sound1").getComponent<AudioSource>()->enabled);
        EXPECT_EQ(house->timeScale(), 0.0f);
        EXPECT_EQ(flagsAtOne(house.prefs()), c.after);
        std::vector<std::string> expected;
        // Without an expected line the list stays empty, and the comparison then demands that
        // nothing at all was logged.
        if (*c.logged) expected.push_back(c.logged);
        EXPECT_THAT(linesSince(house.engine(), logged), ElementsAreArray(expected));
    }
}

TEST(Success, TheWaitCountsScaledTime) {
    House house;
    ready(house, 2, "key2");
    house.controller().openbox();
    house->setTimeScale(0);
    // Twenty seconds of frames at time scale 0 count for nothing. At scale 0.5 the 5 s wait then
    // takes 600 frames, twice the usual 300.
    house.run(20);
    EXPECT_FALSE(house.active("Complete"));
    house->setTimeScale(0.5f);
    house->stepFrames(frames(10) - 1);
    EXPECT_FALSE(house.active("Complete"));
    house->step();
    EXPECT_TRUE(house.active("Complete"));
}

// ---- the chapter end -----------------------------------------------------------

TEST(ChapterEnd, TheHouseGoesDarkThenThePanelShowsAndTheChapterStartsAgain) {
    struct Case {
        int buildIndex;
        std::vector<int> before, after;
        const char *hammer, *screw;  // after
    };
    // Scene 5 turns flag 5 back to 1 and keeps the tools. Scene 6 turns 10 back to 6 and resets
    // hammer and screwdriver to "Null". Scene 2 changes none of them, and the first lock stays
    // "Broke" in all three.
    const Case cases[] = {
        {5, {5, 8}, {1, 8}, "Pick", "Broke"},
        {6, {3, 10}, {3, 6}, "Null", "Null"},
        {2, {5}, {5}, "Pick", "Broke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildIndex);
        House house;
        house.prefs().setString(keys::Hammer, "Pick");
        house.prefs().setString(keys::Screw, "Broke");
        house.prefs().setString(keys::Lock, "Broke");
        setFlags(house.prefs(), c.before);
        house.prefs().setString(keys::Trap, "key5");
        house.load(c.buildIndex);
        house.controller().openbox();

        // The house goes dark on the 180th frame after the press, so after 179 everything must
        // still be in place.
        house->stepFrames(frames(3) - 1);
        EXPECT_TRUE(house.active("Boy"));
        EXPECT_TRUE(house.active("vEnemyAI_Mobile"));
        EXPECT_TRUE(house.any("Sound").getComponent<AudioSource>()->enabled);
        house->step();
        // The won chapter's monster is gone with the house: it can no longer catch the player.
        EXPECT_FALSE(house.active("vEnemyAI_Mobile"));
        EXPECT_FALSE(house.any("Sound").getComponent<AudioSource>()->enabled);
        EXPECT_FALSE(house.any("Sound1").getComponent<AudioSource>()->enabled);
        EXPECT_FALSE(house.any("KX4-Canvas").getComponent<Canvas>()->enabled);
        EXPECT_TRUE(house.active("EndView"));
        EXPECT_TRUE(house.active("First Person Camera"));
        // Only the Camera component goes off while its object stays active; in the caught sequence
        // the whole object is deactivated.
        EXPECT_FALSE(house.any("First Person Camera").getComponent<Camera>()->enabled);
        EXPECT_FALSE(house.active("treasurebox"));
        EXPECT_FALSE(house.active("Boy"));
        EXPECT_TRUE(house.active("Gamepad"));

        // The panel waits another 330 frames, 8.5 s after the press in all. Until then the Gamepad
        // stays up and the flags keep their old values.
        house->stepFrames(frames(5.5) - 1);
        EXPECT_FALSE(house.active("Complete"));
        EXPECT_EQ(flagsAtOne(house.prefs()), c.before);
        house->step();
        EXPECT_TRUE(house.active("Complete"));
        EXPECT_EQ(house.prefs().getInt(keys::pause), 1);
        EXPECT_FALSE(house.active("Gamepad"));
        EXPECT_EQ(flagsAtOne(house.prefs()), c.after);
        EXPECT_EQ(house.prefs().getString(keys::Hammer), c.hammer);
        EXPECT_EQ(house.prefs().getString(keys::Screw), c.screw);
        EXPECT_EQ(house.prefs().getString(keys::Lock), "Broke");
        EXPECT_EQ(house->timeScale(), 1.0f);  // time runs on behind the panel
    }
}

// ---- caught --------------------------------------------------------------------

TEST(Caught, TheCaughtSceneOfEveryCurrentFlagShowsThenTheFailedPanel) {
    // Hidden means the marker object is inactive. Transparent leaves it active with icon and text
    // at zero alpha, and Unchanged leaves it active in its own colours.
    enum class Marker { Hidden, Unchanged, Transparent };
    struct Case {
        int buildIndex;
        std::vector<int> flags;
        bool b2, b5;
        std::vector<int> shown;  // level positions whose caught scene comes out
        std::vector<std::string> logged;
        Marker marker;
    };
    // In scene 6 the caught scenes are counted from flag 6, so 7 brings out Caught2 and 10
    // Caught5. Two flags bring out two scenes, as {1, 5} does. With B2 already done, flag 7 leaves
    // the marker alone, whereas flag 2 with B2 open hides it.
    const Case cases[] = {
        {5, {3}, false, false, {3}, {"key1"}, Marker::Hidden},
        {5, {1}, false, false, {1}, {"key1"}, Marker::Hidden},
        {5, {4}, false, false, {4}, {"key1"}, Marker::Hidden},
        {5, {2}, false, false, {2}, {"key1"}, Marker::Hidden},
        {6, {7}, true, false, {2}, {"key1"}, Marker::Unchanged},
        {6, {10}, false, false, {5}, {"key5pakrnithi"}, Marker::Transparent},
        {5, {5}, false, true, {5}, {"key5pakrnithi"}, Marker::Unchanged},
        {5, {1, 5}, false, false, {1, 5}, {"key1", "key5pakrnithi"}, Marker::Hidden},
        {5, {8}, false, false, {}, {}, Marker::Unchanged},
        {5, {}, false, false, {}, {}, Marker::Unchanged},
        {2, {3}, false, false, {}, {}, Marker::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.buildIndex) + " " + testing::PrintToString(c.flags));
        auto content = houseContent();
        // The objective flags go into the content before the house is built, so the controller
        // starts with them.
        controllerContent(content)["B2"] = c.b2;
        controllerContent(content)["B5"] = c.b5;
        House house(content);
        setFlags(house.prefs(), c.flags);
        house.load(c.buildIndex);
        house.prefs().setInt(keys::dead, 1);
        // The controller notices `dead` in this step, and the waits below count from here.
        house->step();
        const std::size_t logged = house->log().size();

        // 0.3 s is 18 frames: 17 leave the player's view untouched and the next one switches to
        // the caught scene.
        house->stepFrames(frames(0.3) - 1);
        EXPECT_TRUE(house.active("First Person Camera"));
        EXPECT_FALSE(house.controller().end);
        house->step();
        EXPECT_FALSE(house.active("First Person Camera"));
        EXPECT_FALSE(house.active("vEnemyAI_Mobile"));
        EXPECT_FALSE(house.any("Sound").getComponent<AudioSource>()->enabled);
        EXPECT_FALSE(house.any("Sound1").getComponent<AudioSource>()->enabled);
        EXPECT_TRUE(house.controller().end);
        EXPECT_THAT(linesSince(house.engine(), logged), ElementsAreArray(c.logged));
        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE("caught scene " + std::to_string(n));
            GameObject& scene = house.any("Caught" + std::to_string(n));
            const bool shown = std::find(c.shown.begin(), c.shown.end(), n) != c.shown.end();
            EXPECT_EQ(scene.activeSelf(), shown);
            EXPECT_EQ(scene.parent() == nullptr, shown);  // detached, in the same place
            // The world position is the same for shown and hidden scenes, so leaving the parent
            // must not move them.
            expectNear(scene.position(), {11, 2, -47});
        }
        GameObject& mark = house.any("mark");
        GameObject& markText = house.any("marktext");
        EXPECT_EQ(mark.activeSelf(), c.marker != Marker::Hidden);
        // The colours are checked for a hidden marker too: it is deactivated but keeps its yellow
        // and white.
        const Color expectedIcon = c.marker == Marker::Transparent ? Color{0, 0, 0, 0} : Color{1, 1, 0, 1};
        const Color expectedText = c.marker == Marker::Transparent ? Color{0, 0, 0, 0} : Color{1, 1, 1, 1};
        EXPECT_EQ(mark.getComponent<Image>()->color, expectedIcon);
        EXPECT_EQ(markText.getComponent<Text>()->color, expectedText);

        // The panel follows 240 frames after the caught scene, 4.3 s after the controller noticed.
        house->stepFrames(frames(4) - 1);
        EXPECT_FALSE(house.active("Fail"));
        house->step();
        EXPECT_TRUE(house.active("Fail"));
        // Being caught moves no flag, sets no pause and leaves time running, unlike the success
        // sequence.
        EXPECT_EQ(flagsAtOne(house.prefs()), c.flags);
        EXPECT_EQ(house.prefs().getInt(keys::pause), 0);
        EXPECT_EQ(house->timeScale(), 1.0f);
    }
}

TEST(Caught, CaughtWhileTheSuccessWaitsTheFailedPanelFollowsOnlyIfItsWaitEndsFirst) {
    for (const double caughtAfter : {0.5, 1.0}) {
        SCOPED_TRACE(caughtAfter);
        House house;
        ready(house, 1, "key1");
        house.controller().openbox();
        // One frame short, so that the controller sees `dead` on the frame that completes the
        // given time.
        house->stepFrames(frames(caughtAfter) - 1);
        house.prefs().setInt(keys::dead, 1);
        house.run(10);
        EXPECT_TRUE(house.active("Complete"));
        EXPECT_EQ(flagsAtOne(house.prefs()), std::vector<int>{2});
        EXPECT_EQ(house->timeScale(), 0.0f);
        // Caught at 0.5 s the failed panel shows at 4.8 s; at 1 s it would at 5.3 s, after time stopped.
        EXPECT_EQ(house.active("Fail"), caughtAfter < 0.7);
    }
}

TEST(Caught, ACaughtSceneTheContentDoesNotHoldIsSkippedAndTheRestRuns) {
    auto content = houseContent();
    // The list now has a single element, so level 4, which looks up index 3, finds none. The
    // Caught4 object itself is still in the house.
    controllerContent(content)["finish"] = {"Caught1"};
    controllerContent(content).erase("script");
    House house(content);
    setFlags(house.prefs(), {4});
    house.prefs().setInt(keys::dead, 1);
    house.load(5);
    // Five seconds cover the whole sequence of 4.3 s, including the steps after the skipped one.
    house.run(5);
    EXPECT_TRUE(house.controller().end);
    EXPECT_FALSE(house.active("Caught4"));
    // The marker is hidden all the same, which shows that the missing scene did not end the
    // sequence early.
    EXPECT_FALSE(house.active("mark"));
    const auto lines = house->log().lines();
    EXPECT_THAT(lines, Contains("warning: raycastscript on \"Controller\": finish element 3 is not set; skipped"));
    EXPECT_THAT(lines, Contains("warning: raycastscript on \"Controller\": script is not set; skipped"));
    EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("error"))));
}

}  // namespace
}  // namespace fk::test
