// The menus' and cutscenes' own scenes as the game ships them: what each
// button is wired to, the main menu's lightning, the language buttons, the
// lock display and loading overlay of both level selections, and both
// cutscenes run to their end without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menus/SetLanguage.hpp"
#include "menus/uiscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"

namespace fk {
namespace {

// Runs the shipped scenes in a real engine and checks them through what the player can click, read
// and see. The fixture gives each test its own engine on the default content directory; a test
// loads a scene by build index, reaches its objects by name, clicks buttons or steps time, then
// reads back components, stored preferences and the active scene. Objects are looked up whether
// live or not, so closed panels can be inspected, while live() tells if one is showing.
// Preferences that a scene should start with have to be set before load(). Many tests end by
// scanning the engine's log for warnings and errors.
struct ShippedGame : ::testing::Test {
    Engine engine{[] {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return options;
    }()};

    // A failed ASSERT returns from this helper only, not from the test that called it; several
    // tests therefore assert the active scene's name next.
    void load(int index) { ASSERT_TRUE(engine.loadNow(index)) << engine.log().last(); }

    // The object of that name, live or not.
    GameObject& object(const std::string& name) {
        // Takes the first match when several objects share the name. A missing one throws, which
        // gtest reports as a failure of the running test, so callers can use the reference without
        // a null check.
        auto all = engine.scene().matchPath(name);
        if (all.empty()) throw std::runtime_error("no object \"" + name + "\" in \"" + engine.activeSceneName() + "\"");
        return *all.front();
    }
    Button& button(const std::string& name) {
        Button* b = object(name).getComponent<Button>();
        if (!b) throw std::runtime_error("\"" + name + "\" is not a button");
        return *b;
    }
    bool live(const std::string& name) { return engine.find(name) != nullptr; }

    void expectNoFault() {
        for (const auto& line : engine.log().lines())
            EXPECT_FALSE(line.starts_with("warning: ") || line.starts_with("error: ")) << line;
    }
};

// ---- the main menu ---------------------------------------------------------------

TEST_F(ShippedGame, EachMainMenuButtonCallsItsMenuHandler) {
    load(1);
    ASSERT_EQ(engine.activeSceneName(), "main");
    const std::pair<const char*, const char*> wiring[] = {
        {"Play", "play"},     {"Settings", "Setting"}, {"Language", "Languages"}, {"Energy", "Energy"},
        {"EnergyClose", "Energy"}, {"Rate", "Rate"},   {"More", "More"},          {"Exit", "Exit"},
        {"Yes", "Yes"},       {"No", "No"}};
    for (const auto& [name, handler] : wiring) {
        SCOPED_TRACE(name);
        const auto& onClick = button(name).onClick;
        // Settings alone carries a second call, checked after the loop; the size has to be
        // asserted before onClick is indexed.
        ASSERT_EQ(onClick.size(), std::string_view(name) == "Settings" ? 2u : 1u);
        ASSERT_TRUE(onClick[0].target.get());
        EXPECT_EQ(onClick[0].target.get()->type().name, "uiscript");
        EXPECT_EQ(onClick[0].handler->name, handler);
    }
    // Settings opens the sound settings' panel as well.
    const auto& settings = button("Settings").onClick;
    EXPECT_EQ(settings[1].target.get()->type().name, "SoundSettings");
    EXPECT_EQ(settings[1].handler->name, "Open");
    // The panels start closed.
    for (const char* panel : {"ExitPanel", "EnergyPanel", "LanguagePanel", "SettingsPanel"}) EXPECT_FALSE(live(panel)) << panel;
}

TEST_F(ShippedGame, TheSettingsPanelSpeaksThePlayersLanguage) {
    // Stored before the load, so that the scene comes up in German.
    engine.prefs().setString("Localization.CurrentLanguage", "German");
    load(1);
    ASSERT_TRUE(button("Settings").click());
    // One click turns captions from on to off, which makes the panel write a new label; volume and
    // sound are left at their defaults.
    ASSERT_TRUE(button("SettingsCaptions").click());
    EXPECT_EQ(object("SettingsCaptionsLabel").getComponent<Text>()->text, "Untertitel: aus");
    EXPECT_EQ(object("SettingsVolumeLabel").getComponent<Text>()->text, "Lautstärke: 100%");
    EXPECT_EQ(object("SettingsSoundLabel").getComponent<Text>()->text, "Ton: an");
}

TEST_F(ShippedGame, TheSettingsPanelSwitchesCaptionsAndSoundAndSetsTheVolume) {
    load(1);
    // Looks the label up again and returns a copy of its text on each call, so every check sees
    // what the last click wrote.
    auto text = [&](const char* name) { return object(name).getComponent<Text>()->text; };
    ASSERT_TRUE(button("Settings").click());
    ASSERT_TRUE(live("SettingsPanel"));
    EXPECT_EQ(text("SettingsCaptionsLabel"), "Captions: on");
    EXPECT_EQ(text("SettingsVolumeLabel"), "Volume: 100%");
    ASSERT_TRUE(button("SettingsCaptions").click());
    ASSERT_TRUE(button("SettingsSound").click());
    // Each click takes off ten points: 100, 90, 80.
    ASSERT_TRUE(button("SettingsVolumeDown").click());
    ASSERT_TRUE(button("SettingsVolumeDown").click());
    EXPECT_EQ(text("SettingsCaptionsLabel"), "Captions: off");
    EXPECT_EQ(text("SettingsSoundLabel"), "Sound: off");
    EXPECT_EQ(text("SettingsVolumeLabel"), "Volume: 80%");
    EXPECT_EQ(engine.prefs().getInt(keys::captions), 0);
    // The two switches are stored with opposite senses: captions off is 0, but sound off is 1,
    // because the key holds the muting.
    EXPECT_EQ(engine.prefs().getInt(keys::soundMuted), 1);
    EXPECT_EQ(engine.prefs().getInt(keys::soundVolume), 80);
    // Two clicks already bring 80 back to 100; the other ten check that the volume stops there.
    for (int i = 0; i < 12; ++i) button("SettingsVolumeUp").click();
    EXPECT_EQ(text("SettingsVolumeLabel"), "Volume: 100%");
    ASSERT_TRUE(button("SettingsClose").click());
    EXPECT_FALSE(live("SettingsPanel"));
    // A frame is run before the scene's name is checked, so that a scene change taking effect on
    // the next frame would show.
    engine.step();
    EXPECT_EQ(engine.activeSceneName(), "main");
    expectNoFault();
}

TEST_F(ShippedGame, TheMainMenuLightningStrikesAfter2Point1SecondsAndThenEvery5Point3) {
    load(1);
    const ParticleSystem* lightning = object("Particle1").getComponent<ParticleSystem>();
    ASSERT_NE(lightning, nullptr);
    // Strikes are due at 2.1, 7.4, 12.7 and 18.0 seconds. The first three are probed 0.1 s before
    // and after, the fourth only after, so a drift of more than 0.1 s in either direction changes
    // a count.
    const std::pair<double, int> plays[] = {{2.0, 0}, {2.2, 1}, {7.3, 1}, {7.5, 2}, {12.6, 2}, {12.8, 3}, {18.1, 4}};
    for (const auto& [second, count] : plays) {
        // The table holds absolute times while stepSeconds takes a duration, hence the difference;
        // the entries must stay in ascending order.
        engine.stepSeconds(second - engine.unscaledTime());
        EXPECT_EQ(lightning->playCount(), count) << "at " << second << " s";
    }
    EXPECT_EQ(engine.activeSceneName(), "main");
    expectNoFault();
}

TEST_F(ShippedGame, TheLanguagePanelOffersEveryEnabledLanguageAndEachButtonChoosesItsOwn) {
    load(1);
    std::vector<std::string> offered;
    for (const auto& language : engine.localization().languages()) {
        if (!language.enabled) continue;
        offered.push_back(language.name);
        SCOPED_TRACE(language.name);
        // The panel has to be opened anew for each language, since the choice before it closed it.
        button("Language").click();
        ASSERT_TRUE(live("LanguagePanel"));
        GameObject& choice = object("LanguagePanel/" + language.name);
        ASSERT_NE(choice.getComponent<SetLanguage>(), nullptr);
        EXPECT_EQ(choice.getComponent<SetLanguage>()->_Language, language.name);
        EXPECT_TRUE(choice.getComponent<Button>()->click());
        EXPECT_EQ(engine.localization().currentLanguage(), language.name);
        EXPECT_FALSE(live("LanguagePanel")) << "choosing a language closes the panel";
    }
    // No button for a language that is switched off.
    int buttons = 0;
    // Counts the direct children that carry a SetLanguage. Each enabled language was found above,
    // so an equal count leaves no room for a button of any other.
    for (const GameObject* child : object("LanguagePanel").children()) buttons += child->getComponent<SetLanguage>() != nullptr;
    EXPECT_EQ(buttons, static_cast<int>(offered.size()));
    expectNoFault();
}

// ---- the level selections ------------------------------------------------------------

struct LevelScreen {
    // The index given to load(), whereas chapterText is the value stored under keys::Chapter.
    int buildIndex;
    const char* chapterText;
    Chapter chapter;
    // Buttons and locks are numbered through both chapters, but the stored level counts from 1
    // within its chapter: Level8 is level 3 of chapter two.
    int firstLevel;  // of the ten
};
const LevelScreen levelScreens[] = {{3, "One", Chapter::One, 1}, {4, "Two", Chapter::Two, 6}};

TEST_F(ShippedGame, EachLevelButtonCallsItsOwnStageHandler) {
    for (const LevelScreen& screen : levelScreens) {
        load(screen.buildIndex);
        for (int n = screen.firstLevel; n < screen.firstLevel + 5; ++n) {
            SCOPED_TRACE("Level" + std::to_string(n));
            const auto& onClick = button("Level" + std::to_string(n)).onClick;
            ASSERT_EQ(onClick.size(), 1u);
            EXPECT_EQ(onClick[0].target.get()->type().name, "uiscript");
            EXPECT_EQ(onClick[0].handler->name, "stage" + std::to_string(n));
        }
        const auto& back = button("Back").onClick;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].handler->name, "backtomain");
    }
}

// Only the current level's button is free; on a fresh game that is the first.
TEST_F(ShippedGame, TheLocksFollowTheStoredLevelOfEachChapter) {
    for (const LevelScreen& screen : levelScreens) {
        // Zero stands for a game with no level stored.
        for (int current = 0; current <= 5; ++current) {
            SCOPED_TRACE(std::string(screen.chapterText) + " level " + std::to_string(current));
            // The engine is shared by all rounds, so the level stored by the round before must go
            // first, or the zero case would not be a fresh game.
            engine.prefs().deleteAll();
            engine.prefs().setString(keys::Chapter, screen.chapterText);
            if (current > 0) levelflags::select(engine.prefs(), screen.chapter, current);
            load(screen.buildIndex);
            engine.step();
            const int free = current == 0 ? 1 : current;
            // k counts within the chapter. With level 3 of chapter two current, k = 3 gives 6 + 3
            // - 1, so Lock8 is gone while Lock6, Lock7, Lock9 and Lock10 show.
            for (int k = 1; k <= 5; ++k)
                EXPECT_EQ(live("Lock" + std::to_string(screen.firstLevel + k - 1)), k != free) << "lock " << k;
        }
    }
    expectNoFault();
}

TEST_F(ShippedGame, ALevelButtonRaisesTheLoadingOverlayWhoseSpinnerTurns) {
    for (const LevelScreen& screen : levelScreens) {
        SCOPED_TRACE(screen.chapterText);
        engine.prefs().setString(keys::Chapter, screen.chapterText);
        load(screen.buildIndex);
        EXPECT_FALSE(live("loading"));
        // The chapter's third button, Level3 or Level8; both must store 3 as the current level.
        ASSERT_TRUE(button("Level" + std::to_string(screen.firstLevel + 2)).click());
        EXPECT_TRUE(live("loading"));
        EXPECT_EQ(levelflags::current(engine.prefs(), screen.chapter), 3);
        const GameObject& spinner = object("Spinner");
        const float before = spinner.localEulerAngles().z;
        engine.stepFrames(30);  // half a second at 200 degrees a second
        // Adding 360 before the remainder keeps the turn positive when the angle wraps: from 300
        // to 40 gives 40 - 300 + 360 = 100.
        const float turned = std::fmod(spinner.localEulerAngles().z - before + 360.0f, 360.0f);
        EXPECT_NEAR(turned, 100.0f, 0.01f);
    }
    expectNoFault();
}

// ---- the cutscenes -----------------------------------------------------------------

TEST_F(ShippedGame, TheOpeningFlightShowsEachCameraInTurnAndOpensTheMenuAt28Seconds) {
    load(0);
    ASSERT_EQ(engine.activeSceneName(), "opening");
    // Every camera of the flight can be the main camera; the live one is.
    const std::pair<double, const char*> cameras[] = {{1, "Camera"},   {4, "Camera1"},  {7, "Camera"},
                                                      {9, "Camera2"},  {12, "Camera3"}, {15, "Camera4"},
                                                      {18, "Camera5"}, {21, "Camera6"}, {24, "Camera7"}};
    for (const auto& [second, name] : cameras) {
        // Steps on to the absolute second in the table, each falling within one camera's turn, so
        // the entries have to ascend.
        engine.stepSeconds(second - engine.unscaledTime());
        ASSERT_NE(engine.mainCamera(), nullptr) << "at " << second << " s";
        EXPECT_EQ(engine.mainCamera()->gameObject().name(), name) << "at " << second << " s";
    }
    while (engine.activeSceneName() == "opening" && engine.frameCount() < 2000) engine.step();
    // The loop's limit of 2000 frames makes a flight that never ends fail here instead of hanging
    // the test.
    EXPECT_EQ(engine.activeSceneName(), "main");
    // Exactly 1680 frames at 60 a second; a change in the flight's length by even one frame fails.
    EXPECT_EQ(engine.frameCount(), 28u * 60u);
    expectNoFault();
}

TEST_F(ShippedGame, TheMonsterCutscenePlaysToItsEndWithoutAFault) {
    load(11);
    ASSERT_EQ(engine.activeSceneName(), "monster");
    // The pointer belongs to this scene's object, so it is read only before the loop that runs on
    // into the menu.
    const Animator* monster = object("vEnemyAI_Mobile (5)").getComponent<Animator>();
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->currentState(), "Idle");
    engine.stepSeconds(45);
    EXPECT_EQ(monster->currentState(), "Walk");
    while (engine.activeSceneName() == "monster" && engine.frameCount() < 6000) engine.step();
    EXPECT_EQ(engine.activeSceneName(), "main");
    // 80.7 s is 4842 frames, and the tolerance of one and a half frames accepts 4841 to 4843. The
    // loop's limit of 6000 frames, 100 s, leaves ample room beyond that.
    EXPECT_NEAR(static_cast<double>(engine.frameCount()) / 60.0, 80.7, 1.5 / 60.0);
    expectNoFault();
}

}  // namespace
}  // namespace fk
