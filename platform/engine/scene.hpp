#pragma once
// A loaded scene: its objects in the order they were made, which is also the
// order in which their components are woken, started and stepped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/object.hpp"

namespace fk {

class Engine;
class ColliderIndex;

class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    // True once the scene's wake and start steps have run; objects and
    // components made or activated from then on wake at once.
    bool running() const { return running_; }

    GameObject& createObject(std::string name, GameObject* parent = nullptr);

    // Lookups find live objects only: the first in the scene's order. They go
    // through an index by name and by tag, kept as objects come, go and are renamed or retagged.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;

    // Objects named by a path of names ("House/Hall/Door", or just "Door"),
    // matched from the end, live or not. Content references go through this.
    std::vector<GameObject*> matchPath(std::string_view path) const;

    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

    // The scene's box colliders by place, brought up to date (physics queries).
    const ColliderIndex& colliders() const;

    // In walk order, the components on live objects that the frame's walk
    // must see: those with a per-frame step of their own, and those that
    // have not started yet. Components without a step leave the list once
    // started; the list is made again when objects become live.
    const std::vector<Component*>& stepped();

    // Every component of a live object that is enabled, in walk order.
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        forEachEnabled<T>([&](T& t) { out.push_back(&t); });
        return out;
    }
    // The same walk without building a list, for queries made every frame.
    template <class T, class Visit>
    void forEachEnabled(Visit&& visit) const {
        forEach<T>([&](T& t, Component& c) {
            if (c.enabled && c.gameObject().activeInHierarchy()) visit(t);
        });
    }
    // Every component of type T of the scene's objects, live or not, enabled
    // or not, in walk order; visit(T&, Component&) sees each. The walk visits
    // only components of type T: the scene keeps a list of them per type,
    // made again after objects or components came or went.
    template <class T, class Visit>
    void forEach(Visit&& visit) const {
        const auto& items = listOf<T>().items;
        // By index: a visit may add objects, and the list is then made again in place.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto [t, c] = items[i];
            if (!c->gameObject().destroyed()) visit(*t, *c);
        }
    }

private:
    friend class Engine;
    friend class GameObject;
    // Takes an object (and its subtree) from another scene: objects that
    // survive a load move into the new scene.
    void adopt(std::shared_ptr<GameObject> object);
    // Drops destroyed objects from the list.
    void purge();
    // Objects or components came or went: the lists by type are out of date.
    void changed() { ++version_; }
    // An object became live: the list of stepped components is out of date.
    void liveGained() { ++liveVersion_; }
    // An object with colliders in the index moved.
    void colliderMoved(GameObject& object);

    // Objects by name and by tag, each list in the scene's order.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using ObjectsByText = std::unordered_map<std::string, std::vector<GameObject*>, TextHash, std::equal_to<>>;
    void append(std::shared_ptr<GameObject> object);
    void index(GameObject& object);
    void unindex(GameObject& object);
    static GameObject* firstLive(const ObjectsByText& map, std::string_view key);

    struct ListBase {
        virtual ~ListBase() = default;
        uint64_t version = ~uint64_t{0};
    };
    template <class T>
    struct List : ListBase {
        std::vector<std::pair<T*, Component*>> items;
    };
    static std::size_t nextListSlot();
    template <class T>
    static std::size_t listSlot() {
        static const std::size_t slot = nextListSlot();
        return slot;
    }
    template <class T>
    const List<T>& listOf() const {
        const std::size_t slot = listSlot<T>();
        if (slot >= lists_.size()) lists_.resize(slot + 1);
        if (!lists_[slot]) lists_[slot] = std::make_unique<List<T>>();
        auto& list = static_cast<List<T>&>(*lists_[slot]);
        if (list.version != version_) {
            list.items.clear();
            for (const auto& object : objects_)
                for (const auto& c : object->components())
                    if (T* t = componentCast<T>(c.get())) list.items.emplace_back(t, c.get());
            list.version = version_;
        }
        return list;
    }

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    bool running_ = false;
    std::vector<std::shared_ptr<GameObject>> objects_;
    uint64_t nextOrder_ = 0;
    ObjectsByText byName_;
    ObjectsByText byTag_;
    mutable std::unique_ptr<ColliderIndex> colliders_;
    std::vector<Component*> stepped_;
    uint64_t steppedVersion_ = ~uint64_t{0};
    uint64_t liveVersion_ = 0;
    uint64_t steppedLiveVersion_ = ~uint64_t{0};
    uint64_t version_ = 0;
    mutable std::vector<std::unique_ptr<ListBase>> lists_;  // by list slot
};

}  // namespace fk
