#pragma once
// A scene's box colliders by place, so that rays and overlap queries look at
// the few colliders near them instead of every collider of the house.
//
// The colliders that stand still (walls, floors, furniture) sit in a
// bounding-volume hierarchy built once; the ones that move (doors, bodies,
// the player, the monster) are kept in a short list of their own, tested one
// by one. A collider joins that list the first time its object moves, and
// the object's transform tells the index of every move, so bounds are
// renewed only for what moved. The index is rebuilt when colliders came or
// went. Whether a collider is enabled, on a live object or a trigger is read
// when it is visited, so those may change at any time; a box's centre and
// size are read into its bounds when it was indexed or last moved.
//
// Queries visit candidates in no particular order; callers that need the
// scene's order use Entry::order.
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/components.hpp"
#include "platform/engine/math.hpp"

namespace fk {

class GameObject;
class Scene;

class ColliderIndex {
public:
    struct Entry {
        BoxCollider* collider;
        GameObject* object;
        Vec3 min, max;   // the collider's world bounds (BoxCollider::worldBounds)
        uint32_t order;  // place in the scene's walk of box colliders
        bool moving;     // in the list of moving colliders, not in the tree
        bool dirty;      // moved since its bounds were taken
    };

    // Brings the index up to date with the scene: rebuilt when its box
    // colliders came or went, bounds renewed for those that moved.
    void sync(const Scene& scene, uint64_t sceneVersion);
    // The object's transform changed: its colliders' bounds are out of date.
    void moved(GameObject& object);

    const std::vector<Entry>& entries() const { return entries_; }
    // Entries of trigger volumes, in scene order.
    const std::vector<uint32_t>& triggers() const { return triggers_; }
    // The entries of `object`'s own colliders: [first, end).
    std::pair<uint32_t, uint32_t> entriesOf(const GameObject& object) const;

    // Visits every entry whose bounds touch the box [min, max].
    template <class Visit>
    void overlapping(Vec3 min, Vec3 max, Visit&& visit) const;
    // Visits every entry whose bounds the ray may touch within `reach`;
    // visit returns the reach still of interest (the nearest hit so far),
    // so that farther parts of the house are skipped.
    template <class Visit>
    void alongRay(const Ray& ray, float reach, Visit&& visit) const;

private:
    struct Node {
        Vec3 min, max;        // bounds of everything below, widened by slack_
        uint32_t first = 0;   // leaf: first of `count` in leafEntries_; inner: the right child
        uint32_t count = 0;   // 0 for an inner node, whose left child follows it
        int axis = 0;         // inner: the axis split, the left child holding the lower side
    };
    void rebuild(const Scene& scene, uint64_t sceneVersion);
    void refresh(Entry& entry);
    uint32_t buildNode(uint32_t begin, uint32_t end);

    uint64_t sceneVersion_ = ~uint64_t{0};
    // How far bounds are widened before they are compared: rounding at the size of the house.
    float slack_ = 0;
    std::vector<Entry> entries_;
    std::vector<uint32_t> triggers_;
    std::vector<uint32_t> movingEntries_;
    std::vector<uint32_t> dirtyEntries_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> leafEntries_;
    std::vector<BoxCollider*> scratch_;
};

namespace detail {
// Bounds are widened a little before they are compared, so that rounding
// never drops a collider whose own test would have hit.
inline Vec3 widened(Vec3 v, float by) { return {v.x + by, v.y + by, v.z + by}; }
inline float slackFor(Vec3 min, Vec3 max) {
    float most = 0;
    for (int i = 0; i < 3; ++i) most = std::max(most, std::max(std::abs(min[i]), std::abs(max[i])));
    return 1e-3f + 1e-5f * most;
}

inline bool boxesTouch(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}
// A ray made ready for many box tests.
struct RayProbe {
    explicit RayProbe(const Ray& ray) : origin(ray.origin) {
        for (int axis = 0; axis < 3; ++axis) {
            along[axis] = std::abs(ray.direction[axis]) < 1e-12f;
            inverse[axis] = along[axis] ? 0 : 1 / ray.direction[axis];
        }
    }
    Vec3 origin, inverse;
    bool along[3];  // parallel to the slabs across this axis
};
// Whether the ray meets the box within [0, reach].
inline bool rayMeets(const RayProbe& ray, const Vec3& min, const Vec3& max, float reach) {
    float tNear = 0, tFar = reach;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis];
        if (ray.along[axis]) {
            if (o < min[axis] || o > max[axis]) return false;
            continue;
        }
        float t1 = (min[axis] - o) * ray.inverse[axis], t2 = (max[axis] - o) * ray.inverse[axis];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    return true;
}
}  // namespace detail

template <class Visit>
void ColliderIndex::overlapping(Vec3 min, Vec3 max, Visit&& visit) const {
    const float slack = std::max(slack_, detail::slackFor(min, max));
    const Vec3 qMin = detail::widened(min, -slack), qMax = detail::widened(max, slack);
    for (uint32_t i : movingEntries_) {
        const Entry& e = entries_[i];
        if (detail::boxesTouch(qMin, qMax, e.min, e.max)) visit(e);
    }
    if (nodes_.empty()) return;
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        if (!detail::boxesTouch(qMin, qMax, node.min, node.max)) continue;
        if (node.count > 0) {
            for (uint32_t k = node.first; k < node.first + node.count; ++k) {
                const Entry& e = entries_[leafEntries_[k]];
                if (!e.moving && detail::boxesTouch(qMin, qMax, e.min, e.max)) visit(e);
            }
            continue;
        }
        const uint32_t self = static_cast<uint32_t>(&node - nodes_.data());
        stack[top++] = node.first;
        stack[top++] = self + 1;
    }
}

template <class Visit>
void ColliderIndex::alongRay(const Ray& ray, float reach, Visit&& visit) const {
    if (!(reach >= 0)) return;
    const detail::RayProbe probe(ray);
    // A little past the nearest hit so far: an equal distance may still win by scene order.
    auto meets = [&](const Vec3& min, const Vec3& max) { return detail::rayMeets(probe, min, max, reach + slack_); };
    for (uint32_t i : movingEntries_) {
        const Entry& e = entries_[i];
        if (meets(detail::widened(e.min, -slack_), detail::widened(e.max, slack_)))
            reach = std::min(reach, static_cast<float>(visit(e)));
    }
    if (nodes_.empty()) return;
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        if (!meets(node.min, node.max)) continue;
        if (node.count > 0) {
            for (uint32_t k = node.first; k < node.first + node.count; ++k) {
                const Entry& e = entries_[leafEntries_[k]];
                if (!e.moving && meets(detail::widened(e.min, -slack_), detail::widened(e.max, slack_)))
                    reach = std::min(reach, static_cast<float>(visit(e)));
            }
            continue;
        }
        // The nearer child is taken first, so that a near hit skips what lies behind it.
        const uint32_t left = static_cast<uint32_t>(&node - nodes_.data()) + 1, right = node.first;
        const bool leftFirst = ray.direction[node.axis] >= 0;
        stack[top++] = leftFirst ? right : left;
        stack[top++] = leftFirst ? left : right;
    }
}

}  // namespace fk
