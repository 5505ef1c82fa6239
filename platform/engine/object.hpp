#pragma once
// Scene objects and the components on them.
//
// Objects and components are shared-owned by their scene; everything else
// holds them through Ref<T>, a weak reference that reads as empty once the
// object is destroyed or its scene unloaded, so nothing ever dangles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/math.hpp"

namespace fk {

class Engine;
class Scene;
class GameObject;
class Component;
class Collider;
struct TypeInfo;
struct Sequence;

bool isDestroyed(const GameObject& object);
bool isDestroyed(const Component& component);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    // The referenced object, or null when it was never set or is gone.
    T* get() const {
        T* p = ptr_.lock().get();
        return (p && !isDestroyed(*p)) ? p : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }

    const std::weak_ptr<T>& weak() const { return ptr_; }
    void reset() { ptr_.reset(); }

private:
    std::weak_ptr<T> ptr_;
};

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    // Lifecycle steps the engine calls. Wake and start run once each.
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}

    bool enabled = true;

    GameObject& gameObject() const { return *object_; }
    Engine& engine() const;
    const TypeInfo& type() const { return *type_; }
    uint64_t id() const { return id_; }

    // Enabled and on a live object.
    bool isActiveAndEnabled() const;
    bool woke() const { return woke_; }
    bool started() const { return started_; }

    // Starts a timed sequence owned by this component: its first step runs at
    // once; it ends after its last step or when this component goes away.
    void startSequence(Sequence sequence);

    // Logs, once per component and `what`, that a reference the content
    // should have set is empty; the caller then skips the step that needed it.
    void reportMissing(std::string_view what);

    template <class T>
    Ref<T> ref() {
        return Ref<T>(std::dynamic_pointer_cast<T>(shared_from_this()));
    }

    static constexpr std::size_t noTypeIndex = static_cast<std::size_t>(-1);
    std::size_t typeIndex() const { return typeIndex_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::size_t typeIndex_ = noTypeIndex;  // the registry index of type_, read by componentCast
    uint64_t id_ = 0;
    bool woke_ = false;
    bool started_ = false;
    std::vector<std::string> reported_;
};

// dynamic_cast<T*> for components, remembered per registered type: scene
// walks made every frame test every component of every object.
template <class T>
T* componentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);  // an interface beside Component
    } else {
        if (!c) return nullptr;
        const std::size_t index = c->typeIndex();
        if (index == Component::noTypeIndex) return dynamic_cast<T*>(c);
        static std::vector<signed char> isT;  // by type index: -1 not yet known
        if (index >= isT.size()) isT.resize(index + 1, -1);
        if (isT[index] < 0) isT[index] = dynamic_cast<T*>(c) ? 1 : 0;
        return isT[index] ? static_cast<T*>(c) : nullptr;
    }
}

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string_view tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    // An object is live when it and all its parents are active. Activating an
    // object wakes the components that become live through it.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return live_; }
    void setActive(bool active);

    bool destroyed() const { return destroyed_; }
    Scene& scene() const { return *scene_; }
    Engine& engine() const;

    // Hierarchy. setParent(nullptr) moves the object to the root; with
    // keepWorld the object keeps its place, rotation and scale in the world.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    void setParent(GameObject* parent, bool keepWorld = true);
    // A path of names from the root, "House/Hall/Door".
    std::string path() const;

    // Transform. Rotations are Euler angles in degrees where given as Vec3.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        transformChanged();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = normalized(q);
        transformChanged();
    }
    Vec3 localEulerAngles() const { return localRotation_.toEuler(); }
    void setLocalEulerAngles(Vec3 e) {
        localRotation_ = Quat::euler(e);
        transformChanged();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        transformChanged();
    }

    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    // The maps of inverseTransformPoint and transformPoint, kept (with the
    // world rotation and scale) until this object or a parent moves: for
    // queries that run against every collider each frame.
    const Affine& worldToLocal() const;
    const Affine& localToWorld() const;
    // Turns the object about its own axes by Euler angles in degrees.
    void rotateLocal(Vec3 degrees);

    // Components.
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its live descendants, depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (auto* t = getComponent<T>()) return t;
        for (GameObject* child : children_) {
            if (!includeInactive && !child->activeSelf()) continue;
            if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    Ref<T> getRef() const {
        for (const auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c)) return Ref<T>(t);
        return {};
    }
    // Adds a component by its registered type; it wakes at once when the
    // object is live and the scene is running.
    Component& addComponent(const TypeInfo& type);
    template <class T>
    T& addComponent();

    // Calls the handler of that name on every component of this object that
    // has one (enabled or not). Returns whether any did.
    bool sendMessage(std::string_view handler, int32_t argument = 0);

    Ref<GameObject> ref() { return Ref<GameObject>(shared_from_this()); }

private:
    friend class Scene;
    friend class Engine;
    friend class ColliderIndex;
    friend bool isDestroyed(const GameObject&);
    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    // active_ and every parent's: kept as the hierarchy changes, since it is asked of every collider and component each frame.
    bool live_ = true;
    bool destroyed_ = false;
    bool survivesLoads_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    // Valid only while every parent's are: moving an object clears its own and its subtree's.
    mutable Affine worldToLocal_;
    mutable Affine localToWorld_;
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_;
    mutable bool mapsValid_ = false;
    std::vector<std::shared_ptr<Component>> components_;
    // Place in the scene's order of objects, for its index by name and tag.
    uint64_t order_ = 0;
    // This object's first entry in its scene's collider index, which hears of
    // its moves; the index checks that the entry is still this object's.
    static constexpr uint32_t noColliderEntry = ~uint32_t{0};
    uint32_t colliderEntry_ = noColliderEntry;

    void transformChanged();
    void refreshLive();
    void updateMaps() const;
};

inline bool isDestroyed(const GameObject& object) { return object.destroyed(); }
inline bool isDestroyed(const Component& component) { return component.gameObject().destroyed(); }

}  // namespace fk
