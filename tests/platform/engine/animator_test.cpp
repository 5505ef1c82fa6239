// The animator's clock: when its state began, for whoever shows the motion.
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

const char* scene = R"({"objects": [
  {"name": "Monster", "components": [{"type": "Animator", "states": ["Walk", "Roar"], "defaultState": "Walk"}]},
  {"name": "Box", "components": [{"type": "Animator", "enabled": false, "states": ["open"], "defaultState": "open"}]}
]})";

TEST(Animator, AStateBeginsWhenPlayedAndAgainWhenTheAnimatorComesBackOn) {
    TestGame game({{"scene", scene}});
    game.load("scene");
    Animator* monster = game.object("Monster").getComponent<Animator>();
    Animator* box = game.object("Box").getComponent<Animator>();
    game->stepFrames(30);
    EXPECT_EQ(monster->currentState(), "Walk");
    EXPECT_DOUBLE_EQ(monster->stateStartedAt(), 0);  // from the load on

    monster->play("Roar");
    EXPECT_DOUBLE_EQ(monster->stateStartedAt(), game->time());
    const double roared = game->time();
    game->stepFrames(10);
    EXPECT_DOUBLE_EQ(monster->stateStartedAt(), roared);  // playing on, not restarted

    // The box's animator, off since the load, is switched on: its lid opens from now.
    box->enabled = true;
    game->step();
    EXPECT_EQ(box->currentState(), "open");
    EXPECT_DOUBLE_EQ(box->stateStartedAt(), game->time());
    const double opened = game->time();
    game->stepFrames(5);
    EXPECT_DOUBLE_EQ(box->stateStartedAt(), opened);

    // Off and on again: the state starts over.
    box->enabled = false;
    game->stepFrames(5);
    box->enabled = true;
    game->step();
    EXPECT_DOUBLE_EQ(box->stateStartedAt(), game->time());
}

}  // namespace
}  // namespace fk::test
