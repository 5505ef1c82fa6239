/*
 * Implements the object hierarchy and decides when components wake. Each object stores only its
 * local transform; world position, rotation and scale are worked out on request by walking up the
 * parents. Activating an object, hanging it under another parent and adding a component can all
 * wake components, and each does so only while the scene is running and the object's whole parent
 * chain is active. The subtree walk skips components that already woke, so switching an object off
 * and on does not wake them twice.
 */
#include "platform/object.hpp"

#include <algorithm>

#include "platform/engine.hpp"
#include "platform/reflection.hpp"
#include "platform/scene.hpp"

namespace fk {

namespace {
uint64_t nextComponentId = 1;

// Wakes, in hierarchy order, every component of `object`'s live subtree that
// has not woken yet.
void wakeSubtree(GameObject& object) {
    if (!object.activeSelf() || object.destroyed()) return;
    // Copies: a wake step may add components or children.
    auto components = object.components();
    for (const auto& component : components) {
        if (!component->woke()) {
            Engine::wake(*component);
        }
    }
    auto children = object.children();
    for (GameObject* child : children) wakeSubtree(*child);
}
}  // namespace

// ---- Component -------------------------------------------------------------

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled && !object_->destroyed() && object_->activeInHierarchy(); }

void Component::startSequence(Sequence sequence) { engine().sequences().start(*this, std::move(sequence)); }

void Component::reportMissing(std::string_view what) {
    // Each missing name is logged once per component, so a check repeated every frame does not
    // flood the log.
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.emplace_back(what);
    engine().log().warn(type_->name + " on \"" + object_->path() + "\": " + std::string(what) +
                        " is not set; skipped");
}

// ---- GameObject ------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Engine& GameObject::engine() const { return scene_->engine(); }

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active && scene_->running() && activeInHierarchy()) wakeSubtree(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // An object cannot hang below itself.
    for (const GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;
    // World values are read before the link changes, because they are computed through the current
    // parent.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    const Vec3 worldScale = lossyScale();
    const bool wasLive = activeInHierarchy();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);

    if (keepWorld) {
        // This converts through parent_, so it must come after the new link is in place.
        setPosition(worldPosition);
        setRotation(worldRotation);
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        // A parent axis scaled to zero cannot be divided out, so the world value is kept.
        // Otherwise a world scale of 6 under a parent scale of 2 gives a local 3.
        auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                       divide(worldScale.z, parentScale.z)};
    }
    if (!wasLive && scene_->running() && activeInHierarchy()) wakeSubtree(*this);
}

std::string GameObject::path() const {
    std::string out = name_;
    for (const GameObject* p = parent_; p; p = p->parent_) out = p->name_ + "/" + out;
    return out;
}

Vec3 GameObject::transformPoint(Vec3 local) const {
    // Scale, then rotation, then translation. Unrotated at (5, 0, 0) with scale 2, the local point
    // (1, 0, 0) lands at (7, 0, 0) in the parent.
    Vec3 inParent = localPosition_ + localRotation_ * scaled(localScale_, local);
    return parent_ ? parent_->transformPoint(inParent) : inParent;
}

Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
    // Undoes transformPoint in reverse order, outermost parent first. An axis with zero scale has
    // no inverse and yields 0.
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vec3 v = localRotation_.inverse() * (inParent - localPosition_);
    auto divide = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {divide(v.x, localScale_.x), divide(v.y, localScale_.y), divide(v.z, localScale_.z)};
}

Vec3 GameObject::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void GameObject::setPosition(Vec3 world) { localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world; }

Quat GameObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void GameObject::setRotation(Quat world) {
    // Normalizing keeps rounding errors from building up over many turns.
    localRotation_ = normalized(parent_ ? parent_->rotation().inverse() * world : world);
}

Vec3 GameObject::lossyScale() const { return parent_ ? scaled(parent_->lossyScale(), localScale_) : localScale_; }

// Multiplying on the right turns the object about its own axes, not its parent's.
void GameObject::rotateLocal(Vec3 degrees) { localRotation_ = normalized(localRotation_ * Quat::euler(degrees)); }

Component& GameObject::addComponent(const TypeInfo& type) {
    std::shared_ptr<Component> component = type.create();
    component->object_ = this;
    component->type_ = &type;
    component->id_ = nextComponentId++;
    components_.push_back(component);
    // Owner, type and id are set before waking, since engine() goes through object_.
    if (scene_->running() && activeInHierarchy() && !destroyed_) Engine::wake(*component);
    return *component;
}

bool GameObject::sendMessage(std::string_view handler, int32_t argument) {
    bool handled = false;
    // Iterates over a copy, so a handler may add components without upsetting the loop.
    auto components = components_;
    for (const auto& component : components) {
        if (const HandlerInfo* h = component->type().handler(handler)) {
            h->call(*component, argument);
            handled = true;
        }
    }
    return handled;
}

}  // namespace fk
