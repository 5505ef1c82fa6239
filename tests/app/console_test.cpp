// The terminal console: commands in, a report of the view after each.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/console.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

using ::testing::HasSubstr;

TEST(Console, ReportsTheSceneTheLitButtonsAndTheObjectAheadAfterEachCommand) {
    TestGame game({{"hall", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "Statue", "position": [0, 0, 4], "components": [{"type": "BoxCollider"}]},
      {"name": "Pause", "components": [{"type": "Button"}]},
      {"name": "Greyed", "components": [{"type": "Button", "interactable": false}]},
      {"name": "Menu", "active": false, "children": [{"name": "Hidden", "components": [{"type": "Button"}]}]}
    ]})"}});
    std::istringstream in("frames 2\nnonsense\nset Chapter text \"One\"\n");
    std::ostringstream out;
    runConsole(game.engine(), in, out);
    const std::string text = out.str();
    // The ray leaves the camera at its near plane, 0.3 units ahead.
    EXPECT_THAT(text, HasSubstr("scene \"hall\", time scale 1\nbuttons: \"Pause\"\nin view: \"Statue\" at 3.2 units\n"));
    EXPECT_THAT(text, HasSubstr("line 2: unknown command \"nonsense\""));
    // A slip does not end the game: the next command still runs.
    EXPECT_EQ(game->prefs().getString("Chapter"), "One");
    EXPECT_EQ(game->frameCount(), 2u);
}

// With the debug lines asked for, the kit's ray shows as a green line of its reach.
TEST(Console, ListsTheFramesDebugLinesWhenAskedFor) {
    TestGame game({{"hall", R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [1, 2, 3], "components": [{"type": "Camera"}, {"type": "PlayerRay", "reach": 2.5}]}
    ]})"}});
    game.load(0);
    game->step();
    EXPECT_THAT(describeView(game.engine(), false), ::testing::Not(HasSubstr("debug lines")));
    EXPECT_THAT(describeView(game.engine(), true),
                HasSubstr("debug lines: 1\n  (1.00 2.00 3.00) to (1.00 2.00 5.50), colour 0.0 1.0 0.0\n"));
}

}  // namespace
}  // namespace fk::test
