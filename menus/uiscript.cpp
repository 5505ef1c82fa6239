/*
 * Answers the buttons of the menus and of the in-level panels, and plays the main menu's particles
 * on a timer. Most handlers show or hide a bound panel, or change scene; a level button first
 * stores its choice in the preferences, then raises the loading overlay and lets a timed sequence
 * load the scene. Pausing sets the time scale to 0, and since the sequences wait in scaled time,
 * whatever leaves the pause must set it back to 1. A missing panel or scene object is reported and
 * the rest of the handler still runs.
 */
#include "menus/uiscript.hpp"

#include "menus/scene_lookup.hpp"
#include "platform/services/address_opener.hpp"
#include "platform/services/advertising.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/engine/settings.hpp"
#include "state/keys.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {
// The store pages, from the game's settings.
constexpr std::string_view gameStorePage = "gameStorePage";
constexpr std::string_view makerStorePage = "makerStorePage";
// The touch-controls layer's canvas.
constexpr std::string_view touchControls = "KX4-Canvas";
}  // namespace

Ref<uiscript> uiscript::Instance;

// Scenes bind to these quoted names, so a member can be renamed freely in the code while its
// string must stay as the scenes have it.
void uiscript::describe(TypeBuilder<uiscript>& t) {
    t.field("complete", &uiscript::complete);
    t.field("fail", &uiscript::fail);
    t.field("notes", &uiscript::notes);
    t.field("page01", &uiscript::page01);
    t.field("page02", &uiscript::page02);
    t.field("loading", &uiscript::loading);
    t.field("ExitPanel", &uiscript::ExitPanel);
    t.field("PausePanel", &uiscript::PausePanel);
    t.field("EnergyPanel", &uiscript::EnergyPanel);
    t.field("LanguagePanel", &uiscript::LanguagePanel);
    t.field("Particle1", &uiscript::Particle1);
    t.field("Particle2", &uiscript::Particle2);
    t.field("Particle3", &uiscript::Particle3);
    t.field("Particle4", &uiscript::Particle4);
    t.field("Particle5", &uiscript::Particle5);
    t.field("Particle6", &uiscript::Particle6);

    t.handler("play", &uiscript::play);
    t.handler("More", &uiscript::More);
    t.handler("Rate", &uiscript::Rate);
    t.handler("Languages", &uiscript::Languages);
    t.handler("Setting", &uiscript::Setting);
    t.handler("Energy", &uiscript::Energy);
    t.handler("Exit", &uiscript::Exit);
    t.handler("Yes", &uiscript::Yes);
    t.handler("No", &uiscript::No);
    t.handler("stage1", &uiscript::stage1);
    t.handler("stage2", &uiscript::stage2);
    t.handler("stage3", &uiscript::stage3);
    t.handler("stage4", &uiscript::stage4);
    t.handler("stage5", &uiscript::stage5);
    t.handler("stage6", &uiscript::stage6);
    t.handler("stage7", &uiscript::stage7);
    t.handler("stage8", &uiscript::stage8);
    t.handler("stage9", &uiscript::stage9);
    t.handler("stage10", &uiscript::stage10);
    t.handler("Pause", &uiscript::Pause);
    t.handler("Resume", &uiscript::Resume);
    t.handler("next", &uiscript::next);
    t.handler("restart", &uiscript::restart);
    t.handler("home", &uiscript::home);
    t.handler("backtomain", &uiscript::backtomain);
    t.handler("page1", &uiscript::page1);
    t.handler("page2", &uiscript::page2);
    t.handler("item1", &uiscript::item1);
    t.handler("item2", &uiscript::item2);
    t.handler("item3", &uiscript::item3);
    t.handler("item4", &uiscript::item4);
    t.handler("item5", &uiscript::item5);
}

// ---- wake and start ----------------------------------------------------------

void uiscript::awake() {
    // The first component to wake registers itself; a later one leaves Instance alone while it
    // still refers to something.
    if (!Instance) Instance = ref<uiscript>();
}

void uiscript::start() {
    Name = engine().activeBuildIndex();
    // The component sits on other screens too, so the particle loop is started by build index, on
    // the menu alone.
    if (Name == scenes::menuIndex) startSequence(delay1());
}

// ---- main menu -----------------------------------------------------------------

void uiscript::play() {
    // The chapters come after a wait: the button shows the press counted.
    if (Button* pressed = Button::clicking()) pressed->staysPressed = true;
    // delay3() waits in scaled time: with the scale left at 0 its two seconds would never pass.
    engine().setTimeScale(1);
    startSequence(delay3());
}

void uiscript::More() { openStorePage(makerStorePage); }

void uiscript::Rate() { openStorePage(gameStorePage); }

void uiscript::Languages() { setActive(LanguagePanel, "LanguagePanel", true); }

void uiscript::Setting() {}

void uiscript::Energy() {
    // i holds the outcome of the last press: 0 before the first, 1 shown, 2 hidden. Presses take
    // it 0, 1, 2, 1 and so on, so 0 and 2 both open the panel.
    switch (i) {
        case 0:
        case 2:
            setActive(EnergyPanel, "EnergyPanel", true);
            i = 1;
            break;
        case 1:
            setActive(EnergyPanel, "EnergyPanel", false);
            i = 2;
            break;
        default:
            break;
    }
}

// This asks first: Yes() quits the game and No() puts the panel away.
void uiscript::Exit() { setActive(ExitPanel, "ExitPanel", true); }

void uiscript::Yes() { engine().quit(); }

void uiscript::No() { setActive(ExitPanel, "ExitPanel", false); }

// ---- level buttons -------------------------------------------------------------

void uiscript::stage1() { chooseLevel(Chapter::One, 1); }
void uiscript::stage2() { chooseLevel(Chapter::One, 2); }
void uiscript::stage3() { chooseLevel(Chapter::One, 3); }
void uiscript::stage4() { chooseLevel(Chapter::One, 4); }
void uiscript::stage5() { chooseLevel(Chapter::One, 5); }
// Chapter two counts its levels from 1 again, so stage6 is its level 1 and stage10 its level 5.
void uiscript::stage6() { chooseLevel(Chapter::Two, 1); }
void uiscript::stage7() { chooseLevel(Chapter::Two, 2); }
void uiscript::stage8() { chooseLevel(Chapter::Two, 3); }
void uiscript::stage9() { chooseLevel(Chapter::Two, 4); }
void uiscript::stage10() { chooseLevel(Chapter::Two, 5); }

// ---- pause menu and the ways out of a level --------------------------------------

void uiscript::Pause() {
    // Resume() takes back the panel, the touch controls, the time scale and the large banner; the
    // full-screen advertisement has no counterpart there.
    setActive(PausePanel, "PausePanel", true);
    setTouchControls(false);
    engine().setTimeScale(0);
    engine().advertising().showLargeBanner();
    engine().advertising().showFullScreen();
}

void uiscript::Resume() {
    engine().setTimeScale(1);
    setTouchControls(true);
    setActive(PausePanel, "PausePanel", false);
    engine().advertising().hideLargeBanner();
}

// Waits run in scaled time, so every way out of a frozen level unfreezes it first.
void uiscript::next() {
    engine().setTimeScale(1);
    loadChapterScene();
}

// Loads by the stored chapter just as next() does, and also takes down the large banner that
// Pause() put up.
void uiscript::restart() {
    engine().setTimeScale(1);
    loadChapterScene();
    engine().advertising().hideLargeBanner();
}

void uiscript::home() {
    engine().setTimeScale(1);
    engine().loadScene(scenes::mainMenu);
    engine().advertising().hideLargeBanner();
}

void uiscript::backtomain() {
    engine().setTimeScale(1);
    engine().loadScene(scenes::chapterSelection);
    engine().advertising().hideLargeBanner();
}

// ---- note pages and item pictures -------------------------------------------------

void uiscript::page1() {
    // Turns from the first page to the second; the second page's button, page2(), closes the notes
    // as a whole.
    setActive(page01, "page01", false);
    setActive(page02, "page02", true);
}

void uiscript::page2() {
    setActive(notes, "notes", false);
    // The last key grows, turns round, then rises while it shrinks away.
    Tweens& tweens = engine().tweens();
    // The key is looked up again for each tween, so a missing k5 skips them one by one and is
    // logged once.
    if (GameObject* k5 = menus::findLive(*this, "k5")) tweens.scale(*k5, {2, 2, 2}, 1);
    if (GameObject* k5 = menus::findLive(*this, "k5")) tweens.rotateLocal(*k5, {0, 180, 0}, 1, 0.5f);
    if (GameObject* k5 = menus::findLive(*this, "k5")) tweens.rotateLocal(*k5, {0, 180, 0}, 1, 1);
    // The rise and the shrink below share their last two arguments, 5 and 2, which keeps them in
    // step; change them together.
    if (GameObject* k5 = menus::findLive(*this, "k5")) tweens.moveLocalY(*k5, 10, 5, 2);
    if (GameObject* k5 = menus::findLive(*this, "k5")) tweens.scale(*k5, {0, 0, 0}, 5, 2);
}

void uiscript::item1() { showItem("king1"); }
void uiscript::item2() { showItem("king2"); }
void uiscript::item3() { showItem("king3"); }
void uiscript::item4() { showItem("king4"); }
void uiscript::item5() { showItem("king5"); }

// ---- timed sequences ------------------------------------------------------------------

Sequence uiscript::delay() {
    // The loading overlay raised by chooseLevel() stays up during this wait.
    co_await wait(2);
    engine().loadScene(scenes::stage);
    engine().advertising().hideLargeBanner();
}

Sequence uiscript::delay1() {
    // With the 5.3 s rounds of delay2() the plays fall at about 2.1, 7.4 and 12.7 s after the
    // start, in scaled time.
    co_await wait(2.1f);
    playParticle();
    startSequence(delay2());
}

// Each round waits 5.3 s and plays, then the next round begins, for as long as the scene lives.
Sequence uiscript::delay2() {
    for (;;) {
        co_await wait(5.3f);
        playParticle();
    }
}

Sequence uiscript::delay3() {
    co_await wait(2);
    engine().loadScene(scenes::chapterSelection);
}

Sequence uiscript::delay4() {
    co_await wait(2);
    engine().loadScene(scenes::chapterTwoStage);
    engine().advertising().hideLargeBanner();
}

// ---- helpers -------------------------------------------------------------------------

void uiscript::chooseLevel(Chapter chapter, int level) {
    // Stored before the sequence starts, because the level scene's own components read the flags
    // when they start: the key marker picks its key from them.
    levelflags::select(engine().prefs(), chapter, level);
    setActive(loading, "loading", true);
    // The chapter picks the scene, not the level: all five levels of a chapter load the same one
    // and differ by the stored flags.
    startSequence(chapter == Chapter::One ? delay() : delay4());
}

// Two tests of the stored chapter, each on its own; any other text loads nothing.
void uiscript::loadChapterScene() {
    if (engine().prefs().getString(keys::Chapter) == values::One) engine().loadScene(scenes::stage);
    if (engine().prefs().getString(keys::Chapter) == values::Two) engine().loadScene(scenes::chapterTwoStage);
}

void uiscript::openStorePage(std::string_view setting) {
    // The argument is the name of a setting, not an address. Without that setting the press does
    // nothing and logs nothing.
    if (auto address = engine().settings().text(setting)) engine().addresses().open(*address);
}

// The field's name is passed along only for the report when the reference is empty; callers carry
// on either way.
void uiscript::setActive(Ref<GameObject>& object, std::string_view field, bool active) {
    if (GameObject* o = object.get()) o->setActive(active);
    else reportMissing(field);
}

void uiscript::setTouchControls(bool shown) {
    // Only the Canvas component is switched and its object stays active. The lookup finds live
    // objects, so an object switched off by Pause() could not be found again by Resume().
    if (auto* canvas = menus::componentOf<Canvas>(*this, menus::findLive(*this, touchControls), "Canvas"))
        canvas->enabled = shown;
}

void uiscript::showItem(std::string_view picture) {
    // The picture's object has to be live already, with just its Image switched off. A second call
    // changes nothing, and no handler here hides the picture again.
    if (auto* image = menus::componentOf<Image>(*this, menus::findLive(*this, picture), "Image")) image->enabled = true;
}

void uiscript::playParticle() {
    // Tested here because componentOf() returns null without a report when it is given no object.
    if (!Particle1) return reportMissing("Particle1");
    if (auto* particles = menus::componentOf<ParticleSystem>(*this, Particle1.get(), "ParticleSystem")) particles->play();
}

FK_REGISTER_COMPONENT(uiscript);

}  // namespace fk
