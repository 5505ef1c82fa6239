/*
 * Walks the player to a sought object by turning the view and pushing the stick. start() picks a
 * target among the live ones, and startFor() turns the waypoint graph into a list of positions.
 * Each call of walk() then steers one step along that list; it returns the target on arrival, and
 * null while under way or when it gives up. A non-empty way_ marks a running errand, and walk()
 * ends one through stop(), which empties the list and lets go of the stick.
 */
#include "app/soak/errands.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <string_view>

#include "platform/engine/components.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/navigation.hpp"

namespace fk {

namespace {

// Objects a player hunts for in a house: the keys, the treasure box and the tools.
constexpr std::array<std::string_view, 10> soughtNames = {"treasurebox", "k1", "k2", "k3", "k4",
                                                          "k5", "Hammer", "Lock", "Screw", "Lock2"};

// The way to `target` by the waypoints, over every link, shut or not: a shut
// door on the way is opened through its prompt once the player stands before
// it. The waypoints' positions in walking order, or none.
std::vector<Vec3> wayTo(WaypointGraph& graph, const GameObject& target, const GameObject& player) {
    const GameObject* besideTarget[] = {&target, &player};
    const GameObject* besidePlayer[] = {&player};
    const int to = graph.nearestReachable(centreOf(target), besideTarget);
    const int from = graph.nearestReachable(player.position(), besidePlayer);
    if (to < 0 || from < 0) return {};
    const int count = graph.nodeCount();
    std::vector<std::vector<int>> next(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const GameObject* object = graph.waypoint(i);
        const Waypoint* waypoint = object ? object->getComponent<Waypoint>() : nullptr;
        if (!waypoint) continue;
        // Each link is entered in both directions, so one set on a single waypoint can be walked
        // back too. Two waypoints linking to each other give doubles, which the search skips as
        // already seen.
        for (const WaypointLink& link : waypoint->links) {
            const int j = link.to ? graph.indexOf(*link.to) : -1;
            if (j < 0) continue;
            next[static_cast<std::size_t>(i)].push_back(j);
            next[static_cast<std::size_t>(j)].push_back(i);
        }
    }
    // Breadth first: the fewest waypoints.
    constexpr int unseen = -2;
    // The start gets -1, which also ends the walk back from the target. With links 0-1, 1-2 and
    // 0-2, going from 0 to 2 gives {0, 2}; if both ends share a waypoint, the way is that one
    // point.
    std::vector<int> cameFrom(static_cast<std::size_t>(count), unseen);
    std::deque<int> open{from};
    cameFrom[static_cast<std::size_t>(from)] = -1;
    while (!open.empty() && cameFrom[static_cast<std::size_t>(to)] == unseen) {
        const int i = open.front();
        open.pop_front();
        for (int j : next[static_cast<std::size_t>(i)]) {
            if (cameFrom[static_cast<std::size_t>(j)] != unseen) continue;
            cameFrom[static_cast<std::size_t>(j)] = i;
            open.push_back(j);
        }
    }
    if (cameFrom[static_cast<std::size_t>(to)] == unseen) return {};
    std::vector<Vec3> way;
    for (int i = to; i >= 0; i = cameFrom[static_cast<std::size_t>(i)]) way.push_back(graph.position(i));
    std::reverse(way.begin(), way.end());
    return way;
}

// The nearest lock within `reach` of the player, if any.
const GameObject* lockNear(Engine& engine, Vec3 at, float reach) {
    const GameObject* nearest = nullptr;
    // Starting from `reach` makes it the limit: with 3.5, a lock at exactly 3.5 is not near.
    float best = reach;
    for (const char* name : {"Lock", "Lock2"}) {
        const GameObject* lock = engine.find(name);
        if (!lock) continue;
        const float d = groundDistance(at, centreOf(*lock));
        if (d < best) {
            best = d;
            nearest = lock;
        }
    }
    return nearest;
}

}  // namespace

bool isSought(const GameObject& object) {
    return std::find(soughtNames.begin(), soughtNames.end(), object.name()) != soughtNames.end();
}

WaypointGraph* houseGraph(Scene& scene) {
    WaypointGraph* found = nullptr;
    // The visit goes on after a match, so the test of `found` is what keeps the first graph that
    // has nodes.
    scene.forEachEnabled<WaypointGraph>([&](WaypointGraph& graph) {
        if (!found && graph.nodeCount() > 0) found = &graph;
    });
    return found;
}

bool Errand::start(Hands& hands) {
    std::vector<GameObject*> sought;
    std::vector<float> weights;
    for (const auto& object : hands.engine().scene().objects()) {
        if (object->destroyed() || !object->activeInHierarchy() || !isSought(*object)) continue;
        sought.push_back(object.get());
        // A key weighs four times as much as a lock in the draw.
        weights.push_back(object->name().starts_with("Lock") ? 1.0f : 4.0f);
    }
    return !sought.empty() && startFor(hands, *sought[hands.weighted(weights)]);
}

bool Errand::startFor(Hands& hands, GameObject& target) {
    FirstPersonController* body = hands.walker();
    WaypointGraph* graph = houseGraph(hands.engine().scene());
    if (!body || !graph) return false;
    std::vector<Vec3> way = wayTo(*graph, target, body->gameObject());
    if (way.empty()) return false;
    // Nothing is changed before this point, so a start that fails leaves a running errand as it
    // was.
    target_ = target.ref();
    way_ = std::move(way);
    leg_ = 0;
    until_ = hands.soon(60, 90);
    // With the largest float as the best distance, the first one measured counts as a gain.
    best_ = std::numeric_limits<float>::max();
    gain_ = hands.frame();
    hands.note("errand to \"" + target.name() + "\"");
    ++hands.report().errands;
    return true;
}

// Face the waypoint ahead and walk to it, then on to the next. Stopped by a
// shut door, the player waits before it for a while.
GameObject* Errand::walk(Hands& hands) {
    Engine& e = hands.engine();
    GameObject* target = target_.get();
    FirstPersonController* body = hands.walker();
    // lookSpeed is a divisor below, hence the test for 0. After stop() the target is empty, so
    // this return also keeps way_ from being indexed while it has no points.
    if (!target || !target->activeInHierarchy() || !body || body->lookSpeed == 0 || !kit::state(e).playerControl) {
        stop(hands);
        return nullptr;
    }
    const uint64_t frame = hands.frame();
    const Vec3 at = body->gameObject().position();
    if (frame >= until_ || frame > gain_ + hands.framesFor(12)) {
        // Written before stop(), which clears way_ and with it the count shown here.
        char where[96];
        std::snprintf(where, sizeof where, "errand given up before waypoint %zu of %zu, at %.1f, %.1f", leg_ + 1,
                      way_.size(), at.x, at.z);
        hands.note(where);
        stop(hands);
        return nullptr;
    }
    float left = groundDistance(at, way_[leg_]);
    if (left < 0.35f) {
        if (++leg_ == way_.size()) {
            stop(hands);
            hands.note("errand reached \"" + target->name() + "\"");
            ++hands.report().errandsEnded;
            return target;
        }
        left = groundDistance(at, way_[leg_]);
        best_ = left;
        gain_ = frame;
    } else if (left < best_ - 0.05f) {
        // Only a gain of more than 0.05 restarts the clock, so jitter against a door does not.
        // From a best of 4.00, 3.97 changes nothing and 3.94 counts; slow steps add up, as the
        // best stays at 4.00 until then.
        best_ = left;
        gain_ = frame;
    }
    // Held up for a while: a lock on a door nearby is looked at, for the
    // action button to come up on it.
    const GameObject* lock = frame > gain_ + hands.framesFor(2) ? lockNear(e, at, 3.5f) : nullptr;
    const Vec3 eye = body->camera ? body->camera->position() : at;
    const Vec3 ahead = way_[leg_];
    // A waypoint is looked at from eye height, which keeps the view level; a lock is looked at
    // where it is, up or down.
    const Vec3 look = lock ? centreOf(*lock) : Vec3{ahead.x, eye.y, ahead.z};
    const Vec3 to = look - eye;
    // Yaw is measured from +z towards +x, so a point straight along +x gives 90. Pitch is positive
    // downwards: a lock 1 below the eye and 1 away gives 45.
    const float yaw = std::atan2(to.x, to.z) * radiansToDegrees;
    const float pitch = std::clamp(-std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * radiansToDegrees,
                                   -body->pitchLimit, body->pitchLimit);
    const float turn = wrapDegrees(yaw - body->gameObject().localEulerAngles().y);
    hands.holdLook();
    // A quarter of the remaining turn is asked for at each call, so the view eases in: 40 degrees
    // at a lookSpeed of 2 gives 40 * 0.25 / 2 = 5.
    e.input().setDelta("Mouse X", turn * 0.25f / body->lookSpeed);
    e.input().setDelta("Mouse Y", -(pitch - body->pitch()) * 0.25f / body->lookSpeed);
    e.input().setAxis("Joystick X", 0);
    // The player walks only when facing within 35 degrees of the waypoint, and stands still for a
    // lock. The push shrinks with the distance but not below 0.3, so the last stretch does not
    // stall.
    e.input().setAxis("Joystick Y", !lock && std::abs(turn) < 35 ? std::clamp(left, 0.3f, 1.0f) : 0.0f);
    return nullptr;
}

bool Errand::stop(Hands& hands) {
    // False when no errand was running; the axes are then left alone, as something else may be
    // using them.
    if (way_.empty()) return false;
    way_.clear();
    target_.reset();
    hands.engine().input().setAxis("Joystick X", 0);
    hands.engine().input().setAxis("Joystick Y", 0);
    return true;
}

}  // namespace fk
