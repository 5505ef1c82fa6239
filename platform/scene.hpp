#pragma once
// A loaded scene: its objects in the order they were made, which is also the
// order in which their components are woken, started and stepped.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.hpp"

namespace fk {

class Engine;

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

    // Lookups find live objects only.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;

    // Objects named by a path of names ("House/Hall/Door", or just "Door"),
    // matched from the end, live or not. Content references go through this.
    std::vector<GameObject*> matchPath(std::string_view path) const;

    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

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
        for (const auto& object : objects_) {
            if (object->destroyed() || !object->activeInHierarchy()) continue;
            for (const auto& c : object->components())
                if (auto* t = componentCast<T>(c.get()); t && c->enabled) visit(*t);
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

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    bool running_ = false;
    std::vector<std::shared_ptr<GameObject>> objects_;
};

}  // namespace fk
