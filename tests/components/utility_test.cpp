// The loading spinner, the full-screen sprite, the object that survives
// loads and the store eraser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "components/Empty.hpp"
#include "platform/engine/components.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

constexpr float degrees = 3.14159265f / 180.0f;

// The turn is read from where the element's local x axis ends up: after an angle a about z it is
// (cos a, sin a, 0). For 100 degrees that is about (-0.17, 0.98), for -90 it is (0, -1), so a
// wrong sign or a wrong axis fails as surely as a wrong speed.
TEST(LoadingSpinner, TurnsCounterClockwiseInScaledTimeAndStandsStillWhenPaused) {
    struct Case {
        // Pasted straight after the last field of the Loading component, so a non-empty value has
        // to bring its own leading comma.
        const char* speedField;
        float seconds;
        float angle;  // about the screen's normal; positive is counter-clockwise
    };
    // The empty field pins the default speed: 100 degrees in half a second is 200 degrees per
    // second. The second case turns the other way, 90 degrees in one second.
    const Case cases[] = {{"", 0.5f, 100}, {R"(, "rotateSpeed": -90)", 1, -90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TestGame game({{"overlay", std::string(R"({"objects": [
          {"name": "Overlay", "components": [{"type": "Loading", "rectComponent": "Spinner")") +
                                       c.speedField + R"(}]},
          {"name": "Spinner", "components": [{"type": "RectTransform"}]}
        ]})"}});
        game.load(0);
        GameObject& spinner = game.object("Spinner");
        game->stepSeconds(c.seconds);
        // The element's right-hand edge now points up and to the left (or down).
        const Vec3 right = spinner.right();
        EXPECT_NEAR(right.x, std::cos(c.angle * degrees), 1e-4);
        EXPECT_NEAR(right.y, std::sin(c.angle * degrees), 1e-4);
        EXPECT_NEAR(right.z, 0, 1e-5);

        game->setTimeScale(0);
        const Quat held = spinner.localRotation();
        // A whole second would turn the spinner visibly if it ran on unscaled time. The comparison
        // below is exact, so even a tiny drift counts as movement.
        game->stepSeconds(1);
        EXPECT_EQ(angleBetween(spinner.localRotation(), held), 0);
    }
}

TEST(LoadingSpinner, WithoutItsElementItSaysSoOnce) {
    TestGame game({{"overlay", R"({"objects": [{"name": "Overlay", "components": [{"type": "Loading"}]}]})"}});
    game.load(0);
    // Several frames run, so a warning given on each of them would be counted five times instead
    // of once.
    game->stepFrames(5);
    EXPECT_EQ(game->log().count("warning: Loading on \"Overlay\": rectComponent is not set; skipped"), 1u);
}

// Both arguments are pasted into the JSON as they are: a non-empty renderer must end with a comma,
// a camera must begin with one. An empty camera gives a scene without a main camera. The starting
// scale (2, 3, 4) equals no fitted result, so a test can tell an untouched object from a scaled
// one.
std::string spriteScene(const char* renderer, const char* camera = R"(, {"name": "Main Camera", "tag": "MainCamera",
      "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]})") {
    return std::string(R"({"objects": [
      {"name": "Backdrop", "scale": [2, 3, 4], "components": [)") +
           renderer + R"({"type": "FullscreenSprite"}]})" + camera + R"(
    ]})";
}

TEST(FullscreenSprite, FillsTheMainCamerasViewOnEveryScreenShape) {
    struct Case {
        int width, height;
        // View size over sprite size. The orthographic size 5 is half the view's height, so y is
        // 10 / 2 = 5 on either screen. The width follows the aspect: 1920 x 1080 sees 17.78 units,
        // giving x = 4.444, and 1080 x 1920 sees 5.625, giving 1.406.
        Vec3 scale;
    };
    // A 4 x 2 sprite under a camera 10 units high.
    const Case cases[] = {{1920, 1080, {10.0f / 1080 * 1920 / 4, 5, 0}}, {1080, 1920, {10.0f / 1920 * 1080 / 4, 5, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TestGame game({{"title", spriteScene(R"({"type": "SpriteRenderer", "sprite": {"name": "night", "width": 4, "height": 2}}, )")}});
        // Set before the load, because the scale is checked right after it with no frame stepped
        // in between.
        game->setScreenSize(c.width, c.height);
        game.load(0);
        const Vec3 scale = game.object("Backdrop").localScale();
        EXPECT_NEAR(scale.x, c.scale.x, 1e-5);
        EXPECT_FLOAT_EQ(scale.y, 5);
        EXPECT_EQ(scale.z, 0);
        // The screen turning later (a window resized, a phone turned): the
        // next frame fills the new shape, and the scale stays put after it.
        game->setScreenSize(c.height, c.width);
        game->stepFrames(1);
        const Vec3 turned = game.object("Backdrop").localScale();
        // Width and height have changed places here: c.width is now the screen's height, so the
        // landscape case expects 1.406 after the turn.
        EXPECT_NEAR(turned.x, 10.0f / c.width * c.height / 4, 1e-5);
        EXPECT_FLOAT_EQ(turned.y, 5);
        EXPECT_EQ(turned.z, 0);
        game->stepFrames(2);
        EXPECT_EQ(game.object("Backdrop").localScale(), turned);
        // Nothing else moves it back while the screen keeps its shape.
        game.object("Backdrop").setLocalScale({1, 1, 1});
        game->stepFrames(1);
        EXPECT_EQ(game.object("Backdrop").localScale(), (Vec3{1, 1, 1}));
    }
    EXPECT_NEAR(10.0f / 1080 * 1920 / 4, 4.444f, 1e-3);
}

TEST(FullscreenSprite, WhatItCannotScaleItLeavesAsItWas) {
    struct Case {
        const char* name;
        std::string scene;
        const char* logged;  // or null
    };
    // Without a renderer the component stays silent, so that case demands an empty log; the other
    // two each expect their warning exactly once.
    const Case cases[] = {
        {"no renderer", spriteScene(""), nullptr},
        {"no sprite", spriteScene(R"({"type": "SpriteRenderer"}, )"),
         "warning: FullscreenSprite on \"Backdrop\": a sprite of some size on the SpriteRenderer is not set; skipped"},
        {"no main camera", spriteScene(R"({"type": "SpriteRenderer", "sprite": "night"}, )", ""),
         "warning: FullscreenSprite on \"Backdrop\": the main camera (a live camera tagged \"MainCamera\") is not set; "
         "skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGame game({{"title", c.scene}});
        game.load(0);
        game->step();
        EXPECT_EQ(game.object("Backdrop").localScale(), (Vec3{2, 3, 4}));
        if (c.logged) EXPECT_EQ(game->log().count(c.logged), 1u);
        else EXPECT_EQ(game->log().size(), 0u);
    }
}

// The test below uses this text for both of its scenes, so each load brings another Keeper. Room
// is an ordinary object whose presence shows that the new scene's contents did arrive.
const char* keeperScene = R"({"objects": [
  {"name": "Keeper", "components": [{"type": "Empty"}, {"type": "Probe", "label": "keeper"}]},
  {"name": "Room"}
]})";

TEST(SurvivingObject, TheFirstLivesOnAndEveryLaterCopyRemovesItself) {
    // The journal is shared by all probes and outlives a game, so entries left by an earlier test
    // would spoil the counts at the end.
    Probe::journal().clear();
    TestGame game({{"menu", keeperScene}, {"level", keeperScene}});
    game.load(0);
    Ref<GameObject> first = game.object("Keeper").ref();
    ASSERT_EQ(Empty::Instance.get(), first->getComponent<Empty>());
    game->step();

    // Covers reloading the scene already active, moving to another and coming back.
    for (const char* next : {"menu", "level", "menu"}) {
        SCOPED_TRACE(next);
        game->loadScene(next);
        game->step();
        EXPECT_EQ(game->activeSceneName(), next);
        // The copy is already out of sight, and gone after the frame.
        EXPECT_EQ(game->find("Keeper"), first.get());
        game->step();
        // Compares the whole list of matches, so a copy left behind would show up as a second
        // entry.
        EXPECT_EQ(game->scene().matchPath("Keeper"), std::vector<GameObject*>{first.get()});
        EXPECT_NE(game->find("Room"), nullptr);
    }
    EXPECT_EQ(Empty::Instance.get(), first->getComponent<Empty>());
    // The copies never started or ran.
    EXPECT_EQ(std::count(Probe::journal().begin(), Probe::journal().end(), "start keeper"), 1);
    // Four Keepers were loaded in all, the first and three copies, yet one wake is recorded.
    EXPECT_EQ(std::count(Probe::journal().begin(), Probe::journal().end(), "wake keeper"), 1);
}

TEST(SurvivingObject, OnceTheSurvivorIsDestroyedTheNextCopyTakesOver) {
    TestGame game({{"menu", keeperScene}});
    game.load(0);
    GameObject& first = game.object("Keeper");
    game->destroy(first);
    // The destroyed object is given a frame to go before the instance is expected to be empty;
    // only then is the next copy loaded.
    game->step();
    EXPECT_FALSE(Empty::Instance);
    game->loadScene("menu");
    game->step();
    ASSERT_NE(game->find("Keeper"), nullptr);
    EXPECT_EQ(Empty::Instance.get(), game->find("Keeper")->getComponent<Empty>());
}

TEST(StoreEraser, EveryEntryGoesWhenItsSceneStarts) {
    TestGame game({{"reset", R"({"objects": [{"name": "Eraser", "components": [{"type": "ClearPreferencesOnStart"}]}]})"},
                   {"stage", emptyScene()}});
    // The entries are written before the load, so they are there when the eraser starts. They mix
    // strings and integers, and once erased they read back as the defaults, an empty string and 0.
    PreferenceStore& prefs = game->prefs();
    prefs.setString("Chapter", "One");
    prefs.setInt("level3", 1);
    prefs.setString("Lock", "Broke");
    prefs.setInt("keyBatteriesNum", 2);  // a kit's entry goes too
    game.load(0);
    EXPECT_EQ(prefs.size(), 0u);
    EXPECT_EQ(prefs.getString("Chapter"), "");
    EXPECT_EQ(prefs.getInt("level3"), 0);
    EXPECT_FALSE(prefs.hasKey("keyBatteriesNum"));
    // Only at the start: what is written afterwards stays.
    prefs.setString("Chapter", "Two");
    game->stepFrames(3);
    EXPECT_EQ(prefs.getString("Chapter"), "Two");
}

}  // namespace
}  // namespace fk::test
