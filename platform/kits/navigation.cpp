/*
 * Flattens the waypoints under an object into node and edge arrays, answers path, sound and
 * line-of-sight questions over them, and moves bodies across the ground. Rebuilding fixes the node
 * positions and sizes the search buffers, so it must run before any query and again after
 * waypoints move or links change. Doors are tested by ray at query time and need no rebuild. A
 * search leaves its result in shared buffers, which path finding and sound distance read straight
 * afterwards, before another search overwrites them. The walking functions keep no state of their
 * own and rely on scene ray casts.
 */
#include "platform/kits/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"

namespace fk {

namespace {

constexpr float radiansToDegrees = 180.0f / 3.14159265358979f;
constexpr Vec3 up{0, 1, 0};

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Whether one of the live solid boxes of `object` or below it crosses the ray within `reach`.
bool blocksRay(const GameObject& object, const Ray& ray, float reach) {
    for (const auto& component : object.components()) {
        auto* box = dynamic_cast<BoxCollider*>(component.get());
        // A negative raycast result counts as a miss here. Disabled boxes and triggers never
        // block.
        if (box && box->enabled && !box->isTrigger && box->raycast(ray, reach) >= 0) return true;
    }
    // An inactive child is skipped with everything below it. The starting object's own active
    // state is not tested here; edgeOpen does that first.
    for (const GameObject* child : object.children())
        if (child->activeSelf() && blocksRay(*child, ray, reach)) return true;
    return false;
}

// Parent before children, so the order is stable for a given hierarchy. It becomes the node
// numbering. Inactive objects and disabled waypoints are collected too.
void collectWaypoints(GameObject& object, std::vector<Waypoint*>& out) {
    for (const auto& component : object.components())
        if (auto* waypoint = dynamic_cast<Waypoint*>(component.get())) out.push_back(waypoint);
    for (GameObject* child : object.children()) collectWaypoints(*child, out);
}

}  // namespace

std::string FieldCodec<WaypointLink>::read(const nlohmann::json& j, WaypointLink& out, const LoadContext& ctx) {
    if (j.is_string()) {
        // Clears any door left in a reused `out`, since the short form cannot name one.
        out.door = {};
        return FieldCodec<Ref<GameObject>>::read(j, out.to, ctx);
    }
    if (!j.is_object() || !j.contains("to"))
        return "expected a waypoint's name or {\"to\": name, \"door\": name}, got " + describeJson(j);
    if (auto error = FieldCodec<Ref<GameObject>>::read(j["to"], out.to, ctx); !error.empty()) return "to: " + error;
    out.door = {};
    if (j.contains("door"))
        if (auto error = FieldCodec<Ref<GameObject>>::read(j["door"], out.door, ctx); !error.empty())
            return "door: " + error;
    return {};
}

// ---- Waypoint -----------------------------------------------------------------

void Waypoint::describe(TypeBuilder<Waypoint>& t) { t.field("links", &Waypoint::links); }

FK_REGISTER_COMPONENT(Waypoint);

// ---- WaypointGraph -------------------------------------------------------------

void WaypointGraph::describe(TypeBuilder<WaypointGraph>& t) { t.field("probeHeight", &WaypointGraph::probeHeight); }

void WaypointGraph::awake() { rebuild(); }

void WaypointGraph::rebuild() {
    std::vector<Waypoint*> waypoints;
    collectWaypoints(gameObject(), waypoints);

    nodes_.clear();
    // Node i and waypoints[i] must stay the same waypoint, as the link loop below uses one index
    // for both. The position is a snapshot; firstEdge is filled in once the edges are laid out.
    for (Waypoint* w : waypoints) nodes_.push_back({w->gameObject().ref(), w->gameObject().position(), 0});

    // Links go both ways; a pair given from both ends is one link, shut by
    // whichever door either end names.
    std::vector<std::vector<Edge>> adjacent(nodes_.size());
    // Adds one direction only, so callers call it twice. If A lists B without a door and B lists A
    // with door D, the first pass makes both edges doorless and the second fills D into both. A
    // door already set is kept.
    auto link = [&](int a, int b, const Ref<GameObject>& door) {
        for (Edge& e : adjacent[static_cast<std::size_t>(a)]) {
            if (e.to != b) continue;
            if (!e.door) e.door = door;
            return;
        }
        adjacent[static_cast<std::size_t>(a)].push_back({b, distance(position(a), position(b)), door});
    };
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        for (const WaypointLink& l : waypoints[i]->links) {
            GameObject* to = l.to.get();
            // Looks in nodes_, which therefore has to be complete before any link is read.
            const int j = to ? indexOf(*to) : -1;
            if (j < 0) {
                engine().reportError("WaypointGraph on \"" + gameObject().path() + "\": waypoint \"" +
                                     waypoints[i]->gameObject().path() + "\" links to " +
                                     (to ? "\"" + to->path() + "\", which is not a waypoint of this graph"
                                         : std::string("nothing")) +
                                     "; the link is left out");
                continue;
            }
            if (j == static_cast<int>(i)) continue;
            link(static_cast<int>(i), j, l.door);
            link(j, static_cast<int>(i), l.door);
        }
    }

    // Packs the edges node by node, each node's run ending where the next begins. With links 0-1
    // and 0-2 the nodes have 2, 1 and 1 edges, so firstEdge is 0, 2, 3 and edges_.size(), 4, ends
    // the last run.
    edges_.clear();
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        nodes_[i].firstEdge = static_cast<uint32_t>(edges_.size());
        for (Edge& e : adjacent[i]) edges_.push_back(std::move(e));
    }

    const std::size_t n = nodes_.size();
    // search only refills these arrays and never resizes them, so their length must match nodes_.
    cost_.assign(n, 0);
    cameFrom_.assign(n, -1);
    done_.assign(n, 0);
    open_.clear();
    // Every push follows a cheaper cost found over one edge, plus the start.
    open_.reserve(edges_.size() + 1);
    byDistance_.clear();
    byDistance_.reserve(n);
}

int WaypointGraph::indexOf(const GameObject& waypoint) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].object.get() == &waypoint) return static_cast<int>(i);
    return -1;
}

// Casts a ray from waypoint to waypoint against the door's boxes alone; other walls are not
// considered. An edge stores only its target, so the caller supplies the start.
bool WaypointGraph::edgeOpen(int from, const Edge& edge) const {
    GameObject* door = edge.door.get();
    if (!door || !door->activeInHierarchy()) return true;
    const Vec3 a = position(from) + up * probeHeight;
    const Vec3 b = position(edge.to) + up * probeHeight;
    const float length = distance(a, b);
    // Waypoints at the same spot give no direction to divide out, and nothing can stand between
    // them.
    if (length < 1e-6f) return true;
    return !blocksRay(*door, Ray{a, (b - a) / length}, length);
}

bool WaypointGraph::linkOpen(int a, int b) const {
    if (a < 0 || b < 0 || a >= nodeCount() || b >= nodeCount()) return false;
    const uint32_t end = static_cast<std::size_t>(a) + 1 < nodes_.size()
                             ? nodes_[static_cast<std::size_t>(a) + 1].firstEdge
                             : static_cast<uint32_t>(edges_.size());
    // rebuild keeps at most one edge per ordered pair, so the first match settles the answer.
    for (uint32_t e = nodes_[static_cast<std::size_t>(a)].firstEdge; e < end; ++e)
        if (edges_[e].to == b) return edgeOpen(a, edges_[e]);
    return false;
}

bool WaypointGraph::findPath(int from, int to, std::vector<int>& path) {
    path.clear();
    const int n = nodeCount();
    if (from < 0 || to < 0 || from >= n || to >= n) return false;
    path.reserve(nodes_.size());
    if (!search(from, to, false)) return false;
    // Walks the predecessors back to the start, whose entry is -1. If 5 came from 2 and 2 from 0,
    // this collects 5, 2, 0, which is then reversed. With from equal to to, the path is that
    // single node.
    for (int v = to; v != -1; v = cameFrom_[static_cast<std::size_t>(v)]) path.push_back(v);
    std::reverse(path.begin(), path.end());
    return true;
}

float WaypointGraph::soundDistance(Vec3 a, Vec3 b, std::span<const GameObject* const> ignore) {
    constexpr float none = std::numeric_limits<float>::infinity();
    if (clearLine(a, b, ignore)) return groundDistance(a, b);
    const int from = nearestReachable(a, ignore), to = nearestReachable(b, ignore);
    if (from < 0 || to < 0 || !search(from, to, true)) return none;
    // Two ground legs plus the cost between the waypoints: legs of 1.5 and 2 around a cost of 6
    // give 9.5. When both points reach the same waypoint the middle part is 0.
    return groundDistance(a, position(from)) + cost_[static_cast<std::size_t>(to)] + groundDistance(position(to), b);
}

// Both node numbers must be valid; the callers check. On success cost_[to] holds the length and
// cameFrom_ the way back.
bool WaypointGraph::search(int from, int to, bool throughShutDoors) {
    const int n = nodeCount();
    // A* with the straight-line distance, which never overestimates a walk.
    const Vec3 goal = position(to);
    std::fill(cost_.begin(), cost_.end(), std::numeric_limits<float>::infinity());
    std::fill(cameFrom_.begin(), cameFrom_.end(), -1);
    std::fill(done_.begin(), done_.end(), uint8_t{0});
    open_.clear();
    // Standard heaps put the largest on top; this comparison puts the lowest estimate there, with
    // ties going to the lower node number.
    const auto cheaper = std::greater<std::pair<float, int>>{};
    cost_[static_cast<std::size_t>(from)] = 0;
    open_.emplace_back(distance(position(from), goal), from);
    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), cheaper);
        const int u = open_.back().second;
        open_.pop_back();
        auto& finished = done_[static_cast<std::size_t>(u)];
        // A node is pushed again each time its cost drops, and the older entries stay in the heap.
        // Only its first, cheapest pop counts.
        if (finished) continue;
        finished = 1;
        // Stops when the goal is popped, not when it is first reached: a goal found at cost 10 may
        // still be improved to 8 by a node waiting with a lower estimate.
        if (u == to) break;
        const uint32_t end = u + 1 < n ? nodes_[static_cast<std::size_t>(u) + 1].firstEdge
                                       : static_cast<uint32_t>(edges_.size());
        for (uint32_t e = nodes_[static_cast<std::size_t>(u)].firstEdge; e < end; ++e) {
            const Edge& edge = edges_[e];
            // Finished nodes are final, because edge lengths are straight-line distances between
            // the same stored positions. Checking them first also saves the door's ray test.
            if (done_[static_cast<std::size_t>(edge.to)] || (!throughShutDoors && !edgeOpen(u, edge))) continue;
            const float c = cost_[static_cast<std::size_t>(u)] + edge.length;
            if (c >= cost_[static_cast<std::size_t>(edge.to)]) continue;
            cost_[static_cast<std::size_t>(edge.to)] = c;
            cameFrom_[static_cast<std::size_t>(edge.to)] = u;
            open_.emplace_back(c + distance(position(edge.to), goal), edge.to);
            std::push_heap(open_.begin(), open_.end(), cheaper);
        }
    }
    return done_[static_cast<std::size_t>(to)] != 0;
}

// Unlike edgeOpen, this tests against the whole scene except the ignored objects.
bool WaypointGraph::clearLine(Vec3 a, Vec3 b, std::span<const GameObject* const> ignore) const {
    const Vec3 from = a + up * probeHeight, to = b + up * probeHeight;
    const float length = distance(from, to);
    if (length < 1e-6f) return true;
    return !engine().raycast(Ray{from, (to - from) / length}, length, ignore);
}

int WaypointGraph::nearestReachable(Vec3 point, std::span<const GameObject* const> ignore) {
    byDistance_.clear();
    for (int i = 0; i < nodeCount(); ++i) byDistance_.emplace_back(groundDistance(point, position(i)), i);
    // Sorted by ground distance, then node number, so the first clear line belongs to the nearest
    // reachable waypoint and the remaining rays are never cast.
    std::sort(byDistance_.begin(), byDistance_.end());
    for (const auto& [d, i] : byDistance_) {
        const Vec3 p = position(i);
        // Tested level with the waypoint: the point may be a head or a foot.
        if (clearLine({point.x, p.y, point.z}, p, ignore)) return i;
    }
    return -1;
}

FK_REGISTER_COMPONENT(WaypointGraph);

// ---- walking ------------------------------------------------------------------------

float groundDistance(Vec3 a, Vec3 b) { return length(flat(b - a)); }

bool turnTowards(GameObject& body, Vec3 direction, float turnSpeed, float dt) {
    direction = flat(direction);
    if (length(direction) < 1e-6f) return true;
    // With x before z, yaw 0 faces +z and 90 faces +x.
    const float target = std::atan2(direction.x, direction.z) * radiansToDegrees;
    const float current = body.eulerAngles().y;
    // Brings the difference into -180 to 180 so the body takes the shorter way round: from 350 to
    // 10 is -340, which becomes +20.
    float delta = std::fmod(target - current, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    const float most = turnSpeed * dt;
    // Needs turnSpeed * dt to be non-negative, as std::clamp requires its bounds in order.
    const float turn = std::clamp(delta, -most, most);
    // Sets pitch and roll to zero, leaving the body upright.
    body.setRotation(Quat::euler({0, current + turn, 0}));
    return std::abs(delta - turn) < 0.5f;
}

float moveClear(GameObject& body, Vec3 move, const Walk& walk, std::span<const GameObject* const> ignore) {
    const Engine& engine = body.engine();
    // Moves along m as far as the walls allow, radius short of the first one.
    auto tryMove = [&](Vec3 m, bool all) -> float {
        const float l = length(m);
        if (l < 1e-7f) return 0;
        const Vec3 direction = m / l;
        // Reaches `radius` beyond the step, so a wall that the step would bring too close is
        // noticed as well. The position is read afresh on each call, so the second axis starts
        // where the first ended.
        const auto hit = engine.raycast(Ray{body.position() + up * walk.probeHeight, direction}, l + walk.radius, ignore);
        // The diagonal attempt is all or nothing; stopping short here would return before any
        // sliding was tried.
        if (hit && all) return 0;
        // For a step of 0.5 and radius 0.4, a hit at 0.7 allows 0.3. A hit at 0.3 gives -0.1,
        // clamped to 0 so the walker is not pushed back.
        const float d = hit ? std::clamp(hit->distance - walk.radius, 0.0f, l) : l;
        if (d > 0) body.setPosition(body.position() + direction * d);
        return d;
    };
    move = flat(move);
    if (const float moved = tryMove(move, true); moved > 0) return moved;
    // Something in the way: one axis at a time, the longer first, so that the
    // walker keeps its distance from the wall and slides along it.
    const Vec3 alongX{move.x, 0, 0}, alongZ{0, 0, move.z};
    const bool xFirst = std::abs(move.x) >= std::abs(move.z);
    const float first = tryMove(xFirst ? alongX : alongZ, false);
    // The two legs are added, so sliding 0.3 and 0.4 reports 0.7, not the straight 0.5.
    return first + tryMove(xFirst ? alongZ : alongX, false);
}

float walkTowards(GameObject& body, Vec3 point, const Walk& walk, float dt, std::span<const GameObject* const> ignore) {
    const Vec3 to = flat(point - body.position());
    const float left = length(to);
    if (left < 1e-5f) return 0;
    turnTowards(body, to, walk.turnSpeed, dt);
    // Capped at the distance left so the walker does not overshoot: at speed 2 and dt 0.05 the
    // step is 0.1, or less on arrival. It does not wait for the turn to finish.
    moveClear(body, to * (std::min(left, walk.speed * dt) / left), walk, ignore);
    // Measured after the move, so a blocked walker gets back a distance that hardly shrinks.
    return groundDistance(body.position(), point);
}

}  // namespace fk
