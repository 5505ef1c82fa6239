// The chapters' lock display, the paged level grid and the chapter selection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu_scenes.hpp"
#include "menus/ChapterSelection.hpp"
#include "menus/Exc_LevelSelection.hpp"
#include "platform/engine/components.hpp"
#include "state/keys.hpp"

namespace fk::test {
namespace {

// Chapter one's locks all on, chapter two's all off, so every write shows.
const char* lockScene = R"({"objects": [
  {"name": "Display", "components": [{"type": "levelselectionscript",
    "locks": ["L1", "L2", "L3", "L4", "L5"], "SecondLock": ["S1", "S2", "S3", "S4", "S5"]}]},
  {"name": "L1"}, {"name": "L2"}, {"name": "L3"}, {"name": "L4"}, {"name": "L5"},
  {"name": "S1", "active": false}, {"name": "S2", "active": false}, {"name": "S3", "active": false},
  {"name": "S4", "active": false}, {"name": "S5", "active": false}
]})";

// Gives one digit per lock, '1' for active, with lock 1 on the left. The locks may be inactive, so
// they are fetched with matchPath; find is what these tests use to ask whether an object is
// showing. Each name must exist in the scene, since front() on an empty result is undefined.
std::string shown(TestGame& game, const char* prefix) {
    std::string out;
    for (int n = 1; n <= 5; ++n)
        out += game->scene().matchPath(prefix + std::to_string(n)).front()->activeSelf() ? '1' : '0';
    return out;
}

// The current level's lock goes off, those before it go on, and those after it keep their state.
// Flag 7 is position 2 of chapter two: S1 goes on, S2 off, and S3 to S5 stay off as the content
// has them, giving "10000". The chapter name must match exactly, so "two" and "" change nothing.
TEST(LockDisplay, FreesTheCurrentLevelShowsTheLocksBeforeItAndLeavesTheRest) {
    struct Case {
        const char* chapter;
        std::vector<int> flagsAtOne;  // levels 1 ... 10
        const char* chapterOneLocks;
        const char* chapterTwoLocks;
    };
    const Case cases[] = {
        {"One", {1}, "01111", "00000"},
        {"One", {2}, "10111", "00000"},
        {"One", {3}, "11011", "00000"},
        {"One", {4}, "11101", "00000"},
        {"One", {5}, "11110", "00000"},
        {"One", {}, "11111", "00000"},        // fresh store
        {"One", {2, 4}, "10111", "00000"},    // the lower flag counts
        {"One", {8}, "11111", "00000"},       // only its own chapter's flags
        {"Two", {6}, "11111", "00000"},
        {"Two", {7}, "11111", "10000"},
        {"Two", {10}, "11111", "11110"},
        {"Two", {3}, "11111", "00000"},
        {"", {3, 8}, "11111", "00000"},
        {"two", {8}, "11111", "00000"},
    };
    for (const auto& c : cases) {
        // The owner must outlive the reference taken from it, so it stays in scope for the whole
        // case.
        auto owner = menuGame({{3, lockScene}});
        TestGame& game = *owner;
        game.load(3);
        // The store is filled after the load, so what the locks show comes from the frame stepped
        // below and not from the scene's start.
        game->prefs().setString(keys::Chapter, c.chapter);
        for (int level : c.flagsAtOne) game->prefs().setInt(keys::level(level), 1);
        game->step();
        SCOPED_TRACE(std::string("Chapter \"") + c.chapter + "\"");
        EXPECT_EQ(shown(game, "L"), c.chapterOneLocks);
        EXPECT_EQ(shown(game, "S"), c.chapterTwoLocks);
    }
}

// Locks carry their state from frame to frame, because the display writes only the current lock
// and those before it.
TEST(LockDisplay, FollowsTheFlagsEveryFrame) {
    auto owner = menuGame({{4, lockScene}});
    TestGame& game = *owner;
    game.load(4);
    game->prefs().setString(keys::Chapter, "Two");
    game->prefs().setInt("level9", 1);
    game->step();
    // Level 9 is position 4 of chapter two, so S1 to S3 are on and S4 is off.
    EXPECT_EQ(shown(game, "S"), "11100");
    // The chapter's last level done: its first level is current again.
    game->prefs().setInt("level9", 0);
    // Going back to position 1 writes S1 alone. S2 and S3 stay on from the earlier frame, hence
    // "01100" and not "00000".
    game->prefs().setInt("level6", 1);
    game->step();
    EXPECT_EQ(shown(game, "S"), "01100");
}

// Level 4 touches elements 0 to 3. Element 1 is null and elements 2 and 3 lie past the end of the
// list; both kinds are skipped with the same warning. L1 starts inactive, so finding it shows that
// the present entry was still handled.
TEST(LockDisplay, LocksMissingFromTheContentAreSkippedAndReportedOnce) {
    auto owner = menuGame({{3, R"({"objects": [
      {"name": "Display", "components": [{"type": "levelselectionscript", "locks": ["L1", null]}]},
      {"name": "L1", "active": false}]})"}});
    TestGame& game = *owner;
    game.load(3);
    game->prefs().setString(keys::Chapter, "One");
    game->prefs().setInt("level4", 1);
    // Three frames meet the same gaps three times, yet each warning may be logged just once.
    game->stepFrames(3);
    EXPECT_TRUE(game->find("L1"));
    for (const char* what : {"locks element 1", "locks element 2", "locks element 3"})
        EXPECT_EQ(game->log().count(std::string("warning: levelselectionscript on \"Display\": ") + what +
                                    " is not set; skipped"),
                  1u);
}

// Seven buttons over two pages; at most five may open.
const char* gridScene = R"({"objects": [
  {"name": "Grid", "components": [{"type": "Exc_LevelSelection", "Levelpage1": "Page1", "Levelpage2": "Page2",
    "totalLevels": 4, "loading": "Loading", "newImage": "open-level",
    "levels": ["B0", "B1", "B2", "B3", "Page2/B4", "Page2/B5", "Page2/B6"]}]},
  {"name": "Page1", "children": [
    {"name": "B0", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]},
    {"name": "B1", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]},
    {"name": "B2", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]},
    {"name": "B3", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]}]},
  {"name": "Page2", "active": false, "children": [
    {"name": "B4", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]},
    {"name": "B5", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]},
    {"name": "B6", "components": [{"type": "Image", "sprite": "locked-level"}, {"type": "Button", "enabled": false}]}]},
  {"name": "Loading", "active": false},
  {"name": "Truck", "components": [{"type": "Animator"}]}
]})";

// Gives one digit per button, '1' for enabled, and checks on the way that the sprite agrees, so a
// button that is enabled but still looks locked fails. Buttons on the inactive second page are
// read as well.
std::string openButtons(TestGame& game) {
    std::string out;
    for (int n = 0; n <= 6; ++n) {
        GameObject* b = game->scene().matchPath("B" + std::to_string(n)).front();
        const bool open = b->getComponent<Button>()->enabled;
        EXPECT_EQ(b->getComponent<Image>()->sprite.name, open ? "open-level" : "locked-level");
        out += open ? '1' : '0';
    }
    return out;
}

// The count is the index of the last button to open, so a stored 2 opens B0, B1 and B2. With a
// total of 4, a stored 100 opens B0 to B4. A negative count opens none, not even the first.
TEST(LevelGrid, OpensTheButtonsUpToTheStoredCountCappedByTheTotal) {
    struct Case {
        std::optional<int> stored;
        const char* open;
        const char* logged;
    };
    const Case cases[] = {
        {std::nullopt, "1000000", "0"},
        {0, "1000000", "0"},
        {2, "1110000", "2"},
        {4, "1111100", "4"},
        {5, "1111100", "4"},
        {100, "1111100", "4"},
        {-1, "0000000", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        auto owner = menuGame({{7, gridScene}});
        TestGame& game = *owner;
        // The empty case leaves the key out of the store altogether, and must act just like a
        // stored 0.
        if (c.stored) game->prefs().setInt(keys::unlockedLevels, *c.stored);
        game.load(7);
        EXPECT_EQ(openButtons(game), c.open);
        // The logged number is the count after the cap: 5 is logged as "4".
        EXPECT_EQ(game->log().last(), c.logged);
        EXPECT_EQ(game->prefs().getInt(keys::Level), 1);
        // The cap applies to the buttons and the log only; the stored count is left as it was, so
        // 100 still reads 100.
        EXPECT_EQ(game->prefs().getInt(keys::unlockedLevels), c.stored.value_or(0));
    }
}

// At 60 frames a second the loading object comes on at frame 12 (0.2 s) and the scene changes at
// frame 126 (2.1 s). Each change is checked on the frame before and on the frame itself, so a
// delay that is off by one frame fails.
TEST(LevelGrid, AButtonOpensItsSceneAfterTheTruckHasDriven) {
    auto owner = menuGame({{7, gridScene}});
    TestGame& game = *owner;
    game.load(7);
    Animator& truck = *game.object("Truck").getComponent<Animator>();
    game.object("Grid").sendMessage("OpenLevel", 2);
    game->stepFrames(11);
    EXPECT_FALSE(game->find("Loading"));
    game->step();  // 0.2 s
    EXPECT_TRUE(game->find("Loading"));
    EXPECT_EQ(truck.currentState(), "Truck Animation");
    // This makes 125 frames since the message, one short of the change.
    game->stepFrames(113);
    EXPECT_EQ(game->activeSceneName(), "grid");
    game->step();  // 1.9 s later
    EXPECT_EQ(game->activeSceneName(), "Chapter Selection");
}

// Back goes to the build index one lower, here from 7 to 6. The loading object and the truck react
// within the call, while the new scene is active only after a step.
TEST(LevelGrid, BackGoesToTheSceneBeforeButNotFromTheFirstScene) {
    auto owner = menuGame({{0, gridScene}, {7, gridScene}});
    TestGame& game = *owner;
    game.load(7);
    game.object("Grid").sendMessage("ButtonBack");
    EXPECT_TRUE(game->find("Loading"));
    EXPECT_EQ(game.object("Truck").getComponent<Animator>()->currentState(), "Truck Animation");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "Chapter2 Scene");

    // Index 0 has nothing before it, so the request must leave no trace but a log line: no loading
    // object, no truck animation, no scene change and no error.
    game.load(0);
    game.object("Grid").sendMessage("ButtonBack");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "start");
    EXPECT_FALSE(game->find("Loading"));
    EXPECT_EQ(game.object("Truck").getComponent<Animator>()->playCount(), 0);
    EXPECT_EQ(game->log().last(), "Exc_LevelSelection: no scene before build index 0; back ignored");
    EXPECT_EQ(game->errorCount(), 0);
}

// No frame is stepped, so a page turn must take effect within the call. Exactly one page shows
// after each turn.
TEST(LevelGrid, PagesTurnBothWays) {
    auto owner = menuGame({{7, gridScene}});
    TestGame& game = *owner;
    game.load(7);
    game.object("Grid").sendMessage("RightButton");
    EXPECT_FALSE(game->find("Page1"));
    EXPECT_TRUE(game->find("Page2"));
    game.object("Grid").sendMessage("LeftButton");
    EXPECT_TRUE(game->find("Page1"));
    EXPECT_FALSE(game->find("Page2"));
    EXPECT_EQ(Exc_LevelSelection::Instance.get(), game.object("Grid").getComponent<Exc_LevelSelection>());
}

// The chapter is stored within the call and the scene changes on the next step. Each button leaves
// the scene, so it is loaded anew before the next press, while the store carries over between the
// loads.
TEST(ChapterSelectionScreen, StoresTheChapterAndOpensItsLevelSelection) {
    auto owner = menuGame({{2, R"({"objects": [{"name": "Chapters", "components": [{"type": "ChapterSelection"}]}]})"}});
    TestGame& game = *owner;
    game.load(2);
    EXPECT_EQ(ChapterSelection::Instance.get(), game.object("Chapters").getComponent<ChapterSelection>());
    game.object("Chapters").sendMessage("Ch2");
    EXPECT_EQ(game->prefs().getString(keys::Chapter), "Two");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "levelselection 1");

    game.load(2);
    game.object("Chapters").sendMessage("Back");
    // "Two" is still there from the first press: Back leaves the chosen chapter alone.
    EXPECT_EQ(game->prefs().getString(keys::Chapter), "Two");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "main");

    game.load(2);
    game.object("Chapters").sendMessage("Ch1");
    // The old choice is replaced, not kept, when another chapter is picked.
    EXPECT_EQ(game->prefs().getString(keys::Chapter), "One");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "levelselection");
}

}  // namespace
}  // namespace fk::test
