// The waypoint graph: shortest ways, links shut by doors, the nearest
// waypoint in view; and walking that turns to face its way and stops at walls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/navigation.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Five waypoints with two ways between most pairs, and F linked to nothing.
// B is linked from A only, and D from C only: links go both ways.
const char* graphScene = R"({"objects": [
  {"name": "Nav", "components": [{"type": "WaypointGraph"}], "children": [
    {"name": "A", "position": [0, 0, 0], "components": [{"type": "Waypoint", "links": ["B", "D", "E"]}]},
    {"name": "B", "position": [5, 0, 0], "components": [{"type": "Waypoint", "links": ["C"]}]},
    {"name": "C", "position": [10, 0, 0], "components": [{"type": "Waypoint", "links": ["D", "E"]}]},
    {"name": "D", "position": [4, 0, 3], "components": [{"type": "Waypoint"}]},
    {"name": "E", "position": [5, 0, -10], "components": [{"type": "Waypoint"}]},
    {"name": "F", "position": [1, 0, 1], "components": [{"type": "Waypoint"}]}
  ]}
]})";

class NavigationTest : public ::testing::Test {
protected:
    static WaypointGraph& graphOf(TestGame& game) { return *game.object("Nav").getComponent<WaypointGraph>(); }
    static std::vector<std::string> names(WaypointGraph& graph, const std::vector<int>& path) {
        std::vector<std::string> out;
        for (int node : path) out.push_back(graph.waypoint(node)->name());
        return out;
    }
    static int node(TestGame& game, const char* name) { return graphOf(game).indexOf(game.object(name)); }
};

TEST_F(NavigationTest, FindsTheShortestWayOverTheLinks) {
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> way;
    };
    const Case cases[] = {
        {"A", "C", {"A", "B", "C"}},       // 10 beats 11.7 by D and 22.4 by E
        {"D", "B", {"D", "A", "B"}},       // 10 beats 11.7 by C
        {"E", "D", {"E", "A", "D"}},       // 16.2 beats 17.9 by C
        {"C", "A", {"C", "B", "A"}},       // the same links walked backwards
        {"B", "B", {"B"}},
    };
    TestGame game({{"s", graphScene}});
    game.load(0);
    WaypointGraph& graph = graphOf(game);
    std::vector<int> path;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        ASSERT_TRUE(graph.findPath(node(game, c.from), node(game, c.to), path));
        EXPECT_THAT(names(graph, path), ElementsAreArray(c.way));
    }
    EXPECT_FALSE(graph.findPath(node(game, "A"), node(game, "F"), path));
    EXPECT_THAT(path, IsEmpty());
    EXPECT_EQ(game->errorCount(), 0);
}

TEST_F(NavigationTest, ALinkToSomethingThatIsNotAWaypointIsReportedAndLeftOut) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Rock"},
      {"name": "Nav", "components": [{"type": "WaypointGraph"}], "children": [
        {"name": "A", "components": [{"type": "Waypoint", "links": ["Rock", "B"]}]},
        {"name": "B", "position": [3, 0, 0], "components": [{"type": "Waypoint"}]}]}
    ]})"}});
    game.load(0);
    EXPECT_EQ(game->errorCount(), 1);
    EXPECT_THAT(game->log().last(), ::testing::HasSubstr("\"Rock\", which is not a waypoint"));
    std::vector<int> path;
    EXPECT_TRUE(graphOf(game).findPath(node(game, "A"), node(game, "B"), path));
}

// A and B are joined through a doorway at x = 3 whose door hangs on a hinge
// at its edge; the long way round goes by C, and a second door can shut it.
const char* doorScene = R"({"objects": [
  {"name": "Door1", "position": [3, 0, -0.6], "children": [
    {"name": "Panel", "position": [0, 1, 0.6], "components": [{"type": "BoxCollider", "size": [0.2, 2, 1.2]}]}]},
  {"name": "Door2", "active": false, "position": [1.5, 1, 2], "components": [{"type": "BoxCollider", "size": [0.2, 2, 1.2]}]},
  {"name": "Nav", "components": [{"type": "WaypointGraph"}], "children": [
    {"name": "A", "position": [0, 0, 0], "components": [{"type": "Waypoint",
      "links": [{"to": "B", "door": "Door1"}, {"to": "C", "door": "Door2"}]}]},
    {"name": "B", "position": [6, 0, 0], "components": [{"type": "Waypoint", "links": ["C"]}]},
    {"name": "C", "position": [3, 0, 4], "components": [{"type": "Waypoint"}]}
  ]}
]})";

TEST_F(NavigationTest, AShutDoorClosesItsLinkUntilItSwingsOpenOrGoes) {
    TestGame game({{"s", doorScene}});
    game.load(0);
    WaypointGraph& graph = graphOf(game);
    GameObject& door = game.object("Door1");
    const int a = node(game, "A"), b = node(game, "B");
    std::vector<int> path;

    ASSERT_TRUE(graph.findPath(a, b, path));
    EXPECT_THAT(names(graph, path), ElementsAreArray({"A", "C", "B"}));
    EXPECT_FALSE(graph.linkOpen(a, b));
    EXPECT_FALSE(graph.linkOpen(b, a));

    door.setLocalEulerAngles({0, 90, 0});  // swung back against the wall
    ASSERT_TRUE(graph.findPath(a, b, path));
    EXPECT_THAT(names(graph, path), ElementsAreArray({"A", "B"}));

    door.setLocalEulerAngles({0, 0, 0});
    door.getComponentInChildren<BoxCollider>()->enabled = false;
    ASSERT_TRUE(graph.findPath(a, b, path));
    EXPECT_THAT(names(graph, path), ElementsAreArray({"A", "B"}));

    door.getComponentInChildren<BoxCollider>()->enabled = true;
    game->scene().matchPath("Door2").front()->setActive(true);  // both ways shut
    EXPECT_FALSE(graph.findPath(a, b, path));
    door.setActive(false);
    ASSERT_TRUE(graph.findPath(a, b, path));
    EXPECT_THAT(names(graph, path), ElementsAreArray({"A", "B"}));
}

TEST_F(NavigationTest, TheNearestReachableWaypointIsTheNearestNotBehindAWall) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Wall", "position": [2, 1, 0], "components": [{"type": "BoxCollider", "size": [0.2, 2, 4]}]},
      {"name": "Player", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "size": [0.5, 2, 0.5]}]},
      {"name": "Nav", "components": [{"type": "WaypointGraph"}], "children": [
        {"name": "Near", "position": [3, 0, 0], "components": [{"type": "Waypoint"}]},
        {"name": "Far", "position": [-3, 0, 0], "components": [{"type": "Waypoint"}]},
        {"name": "Farther", "position": [-5, 0, 0], "components": [{"type": "Waypoint"}]}]}
    ]})"}});
    game.load(0);
    WaypointGraph& graph = graphOf(game);
    // The player's own body does not hide the waypoints from them.
    const GameObject* player[1] = {&game.object("Player")};
    EXPECT_EQ(graph.nearestReachable({1, 1.7f, 0}, player), node(game, "Far"));
    EXPECT_EQ(graph.nearestReachable({1, 1.7f, 0}, {}), -1) << "inside the player's box, every line is blocked";
    EXPECT_EQ(graph.nearestReachable({2.5f, 0, 0}, player), node(game, "Near"));
    game.object("Wall").setActive(false);
    EXPECT_EQ(graph.nearestReachable({1, 0, 0}, player), node(game, "Near"));
}

TEST_F(NavigationTest, AWalkerTurnsAtItsTurnSpeedToFaceItsWay) {
    TestGame game({{"s", R"({"objects": [{"name": "Walker"}]})"}});
    game.load(0);
    GameObject& walker = game.object("Walker");
    // Facing +z; the way is +x, a quarter turn to the right.
    EXPECT_FALSE(turnTowards(walker, {1, 0, 0}, 90, 0.5f));
    EXPECT_NEAR(walker.eulerAngles().y, 45, 1e-3);
    EXPECT_TRUE(turnTowards(walker, {1, 0, 0}, 90, 0.5f));
    EXPECT_NEAR(walker.forward().x, 1, 1e-5);
    // The short way round: from +x to -z turns right again, not 270 to the left.
    EXPECT_TRUE(turnTowards(walker, {0, 0, -1}, 90, 1));
    EXPECT_NEAR(walker.forward().z, -1, 1e-5);
    EXPECT_TRUE(turnTowards(walker, {-1, 0, 0}, 90, 1));
    EXPECT_NEAR(walker.forward().x, -1, 1e-5);
}

TEST_F(NavigationTest, AWalkerStopsShortOfAWallAndSlidesAlongIt) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Walker", "components": [{"type": "BoxCollider", "size": [0.6, 2, 0.6], "center": [0, 1, 0]}]},
      {"name": "Wall", "position": [3, 1, 0], "components": [{"type": "BoxCollider", "size": [0.2, 2, 10]}]}
    ]})"}});
    game.load(0);
    GameObject& walker = game.object("Walker");
    const GameObject* self[1] = {&walker};
    const Walk walk{2, 360, 0.4f, 1};

    // Its own box does not stop it; the wall does, radius short of its face at x = 2.9.
    for (int i = 0; i < 200; ++i) walkTowards(walker, {10, 0, 0}, walk, 0.02f, self);
    EXPECT_NEAR(walker.position().x, 2.5f, 1e-4);
    // Pushed diagonally into the wall, it slides along it.
    EXPECT_NEAR(moveClear(walker, {1, 0, 1}, walk, self), 1, 1e-4);
    EXPECT_NEAR(walker.position().x, 2.5f, 1e-4);
    EXPECT_NEAR(walker.position().z, 1, 1e-4);
    EXPECT_FLOAT_EQ(walker.position().y, 0);
}

}  // namespace
}  // namespace fk::test
