#include "platform/engine/scene.hpp"

#include <algorithm>
#include <functional>

namespace fk {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    // Everything still here goes with the scene: references to it read as empty.
    for (const auto& object : objects_) object->destroyed_ = true;
}

GameObject& Scene::createObject(std::string name, GameObject* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    objects_.push_back(object);
    changed();
    if (parent) object->setParent(parent, false);
    return *object;
}

GameObject* Scene::find(std::string_view name) const {
    for (const auto& object : objects_)
        if (!object->destroyed_ && object->name() == name && object->activeInHierarchy()) return object.get();
    return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (const auto& object : objects_)
        if (!object->destroyed_ && object->tag() == tag && object->activeInHierarchy()) return object.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& object : objects_)
        if (!object->destroyed_ && object->tag() == tag && object->activeInHierarchy()) out.push_back(object.get());
    return out;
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
    for (const auto& object : objects_) {
        if (object->destroyed_) continue;
        const GameObject* o = object.get();
        bool match = true;
        for (auto it = names.rbegin(); it != names.rend(); ++it, o = o->parent()) {
            if (!o || o->name() != *it) {
                match = false;
                break;
            }
        }
        if (match) out.push_back(object.get());
    }
    return out;
}

std::size_t Scene::nextListSlot() {
    static std::size_t next = 0;
    return next++;
}

void Scene::adopt(std::shared_ptr<GameObject> object) {
    Scene* from = object->scene_;
    std::function<void(GameObject&)> move = [&](GameObject& o) {
        o.scene_ = this;
        if (from && from != this) {
            auto& list = from->objects_;
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
            if (it != list.end()) {
                objects_.push_back(*it);
                list.erase(it);
            }
        }
        for (GameObject* child : o.children()) move(*child);
    };
    if (from == this) return;
    move(*object);
    changed();
    if (from) from->changed();
}

void Scene::purge() {
    if (std::erase_if(objects_, [](const auto& object) { return object->destroyed_; }) > 0) changed();
}

}  // namespace fk
