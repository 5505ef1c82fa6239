// The moments that make a sound: a stride on a floor (each floor its own
// step), a monster's tread, a door turning on its hinge, a button's tap.
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/kits/footsteps.hpp"
#include "platform/kits/kit_objects.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// Two floors side by side, boards west of x = 0 and tiles east of it, a
// walker on the boards and a monster with its own tread.
const char* floors = R"({"objects": [
  {"name": "Boards", "position": [-5, -0.1, 0], "components": [{"type": "BoxCollider", "size": [10, 0.2, 10]},
    {"type": "AudioSource", "clip": "steps on boards"}]},
  {"name": "Tiles", "position": [5, -0.1, 0], "components": [{"type": "BoxCollider", "size": [10, 0.2, 10]},
    {"type": "AudioSource", "clip": "steps on tiles"}]},
  {"name": "Walker", "position": [-8, 0, 0], "components": [{"type": "Footsteps", "stride": 1}]},
  {"name": "Monster", "position": [0, 0, 4], "components": [{"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0]},
    {"type": "Footsteps", "stride": 1.5, "source": "Tread"}], "children": [
    {"name": "Tread", "components": [{"type": "AudioSource", "clip": "monster steps"}]}]}
]})";

int plays(TestGame& game, const char* name) { return game.object(name).getComponent<AudioSource>()->playCount(); }

// Moves an object along x by `step` each frame, `frames` times.
void walk(TestGame& game, const char* name, float step, int frames) {
    for (int i = 0; i < frames; ++i) {
        GameObject& o = game.object(name);
        o.setPosition(o.position() + Vec3{step, 0, 0});
        game->step();
    }
}

TEST(Footsteps, EachStrideSoundsTheFloorUnderfoot) {
    TestGame game({{"s", floors}});
    game.load(0);
    game->stepFrames(5);
    EXPECT_EQ(plays(game, "Boards"), 0) << "standing still";
    walk(game, "Walker", 0.05f, 100);  // 5 units: -8 to -3, all on the boards
    EXPECT_EQ(plays(game, "Boards"), 5);
    EXPECT_EQ(plays(game, "Tiles"), 0);
    walk(game, "Walker", 0.05f, 140);  // on to +4, over the tiles from 0
    EXPECT_EQ(plays(game, "Boards"), 8);
    EXPECT_EQ(plays(game, "Tiles"), 4);
}

TEST(Footsteps, AMonsterTreadsWithItsOwnSoundAndAJumpIsNoStep) {
    TestGame game({{"s", floors}});
    game.load(0);
    walk(game, "Monster", 0.05f, 60);  // 3 units: its first step half a stride in, then one a stride
    EXPECT_EQ(plays(game, "Tread"), 2);
    EXPECT_EQ(plays(game, "Tiles"), 0) << "its tread, not the floor's";
    game.object("Monster").setPosition({-9, 0, 0});  // put elsewhere by the level
    game->step();
    EXPECT_EQ(plays(game, "Tread"), 2);
    game->setTimeScale(0);
    game->stepFrames(30);
    EXPECT_EQ(plays(game, "Tread"), 2) << "a frozen game walks nowhere";
}

TEST(SoundCues, ADoorCreaksBothWaysAndAButtonTapsWithItsCanvas) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Door", "components": [{"type": "Door"}, {"type": "AudioSource", "clip": "door creak"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "AudioSource", "clip": "tap", "ignorePause": true}], "children": [
        {"name": "Open", "components": [{"type": "Button", "onClick": [{"target": "Door", "handler": "OpenDoor"}]}]}]},
      {"name": "Quiet", "components": [{"type": "Button"}]}
    ]})"}});
    game.load(0);
    auto& open = *game.object("Open").getComponent<Button>();
    ASSERT_TRUE(open.click());
    EXPECT_EQ(plays(game, "Door"), 1);
    EXPECT_EQ(plays(game, "Canvas"), 1);
    game->setTimeScale(0);
    ASSERT_TRUE(open.click());
    EXPECT_EQ(plays(game, "Door"), 2);
    EXPECT_EQ(plays(game, "Canvas"), 2);
    EXPECT_TRUE(game.object("Quiet").getComponent<Button>()->click()) << "a button without a sound still works";
}

}  // namespace
}  // namespace fk::test
