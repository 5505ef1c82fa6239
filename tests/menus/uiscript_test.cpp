// The one button-handler component: main-menu handlers, level buttons, the
// pause menu and the ways out of a level, the note, the item pictures and the
// main menu's particle loop.
#include <fstream>
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu_scenes.hpp"
#include "menus/uiscript.hpp"
#include "platform/services/address_opener.hpp"
#include "platform/services/advertising.hpp"
#include "platform/engine/components.hpp"
#include "state/keys.hpp"

namespace fk::test {
namespace {

using Request = Advertising::Request;

// The main menu: panels, the loading overlay and the particle object.
const char* mainMenu = R"({"objects": [
  {"name": "UI", "components": [{"type": "uiscript", "ExitPanel": "ExitPanel", "EnergyPanel": "EnergyPanel",
    "LanguagePanel": "LanguagePanel", "Particle1": "Particle1", "loading": "Loading"}]},
  {"name": "ExitPanel", "active": false},
  {"name": "EnergyPanel", "active": false},
  {"name": "LanguagePanel", "active": false},
  {"name": "Loading", "active": false},
  {"name": "Particle1", "components": [{"type": "ParticleSystem"}]}
]})";

// A level scene's HUD: pause menu, touch controls, the note, the last key and the item pictures.
const char* levelHud = R"({"objects": [
  {"name": "UI", "components": [{"type": "uiscript", "PausePanel": "PausePanel", "notes": "Notes",
    "page01": "Notes/Page01", "page02": "Notes/Page02", "Particle1": "Particle1"}]},
  {"name": "PausePanel", "active": false},
  {"name": "KX4-Canvas", "components": [{"type": "Canvas"}]},
  {"name": "Notes", "children": [{"name": "Page01"}, {"name": "Page02", "active": false}]},
  {"name": "k5"},
  {"name": "Particle1", "components": [{"type": "ParticleSystem"}]},
  {"name": "king1", "components": [{"type": "Image", "enabled": false}]},
  {"name": "king2", "components": [{"type": "Image", "enabled": false}]},
  {"name": "king3", "components": [{"type": "Image", "enabled": false}]},
  {"name": "king4", "components": [{"type": "Image", "enabled": false}]},
  {"name": "king5", "components": [{"type": "Image", "enabled": false}]}
]})";

// Only the loading overlay is bound here; it starts inactive so that a level button can be seen to
// show it.
const char* levelSelection = R"({"objects": [
  {"name": "UI", "components": [{"type": "uiscript", "loading": "Loading"}]},
  {"name": "Loading", "active": false}
]})";

// Looked up anew at each call, so it gives the component of the scene loaded now. The scene must
// have an object "UI" with a uiscript, because the result is dereferenced without a check.
uiscript& ui(TestGame& game) { return *game.object("UI").getComponent<uiscript>(); }

// Counts add up over the life of the game, so a test that cares about one step compares the count
// before and after it.
int requests(TestGame& game, Request kind) { return game->advertising().requests(kind); }

// The wait must be counted from the first press: the second press may neither restart it nor lead
// to a load of its own.
TEST(UiScript, PlayWaitsTwoSecondsOnceEvenWhenPressedTwiceAndUnfreezesTimeFirst) {
    auto owner = menuGame({{1, mainMenu}});
    TestGame& game = *owner;
    game.load(1);
    game->setTimeScale(0);
    ui(game).play();
    // Checked before any frame is stepped, so the press itself has to unfreeze time.
    EXPECT_EQ(game->timeScale(), 1.0f);
    game->stepSeconds(1);
    ui(game).play();
    int loads = 0;
    std::string before = game->activeSceneName();
    // Three hundred frames are 5 s. A load of its own for the second press, made 1 s after the
    // first, would come 3 s after the first press and be counted here.
    for (int frame = 0; frame < 300; ++frame) {
        game->step();
        if (game->activeSceneName() != before) {
            ++loads;
            before = game->activeSceneName();
            // 2 s after the first press: 60 frames were stepped before, this is the 60th after.
            EXPECT_EQ(game->frameCount(), 120u);
        }
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(game->activeSceneName(), "Chapter Selection");
    // Play leaves the large banner alone, unlike the level buttons, which ask for it to be hidden.
    EXPECT_EQ(requests(game, Request::HideLargeBanner), 0);
}

TEST(UiScript, EveryLevelButtonWritesItsChapterOneHotAndLeavesTheOtherChapterAlone) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("stage" + std::to_string(level));
        auto owner = menuGame({{3, levelSelection}});
    TestGame& game = *owner;
        game.load(3);
        // Every other flag starts at a value no writer would leave, so each write shows.
        for (int n = 1; n <= 10; ++n) game->prefs().setInt(keys::level(n), 7);
        EXPECT_TRUE(game.object("UI").sendMessage("stage" + std::to_string(level)));
        // Levels 1 to 5 form the first chapter and 6 to 10 the second, so the first level of a
        // chapter is 1 or 6.
        const int first = level <= 5 ? 1 : 6;
        for (int n = 1; n <= 10; ++n) {
            const bool sameChapter = n >= first && n < first + 5;
            // For "stage7" the chapter starts at 6: level 7 becomes 1, levels 6, 8, 9 and 10
            // become 0, and levels 1 to 5 keep their 7.
            const int expected = !sameChapter ? 7 : (n == level ? 1 : 0);
            EXPECT_EQ(game->prefs().getInt(keys::level(n)), expected) << keys::level(n);
        }
        EXPECT_TRUE(game.object("Loading").activeSelf());
        // The chapter preference is not the level button's to write; unset, it reads as empty
        // text.
        EXPECT_EQ(game->prefs().getString(keys::Chapter), "");
        // At 60 frames a second the 2 s wait ends with frame 120, so after 119 the old scene must
        // still be there.
        game->stepFrames(119);
        EXPECT_EQ(game->activeSceneName(), "levelselection");
        // The banner request belongs to the end of the wait: none has been made one frame before
        // the load, and exactly one after it.
        EXPECT_EQ(requests(game, Request::HideLargeBanner), 0);
        game->step();
        EXPECT_EQ(game->activeSceneName(), level <= 5 ? "stage" : "Chapter2 Scene");
        EXPECT_EQ(requests(game, Request::HideLargeBanner), 1);
    }
}

// The two presses share one wait but not one result: the flags are written at each press, so the
// later one decides the level, while the load keeps the time of the earlier one.
TEST(UiScript, TwoLevelButtonsWithinTwoSecondsLoadOnceOnTheFirstWaitWithTheSecondPressesFlags) {
    auto owner = menuGame({{3, levelSelection}});
    TestGame& game = *owner;
    game.load(3);
    ui(game).stage2();
    game->stepSeconds(1.5);
    ui(game).stage4();
    EXPECT_EQ(game->prefs().getInt("level2"), 0);
    EXPECT_EQ(game->prefs().getInt("level4"), 1);
    // Two seconds have now passed since the first press. Had the second press restarted the wait,
    // the load would come only at 3.5 s.
    game->stepSeconds(0.5);
    EXPECT_EQ(game->activeSceneName(), "stage");
    EXPECT_EQ(game->sequences().running(), 0u);
    // Runs on to 5 s, past the 3.5 s at which a wait of the second press would end, so a second
    // load or banner request would show.
    game->stepSeconds(3);
    EXPECT_EQ(game->activeSceneName(), "stage");
    EXPECT_EQ(requests(game, Request::HideLargeBanner), 1);
}

TEST(UiScript, EveryWayOutOfAFrozenLevelUnfreezesTimeBeforeItLoads) {
    // One row is one press: the handler's name, the chapter stored beforehand, the scene expected
    // after the next frame and the number of banner requests the press adds.
    struct Case {
        const char* handler;
        const char* chapter;
        const char* loads;  // null: nothing is loaded
        int bannersHidden;
    };
    // Chapter names are compared exactly, so "one" loads nothing although "One" does. Restart asks
    // for the banner to be hidden even when it has no chapter to load, while next never asks in
    // these rows.
    const Case cases[] = {
        {"next", "One", "stage", 0},
        {"next", "Two", "Chapter2 Scene", 0},
        {"next", "", nullptr, 0},
        {"next", "one", nullptr, 0},
        {"restart", "One", "stage", 1},
        {"restart", "Two", "Chapter2 Scene", 1},
        {"restart", "", nullptr, 1},
        {"home", "Two", "main", 1},
        {"backtomain", "One", "Chapter Selection", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " with Chapter \"" + c.chapter + "\"");
        auto owner = menuGame({{5, levelHud}, {6, levelHud}});
    TestGame& game = *owner;
        // The start is in "Chapter2 Scene", so a load of "stage" or of a menu shows as a change of
        // name.
        game.load(6);
        // For the rows without a chapter the key is left unset and not stored as empty text.
        if (*c.chapter) game->prefs().setString(keys::Chapter, c.chapter);
        ui(game).Pause();
        // Taken after Pause, so the difference below holds only what the handler itself asks for.
        const int hiddenBefore = requests(game, Request::HideLargeBanner);
        // Frames go on being stepped while time is frozen, and the assertion after it makes sure
        // the level is still frozen when the way out is pressed.
        game->stepSeconds(1);
        ASSERT_EQ(game->timeScale(), 0.0f);
        EXPECT_TRUE(game.object("UI").sendMessage(c.handler));
        EXPECT_EQ(game->timeScale(), 1.0f);
        EXPECT_EQ(requests(game, Request::HideLargeBanner) - hiddenBefore, c.bannersHidden);
        // A load happens after the frame, never at the press.
        EXPECT_EQ(game->activeSceneName(), "Chapter2 Scene");
        // A single frame is enough to carry out the pending load. Time must still run at 1 in the
        // scene that follows.
        game->step();
        EXPECT_EQ(game->activeSceneName(), c.loads ? c.loads : "Chapter2 Scene");
        EXPECT_EQ(game->timeScale(), 1.0f);
        EXPECT_EQ(game->errorCount(), 0) << game->log().last();
        // The level flags are the level scene's business, not the buttons'.
        for (int n = 1; n <= 10; ++n) EXPECT_EQ(game->prefs().getInt(keys::level(n)), 0);
    }
}

TEST(UiScript, NextAfterChapterOneIsChosenRequestsOnlyTheChapterOneLevel) {
    auto owner = menuGame({{5, levelHud}});
    TestGame& game = *owner;
    game.load(5);
    game->prefs().setString(keys::Chapter, "One");
    ui(game).next();
    // The level reloads itself here, so its name is the same before and after. The pending flag,
    // set by the press and cleared by the step, is what shows that a load took place.
    EXPECT_TRUE(game->loadPending());
    game->step();
    EXPECT_EQ(game->activeSceneName(), "stage");
    EXPECT_EQ(game->activeBuildIndex(), 5);
    EXPECT_FALSE(game->loadPending());
}

TEST(UiScript, PauseFreezesHidesTheControlsAndAsksForAdvertisingEveryTime) {
    auto owner = menuGame({{5, levelHud}});
    TestGame& game = *owner;
    game.load(5);
    // The component is kept by reference because no scene is loaded in this test; a load would
    // replace the object behind it.
    Canvas& controls = *game.object("KX4-Canvas").getComponent<Canvas>();
    // The second press comes while the game is already paused. Panel, controls and time stay as
    // they are, yet both advertising counts rise with it, so they equal the number of the press.
    for (int press = 1; press <= 2; ++press) {
        ui(game).Pause();
        EXPECT_TRUE(game.object("PausePanel").activeSelf());
        EXPECT_FALSE(controls.enabled);
        EXPECT_EQ(game->timeScale(), 0.0f);
        EXPECT_EQ(requests(game, Request::ShowLargeBanner), press);
        EXPECT_EQ(requests(game, Request::ShowFullScreen), press);
    }
    EXPECT_TRUE(game->advertising().largeBannerRequested());
    // The full-screen request is the last thing a press logs, after the one for the large banner.
    EXPECT_EQ(game->log().last(), "advertising: show full-screen advertisement");
    ui(game).Resume();
    EXPECT_EQ(game->timeScale(), 1.0f);
    EXPECT_TRUE(controls.enabled);
    // The panel is now inactive, and find passes over inactive objects.
    EXPECT_FALSE(game->find("PausePanel"));
    EXPECT_EQ(requests(game, Request::HideLargeBanner), 1);
    EXPECT_FALSE(game->advertising().largeBannerRequested());
}

TEST(UiScript, ResumeWithoutPauseStillSetsEverythingToPlay) {
    auto owner = menuGame({{5, levelHud}});
    TestGame& game = *owner;
    game.load(5);
    // The paused look is put together by hand, with time at half speed instead of frozen. Resume
    // must therefore set fixed values and cannot rely on anything Pause remembered: time goes to
    // 1, not back to 0.5.
    game->scene().matchPath("PausePanel").front()->setActive(true);
    game.object("KX4-Canvas").getComponent<Canvas>()->enabled = false;
    game->setTimeScale(0.5f);
    ui(game).Resume();
    EXPECT_EQ(game->timeScale(), 1.0f);
    EXPECT_TRUE(game.object("KX4-Canvas").getComponent<Canvas>()->enabled);
    EXPECT_FALSE(game->find("PausePanel"));
    EXPECT_EQ(requests(game, Request::HideLargeBanner), 1);
    // Only Pause asks for the full-screen advertisement; Resume just has the banner hidden.
    EXPECT_EQ(requests(game, Request::ShowFullScreen), 0);
}

TEST(UiScript, PauseWithoutTouchControlsLogsOnceAndStillPauses) {
    // Neither the panel field nor the canvas exists in this scene, so both steps of Pause that
    // need them are skipped.
    auto owner = menuGame({{5, R"({"objects": [
      {"name": "UI", "components": [{"type": "uiscript"}]}]})"}});
    TestGame& game = *owner;
    game.load(5);
    ui(game).Pause();
    // The second press separates what happens each time from what is reported once: two
    // advertising requests, but one warning for each of the two missing objects.
    ui(game).Pause();
    EXPECT_EQ(game->timeScale(), 0.0f);
    EXPECT_EQ(requests(game, Request::ShowFullScreen), 2);
    EXPECT_EQ(game->log().count("warning: uiscript on \"UI\": PausePanel is not set; skipped"), 1u);
    EXPECT_EQ(game->log().count("warning: uiscript on \"UI\": live scene object \"KX4-Canvas\" is not set; skipped"), 1u);
}

TEST(UiScript, TheParticleLoopPlaysOnlyInTheMainMenusPlaceAndStandsStillWhileFrozen) {
    auto owner = menuGame({{1, mainMenu}, {5, levelHud}});
    TestGame& game = *owner;
    game.load(1);
    ParticleSystem& particles = *game.object("Particle1").getComponent<ParticleSystem>();
    // Steps up to an absolute moment on the unscaled clock and returns the plays so far. The
    // moments must be given in rising order, since the step is the difference from now.
    const auto at = [&](double seconds) {
        game->stepSeconds(seconds - game->unscaledTime());
        return particles.playCount();
    };
    // Each play is caught between two looks 0.1 s apart. The first falls near 2.1 s and the second
    // near 7.4 s, so the loop repeats about every 5.3 s.
    EXPECT_EQ(at(2.05), 0);
    EXPECT_EQ(at(2.15), 1);
    EXPECT_EQ(at(7.35), 1);
    EXPECT_EQ(at(7.45), 2);
    // Frozen for ten seconds: the loop keeps its place.
    game->setTimeScale(0);
    EXPECT_EQ(at(17.45), 2);
    game->setTimeScale(1);
    // The next play is due at 7.4 + 5.3 = 12.7 s of scaled time. With the 10 s of freezing that is
    // 22.7 s on the unscaled clock, and the one after it comes at 28.0 s.
    EXPECT_EQ(at(22.65), 2);  // 12.65 s of scaled time
    EXPECT_EQ(at(22.75), 3);
    EXPECT_EQ(at(27.95), 3);
    EXPECT_EQ(at(28.05), 4);
    // The loop may keep one sequence alive but must not pile up a new one with each round.
    EXPECT_LE(game->sequences().running(), 1u);

    // Elsewhere nothing plays, bound or not.
    game.load(5);
    // Fetched again because the load replaced the scene, and with it the object behind the earlier
    // reference.
    ParticleSystem& elsewhere = *game.object("Particle1").getComponent<ParticleSystem>();
    // In the main menu 20 s would be enough for four plays, at about 2.1, 7.4, 12.7 and 18.0 s, so
    // a count of 0 is no matter of timing.
    game->stepSeconds(20);
    EXPECT_EQ(elsewhere.playCount(), 0);
}

TEST(UiScript, TheEnergyToggleFollowsItsStateNotThePanel) {
    auto owner = menuGame({{1, mainMenu}});
    TestGame& game = *owner;
    game.load(1);
    // The panel is inactive for half of the test, so it is looked up with matchPath, which finds
    // it in either state.
    auto panel = [&] { return game->scene().matchPath("EnergyPanel").front(); };
    ui(game).Energy();
    EXPECT_TRUE(panel()->activeSelf());
    ui(game).Energy();
    EXPECT_FALSE(panel()->activeSelf());
    ui(game).Energy();
    EXPECT_TRUE(panel()->activeSelf());
    // Closed by something else while open: the next press "closes" it, the one after opens it.
    panel()->setActive(false);
    // The component still takes the panel for open, so this press only brings its own state back
    // in line and the panel stays closed.
    ui(game).Energy();
    EXPECT_FALSE(panel()->activeSelf());
    ui(game).Energy();
    EXPECT_TRUE(panel()->activeSelf());
}

TEST(UiScript, ExitAsksFirstAndOnlyYesQuits) {
    auto owner = menuGame({{1, mainMenu}});
    TestGame& game = *owner;
    game.load(1);
    auto dialog = [&] { return game->scene().matchPath("ExitPanel").front(); };
    // Answering No with no dialog open must do no harm, so it is tried before Exit is ever
    // pressed.
    ui(game).No();
    EXPECT_FALSE(dialog()->activeSelf());
    ui(game).Exit();
    EXPECT_TRUE(dialog()->activeSelf());
    ui(game).No();
    EXPECT_FALSE(dialog()->activeSelf());
    EXPECT_FALSE(game->quitRequested());
    // Setting and Languages are pressed on the way to show that other buttons do not stand between
    // the player and Yes.
    ui(game).Setting();
    ui(game).Languages();
    EXPECT_TRUE(game->find("LanguagePanel"));
    // Yes raises a request to quit; the test can still ask the game about it afterwards.
    ui(game).Yes();
    EXPECT_TRUE(game->quitRequested());
}

TEST(UiScript, TheStoreButtonsOpenTheSettingsAddressesAndNothingElse) {
    auto owner = menuGame({{1, mainMenu}});
    TestGame& game = *owner;
    std::vector<std::string> launched;
    // The launcher is replaced by one that writes the address down and reports success, so the
    // test opens no browser and sees exactly what would have been opened.
    game->addresses().setLauncher([&](const std::string& address) {
        launched.push_back(address);
        return true;
    });
    // One address is a web page and the other a local file. Both are proper texts in the settings,
    // so the second can only be turned down by the check of its scheme.
    std::ofstream(game.contentDir() / "settings.json")
        << R"({"gameStorePage": "https://store.example.com/apps/five-keys", "makerStorePage": "file:///etc/passwd"})";
    game.load(1);
    ui(game).Rate();
    ui(game).More();
    // Exactly one entry is allowed: the refused address must not reach the launcher at all.
    EXPECT_THAT(launched, ::testing::ElementsAre("https://store.example.com/apps/five-keys"));
    EXPECT_EQ(game->log().last(),
              "warning: address refused (only http and https addresses are opened): \"file:///etc/passwd\"");
}

TEST(UiScript, AStorePageMissingFromTheSettingsIsReportedOnceAndNothingOpens) {
    struct Case {
        const char* settings;  // null: no settings file
        const char* reported;
    };
    // The rows go through three stages of failure: no file, a file without the key the More button
    // needs, and the key with a number where a text is expected.
    const Case cases[] = {
        {nullptr, "settings.json: cannot be read; no settings"},
        {R"({"gameStorePage": "https://store.example.com/apps/five-keys"})",
         "settings.json: no setting \"makerStorePage\""},
        {R"({"makerStorePage": 7})", "settings.json: \"makerStorePage\": expected a text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        auto owner = menuGame({{1, mainMenu}});
        TestGame& game = *owner;
        int launched = 0;
        // Counts the launches and, since the count is then above zero, always reports success.
        game->addresses().setLauncher([&](const std::string&) { return ++launched > 0; });
        if (c.settings) std::ofstream(game.contentDir() / "settings.json") << c.settings;
        game.load(1);
        ui(game).More();
        EXPECT_EQ(launched, 0);
        EXPECT_EQ(game->errorCount(), 1);
        // Only the end of the message is compared, as the text before the file name is not part of
        // the case.
        EXPECT_THAT(game->log().last(), ::testing::EndsWith(c.reported));
    }
}

TEST(UiScript, TheNoteTurnsAndClosesAndTheLastKeyGrowsTurnsRisesAndVanishes) {
    auto owner = menuGame({{5, levelHud}});
    TestGame& game = *owner;
    game.load(5);
    ui(game).page1();
    // Pressed twice on purpose: turning to the second page is not a toggle, so the first page must
    // stay hidden.
    ui(game).page1();
    EXPECT_FALSE(game->find("Page01"));
    EXPECT_TRUE(game->find("Page02"));

    GameObject& key = game.object("k5");
    // Closing the note also sets the last key moving. The times below count from this press, and
    // the checks follow its stages in order.
    ui(game).page2();
    EXPECT_FALSE(game->find("Notes"));
    game->stepSeconds(1);
    EXPECT_NEAR(key.localScale().x, 2, 1e-4);
    game->stepSeconds(1);
    // Turned half round about the vertical axis.
    EXPECT_NEAR(key.forward().z, -1, 1e-3);
    EXPECT_NEAR(key.localPosition().y, 0, 1e-4);
    // At 4.5 s the key is past half of its 10 units of height and already smaller than its normal
    // size, so rising and shrinking overlap.
    game->stepSeconds(2.5);
    EXPECT_GT(key.localPosition().y, 5);
    EXPECT_LT(key.localScale().x, 1);
    // At 7.1 s everything has ended: full height, size 0 and no tween left running.
    game->stepSeconds(2.6);
    EXPECT_NEAR(key.localPosition().y, 10, 1e-4);
    EXPECT_NEAR(key.localScale().x, 0, 1e-4);
    EXPECT_EQ(game->tweens().running(), 0u);
}

TEST(UiScript, EachItemButtonShowsItsOwnPicture) {
    for (int item = 1; item <= 5; ++item) {
        // A fresh game for each item, so a picture shown by an earlier button cannot still be
        // enabled.
        auto owner = menuGame({{5, levelHud}});
    TestGame& game = *owner;
        game.load(5);
        EXPECT_TRUE(game.object("UI").sendMessage("item" + std::to_string(item)));
        // All five pictures are looked at for each button; for "item3" only "king3" may be
        // enabled.
        for (int picture = 1; picture <= 5; ++picture)
            EXPECT_EQ(game.object("king" + std::to_string(picture)).getComponent<Image>()->enabled, picture == item)
                << "item" << item << " king" << picture;
    }
}

TEST(UiScript, TheFirstLiveInstanceStaysRegisteredUntilItsSceneGoes) {
    // Two components compete for the one shared Instance, and the one on "UI", listed first, must
    // hold it against "UI2".
    auto owner = menuGame({{1, R"({"objects": [
      {"name": "UI", "components": [{"type": "uiscript"}]},
      {"name": "UI2", "components": [{"type": "uiscript"}]}]})"},
                          {5, levelHud}});
    TestGame& game = *owner;
    game.load(1);
    EXPECT_EQ(uiscript::Instance.get(), game.object("UI").getComponent<uiscript>());
    game.load(5);
    // The name "UI" now means the level scene's object, so the registration must have passed from
    // the old scene's component to the new one.
    EXPECT_EQ(uiscript::Instance.get(), game.object("UI").getComponent<uiscript>());
}

}  // namespace
}  // namespace fk::test
