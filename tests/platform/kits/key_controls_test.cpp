// The keyboard over the shipped farmhouse: walking keys push the joystick,
// a key on a touch control holds it while down, a key on a button clicks it
// when it comes up, and a key whose control is not shown does nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/key_controls.hpp"

namespace fk {
namespace {

struct KeysOnTheGame : ::testing::Test {
    Engine engine{[] {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return options;
    }()};
    KeyControls keys{engine};
};

TEST_F(KeysOnTheGame, WalkingKeysPushTheJoystickAndLetItGo) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.step();
    GameObject* player = engine.findWithTag("Player");
    ASSERT_NE(player, nullptr);
    const Vec3 from = player->position();
    keys.down("W");
    EXPECT_FLOAT_EQ(engine.input().axis("Joystick Y"), 1);
    keys.down("D");
    EXPECT_NEAR(engine.input().axis("Joystick X"), 0.7071f, 1e-4);
    EXPECT_NEAR(engine.input().axis("Joystick Y"), 0.7071f, 1e-4);
    keys.up("D");
    engine.stepSeconds(1);
    const Vec3 to = player->position();
    EXPECT_GT(std::hypot(to.x - from.x, to.z - from.z), 0.5f);
    keys.up("W");
    EXPECT_EQ(engine.input().axis("Joystick X"), 0);
    EXPECT_EQ(engine.input().axis("Joystick Y"), 0);
}

TEST_F(KeysOnTheGame, AKeyHoldsItsTouchControlWhileDown) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.step();
    keys.down("F");
    EXPECT_TRUE(engine.input().held("flashlight"));
    keys.down("F");  // the key repeating holds it once
    keys.up("F");
    EXPECT_FALSE(engine.input().held("flashlight"));
}

TEST_F(KeysOnTheGame, EscapeClicksThePauseButtonWhenItComesUp) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(0.5);
    keys.down("Escape");
    engine.step();
    EXPECT_EQ(engine.timeScale(), 1) << "nothing until the key is let go";
    keys.up("Escape");
    EXPECT_EQ(engine.timeScale(), 0) << "paused";
}

// A key that opens a panel shuts it again, and one over another shuts the
// top one first.
TEST_F(KeysOnTheGame, AKeyThatOpensAPanelShutsItAgain) {
    auto press = [&](const char* key) {
        keys.down(key);
        engine.step();
        keys.up(key);
        engine.step();
        engine.step();
    };
    auto live = [&](const char* name) { return engine.find(name) != nullptr; };
    const struct {
        const char* scene;
        const char* key;
        const char* panel;
    } cases[] = {{"stage", "P", "PausePanel"}, {"stage", "Escape", "PausePanel"}, {"stage", "I", "InventoryView"},
                 {"drive", "P", "Pause Panel"}, {"drive", "Escape", "Pause Panel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.key);
        ASSERT_TRUE(engine.loadNow(c.scene));
        engine.setTimeScale(1);
        engine.stepSeconds(0.5);
        press(c.key);
        EXPECT_TRUE(live(c.panel)) << "the key does not open it";
        press(c.key);
        EXPECT_FALSE(live(c.panel)) << "the key does not shut it";
        EXPECT_EQ(engine.timeScale(), 1);
    }
    // The sound panel over the pause panel: Escape goes back one at a time.
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(0.5);
    press("Escape");
    engine.find("PauseSoundButton")->getComponent<Button>()->click();
    engine.step();
    ASSERT_TRUE(live("SoundPanel"));
    press("Escape");
    EXPECT_FALSE(live("SoundPanel"));
    EXPECT_TRUE(live("PausePanel"));
    press("Escape");
    EXPECT_FALSE(live("PausePanel"));
    EXPECT_EQ(engine.timeScale(), 1);
}

TEST_F(KeysOnTheGame, AKeyWithoutItsControlOnScreenDoesNothing) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    for (const char* key : {"E", "F", "B", "I", "P", "Space"}) {
        keys.down(key);
        keys.up(key);
    }
    engine.stepSeconds(1);
    EXPECT_EQ(engine.activeSceneName(), "main");
    EXPECT_EQ(engine.timeScale(), 1);
    for (const char* control : {"pickup", "flashlight", "useBattery", "inventorySprite", "pause"})
        EXPECT_FALSE(engine.input().held(control)) << control;
}

}  // namespace
}  // namespace fk
