#pragma once
// Getting about the house: waypoints and the links between them, shortest
// paths over those links, and walking along straight lines at a speed,
// turning to face the way, never into a wall.
//
//   {"name": "Navigation", "components": [{"type": "WaypointGraph"}], "children": [
//     {"name": "Hall", "position": [0, 0, 0], "components": [{"type": "Waypoint",
//       "links": ["Stairs", {"to": "Kitchen", "door": "My_Door1"}]}]},
//     ...]}
//
// A link says that a character can walk the straight line between two
// waypoints without meeting a wall; links go both ways. A link through a
// door names the door: while one of the door's solid boxes stands across the
// link (the door is shut), the link is closed. However the door opens
// (swinging, sliding, switched off), the link opens with it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

struct WaypointLink {
    Ref<GameObject> to;
    Ref<GameObject> door;  // empty: nothing can close the link
};

// A link is written as the neighbour's name, or as {"to": name, "door": name}.
template <>
struct FieldCodec<WaypointLink> {
    static std::string read(const nlohmann::json& j, WaypointLink& out, const LoadContext& ctx);
};

// A place to stand, and the waypoints that can be walked to from it.
class Waypoint : public Component {
public:
    static void describe(TypeBuilder<Waypoint>& t);

    std::vector<WaypointLink> links;
};

// The waypoints on this object and below it, as a graph of links.
class WaypointGraph : public Component {
public:
    static void describe(TypeBuilder<WaypointGraph>& t);

    // Height above the waypoints at which links, doors and lines of sight to
    // the waypoints are tested: about a character's waist.
    float probeHeight = 1.0f;

    void awake() override;

    // Reads the waypoints and their links again (after content changed them).
    void rebuild();

    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    // The node of a waypoint object, or -1 when it is not one of this graph's.
    int indexOf(const GameObject& waypoint) const;
    Vec3 position(int node) const { return nodes_[static_cast<std::size_t>(node)].position; }
    GameObject* waypoint(int node) const { return nodes_[static_cast<std::size_t>(node)].object.get(); }

    // Whether the link from node a to node b exists and no shut door stands across it.
    bool linkOpen(int a, int b) const;

    // The shortest way from node `from` to node `to` over open links: the
    // nodes in walking order, both ends included. False, with `path` empty,
    // when no open way exists. Allocates only when `path` is first filled.
    bool findPath(int from, int to, std::vector<int>& path);

    // How far a sound from `a` travels to `b`: straight when nothing solid
    // stands between them, else along the links from the waypoint nearest
    // each, shut doors or not (a door muffles, it does not stop a noise).
    // Infinity when no way joins them.
    float soundDistance(Vec3 a, Vec3 b, std::span<const GameObject* const> ignore);

    // The nearest waypoint that can be walked to from `point` in a straight
    // line (no solid box in between, passing through the `ignore` objects),
    // or -1.
    int nearestReachable(Vec3 point, std::span<const GameObject* const> ignore);

    // Whether a straight walk from a to b at probe height meets no solid box
    // other than those of the `ignore` objects.
    bool clearLine(Vec3 a, Vec3 b, std::span<const GameObject* const> ignore) const;

private:
    struct Node {
        Ref<GameObject> object;
        Vec3 position;
        uint32_t firstEdge = 0;  // edges of node i: firstEdge(i) .. firstEdge(i + 1)
    };
    struct Edge {
        int to;
        float length;
        Ref<GameObject> door;
    };
    bool edgeOpen(int from, const Edge& edge) const;
    bool search(int from, int to, bool throughShutDoors);

    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    // Search buffers, sized once per build so that searches do not allocate.
    std::vector<float> cost_;
    std::vector<int> cameFrom_;
    std::vector<uint8_t> done_;
    std::vector<std::pair<float, int>> open_;
    std::vector<std::pair<float, int>> byDistance_;
};

// Walking on the ground plane. `ignore` names the walker itself (and, where
// it walks up to someone, that someone): their boxes never stop the walk.
struct Walk {
    float speed = 1;        // units a second
    float turnSpeed = 360;  // degrees a second
    float radius = 0.4f;    // how far short of a wall the walker stops
    float probeHeight = 1;  // height of the wall test above the walker's feet
};

// Turns `body` about the vertical towards `direction` by at most
// turnSpeed * dt degrees. Returns whether it now faces that way.
bool turnTowards(GameObject& body, Vec3 direction, float turnSpeed, float dt);

// Moves `body` by `move` on the ground plane, stopping `radius` short of any
// solid box in the way; when the way is blocked it moves one axis at a time,
// sliding along the wall. Returns the distance actually moved.
float moveClear(GameObject& body, Vec3 move, const Walk& walk, std::span<const GameObject* const> ignore);

// One frame's walk towards `point`, facing the way. Returns the distance
// left to the point on the ground plane.
float walkTowards(GameObject& body, Vec3 point, const Walk& walk, float dt, std::span<const GameObject* const> ignore);

// Distance between two points on the ground plane.
float groundDistance(Vec3 a, Vec3 b);

}  // namespace fk
