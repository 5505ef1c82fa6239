/*
 * Keeps a scene's objects in order and holds the lookups derived from that list in step with it.
 * The name and tag indexes are updated as objects are appended or removed, while version counters
 * tell the cached component lists and the collider index that they are out of date. Destroyed
 * objects are first only flagged and passed over by lookups; purge later drops them. Code that
 * changes the list must also update the indexes and call changed(), or the caches keep pointers to
 * objects that are gone.
 */
#include "platform/engine/scene.hpp"

#include <algorithm>
#include <functional>

#include "platform/engine/collider_index.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    // Everything still here goes with the scene: references to it read as empty.
    for (const auto& object : objects_) object->destroyed_ = true;
}

GameObject& Scene::createObject(std::string name, GameObject* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    // The reference outlasts the move and later growth of the list, because the list holds
    // pointers to objects.
    GameObject& made = *object;
    append(std::move(object));
    changed();
    if (parent) made.setParent(parent, false);
    return made;
}

void Scene::append(std::shared_ptr<GameObject> object) {
    object->scene_ = this;
    // Must be set before index(), which sorts by it. Numbers are not reused within a scene.
    object->order_ = nextOrder_++;
    objects_.push_back(std::move(object));
    index(*objects_.back());
}

void Scene::index(GameObject& object) {
    // Appended objects come last, so this is mostly a push at the end.
    for (ObjectsByText* map : {&byName_, &byTag_}) {
        auto& list = (*map)[map == &byName_ ? object.name() : object.tag()];
        // An object with order 3 joining a list that holds 1 and 5 goes between them.
        list.insert(std::upper_bound(list.begin(), list.end(), &object,
                                     [](const GameObject* a, const GameObject* b) { return a->order_ < b->order_; }),
                    &object);
    }
}

// Call this while the object still has the name, tag and order it was indexed under; all three are
// used to find its entries.
void Scene::unindex(GameObject& object) {
    for (ObjectsByText* map : {&byName_, &byTag_}) {
        auto it = map->find(map == &byName_ ? object.name() : object.tag());
        if (it == map->end()) continue;
        auto& list = it->second;
        auto at = std::lower_bound(list.begin(), list.end(), object.order_,
                                   [](const GameObject* a, uint64_t order) { return a->order_ < order; });
        if (at != list.end() && *at == &object) list.erase(at);
        // Dropping empty lists keeps the maps from collecting every text ever used.
        if (list.empty()) map->erase(it);
    }
}

GameObject* Scene::firstLive(const ObjectsByText& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    for (GameObject* object : it->second)
        if (!object->destroyed_ && object->activeInHierarchy()) return object;
    return nullptr;
}

GameObject* Scene::find(std::string_view name) const { return firstLive(byName_, name); }

GameObject* Scene::findWithTag(std::string_view tag) const { return firstLive(byTag_, tag); }

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return out;
    for (GameObject* object : it->second)
        if (!object->destroyed_ && object->activeInHierarchy()) out.push_back(object);
    return out;
}

const ColliderIndex& Scene::colliders() const {
    // Built on the first query, so a scene that is never queried keeps no index and colliderMoved
    // does nothing.
    if (!colliders_) colliders_ = std::make_unique<ColliderIndex>();
    colliders_->sync(*this, version_);
    return *colliders_;
}

const std::vector<Component*>& Scene::stepped() {
    // A component without a type is kept, as nothing says whether it steps.
    auto needed = [](const Component& c) { return !c.started_ || !c.type_ || c.type_->steps; };
    if (steppedVersion_ != version_ || steppedLiveVersion_ != liveVersion_) {
        steppedVersion_ = version_;
        steppedLiveVersion_ = liveVersion_;
        stepped_.clear();
        for (const auto& object : objects_) {
            if (object->destroyed_ || !object->live_) continue;
            for (const auto& c : object->components())
                if (needed(*c)) stepped_.push_back(c.get());
        }
    } else {
        // With both versions unchanged the list can only shrink, by components that have started
        // and have no step. Whether their objects are still live is not checked again here.
        std::erase_if(stepped_, [&](const Component* c) { return !needed(*c); });
    }
    return stepped_;
}

void Scene::colliderMoved(GameObject& object) {
    if (colliders_) colliders_->moved(object);
}

std::vector<GameObject*> Scene::matchPath(std::string_view path) const {
    std::vector<std::string_view> names;
    while (true) {
        auto slash = path.find('/');
        names.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    std::vector<GameObject*> out;
    // Only objects with the path's last name can match: those of the index, in scene order.
    auto named = byName_.find(names.back());
    if (named == byName_.end()) return out;
    for (GameObject* object : named->second) {
        if (object->destroyed_) continue;
        const GameObject* o = object;
        bool match = true;
        // Walks up from the candidate as the names run backwards. "Hall/Door" accepts a Door under
        // Hall whatever stands above Hall; running out of parents before names is a mismatch.
        for (auto it = names.rbegin(); it != names.rend(); ++it, o = o->parent()) {
            if (!o || o->name() != *it) {
                match = false;
                break;
            }
        }
        if (match) out.push_back(object);
    }
    return out;
}

std::size_t Scene::nextListSlot() {
    // One count for all scenes, so a component type has the same slot in each.
    static std::size_t next = 0;
    return next++;
}

void Scene::adopt(std::shared_ptr<GameObject> object) {
    Scene* from = object->scene_;
    std::function<void(GameObject&)> move = [&](GameObject& o) {
        std::shared_ptr<GameObject> kept;
        if (from) {
            auto& list = from->objects_;
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
            if (it != list.end()) {
                // Holds the object while it is between lists; erasing could otherwise drop its
                // last owner.
                kept = *it;
                // Has to precede append, which overwrites the order this search relies on.
                from->unindex(o);
                list.erase(it);
            }
        }
        if (kept) append(std::move(kept));
        else o.scene_ = this;
        for (GameObject* child : o.children()) move(*child);
    };
    // Without this, the subtree would be moved to the end of its own scene's order.
    if (from == this) return;
    move(*object);
    changed();
    if (from) from->changed();
}

void Scene::purge() {
    const auto gone = std::erase_if(objects_, [this](const auto& object) {
        // Done while the object still exists, since the indexes hold plain pointers.
        if (object->destroyed_) unindex(*object);
        return object->destroyed_;
    });
    if (gone > 0) changed();
}

}  // namespace fk
