// A level played through the kit as the runner feeds it: only the input
// state is touched. Walk, turn, aim, see the prompt, release it, see the effect.
#include <gtest/gtest.h>

#include "level/kit_fixture.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk::test {
namespace {

// A wall across the way at z = 3, a key on a shelf to the right, a door ahead-left.
const char* house = R"(
  {"name": "Wall", "position": [0, 1.5, 3], "components": [{"type": "BoxCollider", "size": [10, 3, 0.2]}]},
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "OldKey", "tag": "InventoryObject", "position": [2, 1.6, 0],
   "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "InventoryItem", "itemName": "old key"}]})";

TEST(KitPlaythrough, ThePlayerCannotWalkThroughAWall) {
    TestGame game({{"level", kitLevel(house)}});
    game.load(0);
    game->input().setAxis("Joystick Y", 1);
    game->stepSeconds(3);
    const Vec3 p = game.object("Player").position();
    EXPECT_NEAR(p.z, 3 - 0.1f - 0.3f, 0.01) << "stopped by the wall's face";
    EXPECT_NEAR(p.y, 0, 1e-4) << "the floor is no wall";
    // Sliding along it still works.
    game->input().setAxis("Joystick X", 1);
    game->stepSeconds(0.5);
    EXPECT_GT(game.object("Player").position().x, 0.5f);
    EXPECT_NEAR(game.object("Player").position().z, p.z, 0.01);
}

TEST(KitPlaythrough, HiddenControlsMoveNobody) {
    TestGame game({{"level", kitLevel(house)}});
    game.load(0);
    game.object("KX4-Canvas").getComponent<Canvas>()->enabled = false;
    game->input().setAxis("Joystick Y", 1);
    game->stepSeconds(1);
    EXPECT_NEAR(game.object("Player").position().z, 0, 1e-5);
    // The desktop's arrow keys are no touch control.
    game->input().press("UpArrow");
    game->stepSeconds(1);
    EXPECT_GT(game.object("Player").position().z, 1);
}

TEST(KitPlaythrough, TurnAimPickUp) {
    TestGame game({{"level", kitLevel(house)}});
    game.load(0);
    Engine& e = game.engine();
    game->step();
    EXPECT_FALSE(game.object("pickup").getComponent<TouchButton>()->enabled);
    // Drag the look area right until the key is in view: 90 degrees.
    e.input().press("look");
    for (int frame = 0; frame < 45 && !game.object("pickup").getComponent<TouchButton>()->enabled; ++frame) {
        e.input().setDelta("Mouse X", 1);
        game->step();
    }
    e.input().release("look");
    game->step();
    EXPECT_NEAR(game.object("Player").eulerAngles().y, 90, 4);
    ASSERT_TRUE(game.object("pickup").getComponent<TouchButton>()->enabled) << "the prompt is up";
    EXPECT_TRUE(game->log().contains("key"));
    tap(e, "pickup");
    ASSERT_EQ(kit::state(e).items.size(), 1u);
    EXPECT_EQ(kit::state(e).items[0].name, "old key");
    EXPECT_EQ(game->find("OldKey"), nullptr) << "taken out of the world";
}

}  // namespace
}  // namespace fk::test
