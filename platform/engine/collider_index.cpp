#include "platform/engine/collider_index.hpp"

#include <algorithm>
#include <limits>

#include "platform/engine/scene.hpp"

namespace fk {

namespace {
// Colliders per leaf of the tree: a few box tests are cheaper than another level.
constexpr uint32_t leafSize = 4;

bool ownsBody(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o->getComponent<Rigidbody>()) return true;
    return false;
}
}  // namespace

void ColliderIndex::sync(const Scene& scene, uint64_t sceneVersion) {
    if (sceneVersion != sceneVersion_) rebuild(scene, sceneVersion);
    for (uint32_t i : dirtyEntries_) refresh(entries_[i]);
    dirtyEntries_.clear();
}

void ColliderIndex::refresh(Entry& entry) {
    entry.collider->worldBounds(entry.min, entry.max);
    entry.dirty = false;
    slack_ = std::max(slack_, detail::slackFor(entry.min, entry.max));
}

void ColliderIndex::moved(GameObject& object) {
    auto [first, end] = entriesOf(object);
    for (uint32_t i = first; i < end; ++i) {
        Entry& e = entries_[i];
        if (!e.moving) {
            // It moves after all: out of the tree (its leaf skips it) and into the list.
            e.moving = true;
            movingEntries_.push_back(i);
        }
        if (!e.dirty) {
            e.dirty = true;
            dirtyEntries_.push_back(i);
        }
    }
}

std::pair<uint32_t, uint32_t> ColliderIndex::entriesOf(const GameObject& object) const {
    const uint32_t first = object.colliderEntry_;
    if (first >= entries_.size() || entries_[first].object != &object) return {0, 0};
    uint32_t end = first;
    while (end < entries_.size() && entries_[end].object == &object) ++end;
    return {first, end};
}

void ColliderIndex::rebuild(const Scene& scene, uint64_t sceneVersion) {
    sceneVersion_ = sceneVersion;
    // Objects or components came or went; the colliders may be the same ones.
    scratch_.clear();
    scene.forEach<BoxCollider>([&](BoxCollider& box, Component&) { scratch_.push_back(&box); });
    bool same = scratch_.size() == entries_.size();
    for (std::size_t i = 0; same && i < scratch_.size(); ++i) same = entries_[i].collider == scratch_[i];
    if (same) return;

    entries_.clear();
    triggers_.clear();
    movingEntries_.clear();
    dirtyEntries_.clear();
    // The walk gives one object's colliders one after the other.
    for (BoxCollider* box : scratch_) {
        GameObject& object = box->gameObject();
        const uint32_t i = static_cast<uint32_t>(entries_.size());
        Entry e{box, &object, {}, {}, i, ownsBody(object), false};
        box->worldBounds(e.min, e.max);
        entries_.push_back(e);
        if (i == 0 || entries_[i - 1].object != &object) object.colliderEntry_ = i;
        if (box->isTrigger) triggers_.push_back(i);
        if (e.moving) movingEntries_.push_back(i);
    }
    leafEntries_.clear();
    slack_ = 0;
    for (const Entry& e : entries_) {
        slack_ = std::max(slack_, detail::slackFor(e.min, e.max));
        if (!e.moving) leafEntries_.push_back(e.order);
    }
    nodes_.clear();
    if (!leafEntries_.empty()) buildNode(0, static_cast<uint32_t>(leafEntries_.size()));
}

uint32_t ColliderIndex::buildNode(uint32_t begin, uint32_t end) {
    const uint32_t self = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    // From the infinities, so that a box with no place in the world (not a number) widens nothing.
    constexpr float far = std::numeric_limits<float>::infinity();
    Vec3 min{far, far, far}, max = -min, centreMin = min, centreMax = max;
    for (uint32_t k = begin; k < end; ++k) {
        const Entry& e = entries_[leafEntries_[k]];
        const Vec3 centre = (e.min + e.max) * 0.5f;
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], e.min[i]);
            max[i] = std::max(max[i], e.max[i]);
            centreMin[i] = std::min(centreMin[i], centre[i]);
            centreMax[i] = std::max(centreMax[i], centre[i]);
        }
    }
    nodes_[self].min = detail::widened(min, -slack_);
    nodes_[self].max = detail::widened(max, slack_);
    if (end - begin <= leafSize) {
        nodes_[self].first = begin;
        nodes_[self].count = end - begin;
        return self;
    }
    // Split at the median of the centres along the axis where they spread most.
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (centreMax[i] - centreMin[i] > centreMax[axis] - centreMin[axis]) axis = i;
    const uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(leafEntries_.begin() + begin, leafEntries_.begin() + middle, leafEntries_.begin() + end,
                     [&](uint32_t a, uint32_t b) {
                         return entries_[a].min[axis] + entries_[a].max[axis] < entries_[b].min[axis] + entries_[b].max[axis];
                     });
    buildNode(begin, middle);  // the left child, at self + 1
    const uint32_t right = buildNode(middle, end);
    nodes_[self].first = right;
    nodes_[self].count = 0;
    nodes_[self].axis = axis;
    return self;
}

}  // namespace fk
