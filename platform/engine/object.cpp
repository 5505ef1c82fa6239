/*
 * Runs the scene tree: which objects are live, where they are in the world, and when their
 * components wake. Changes are pushed down, as refreshLive() and transformChanged() walk into the
 * children and stop where nothing would change. World values are pulled up instead: updateMaps()
 * rebuilds them from the parents when they are next read. Calls that make a subtree live in a
 * running scene update the flags first and then wake it, parents before children.
 */
#include "platform/engine/object.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/engine/scene.hpp"

namespace fk {

namespace {
uint64_t nextComponentId = 1;

// Wakes, in hierarchy order, every component of `object`'s live subtree that
// has not woken yet.
void wakeSubtree(GameObject& object) {
    // Callers have checked that the top object is live, so each object's own flag is enough to
    // skip inactive branches below it.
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
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.emplace_back(what);
    engine().log().warn(type_->name + " on \"" + object_->path() + "\": " + std::string(what) +
                        " is not set; skipped");
}

// ---- GameObject ------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Engine& GameObject::engine() const { return scene_->engine(); }

void GameObject::setName(std::string name) {
    if (name == name_) return;
    // The object leaves the index while its old name is still in place, and enters it again under
    // the new one. setTag() keeps the same order.
    scene_->unindex(*this);
    name_ = std::move(name);
    scene_->index(*this);
}

void GameObject::setTag(std::string_view tag) {
    if (tag == tag_) return;
    scene_->unindex(*this);
    tag_.assign(tag);
    scene_->index(*this);
}

void GameObject::refreshLive() {
    const bool live = active_ && (!parent_ || parent_->live_);
    // The subtree below already agrees with an unchanged value.
    if (live == live_) return;
    live_ = live;
    if (live) scene_->liveGained();
    for (GameObject* child : children_) child->refreshLive();
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshLive();
    // This reads the flag refreshLive() has just set. An object activated below an inactive parent
    // stays asleep until that parent becomes live, and is then reached through the parent's
    // subtree.
    if (active && scene_->running() && activeInHierarchy()) wakeSubtree(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // An object cannot hang below itself.
    for (const GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;
    // The world values must be read before parent_ changes, or they would be worked out against
    // the new parent.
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
    refreshLive();
    transformChanged();

    if (keepWorld) {
        setPosition(worldPosition);
        setRotation(worldRotation);
        // World scale is the product of the scales down the chain, so a world scale of 6 under a
        // parent of 2 needs a local scale of 3. On an axis where the parent's scale is 0 the world
        // value is kept as it is.
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                       divide(worldScale.z, parentScale.z)};
        transformChanged();
    }
    // Only a move from a dormant place to a live one wakes anything.
    if (!wasLive && scene_->running() && activeInHierarchy()) wakeSubtree(*this);
}

std::string GameObject::path() const {
    std::string out = name_;
    for (const GameObject* p = parent_; p; p = p->parent_) out = p->name_ + "/" + out;
    return out;
}

Vec3 GameObject::transformPoint(Vec3 local) const { return localToWorld().apply(local); }

Vec3 GameObject::inverseTransformPoint(Vec3 world) const { return worldToLocal().apply(world); }

Vec3 GameObject::position() const { return localToWorld().offset; }

void GameObject::setPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
    transformChanged();
}

Quat GameObject::rotation() const {
    if (!mapsValid_) updateMaps();
    return worldRotation_;
}

void GameObject::setRotation(Quat world) {
    // World rotation is parent * local, so the parent's inverse goes on the left. Normalizing
    // keeps the quaternion at unit length, which inverse() relies on.
    localRotation_ = normalized(parent_ ? parent_->rotation().inverse() * world : world);
    transformChanged();
}

Vec3 GameObject::lossyScale() const {
    if (!mapsValid_) updateMaps();
    return worldScale_;
}

void GameObject::rotateLocal(Vec3 degrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's.
    localRotation_ = normalized(localRotation_ * Quat::euler(degrees));
    transformChanged();
}

void GameObject::transformChanged() {
    // Valid maps below invalid ones cannot exist, so an invalid object's subtree is already clear.
    if (!mapsValid_) return;
    mapsValid_ = false;
    // Reached only when the maps go from valid to invalid, so several moves between two reads
    // notify the scene once.
    if (colliderEntry_ != noColliderEntry) scene_->colliderMoved(*this);
    for (GameObject* child : children_) child->transformChanged();
}

const Affine& GameObject::worldToLocal() const {
    if (!mapsValid_) updateMaps();
    return worldToLocal_;
}

const Affine& GameObject::localToWorld() const {
    if (!mapsValid_) updateMaps();
    return localToWorld_;
}

void GameObject::updateMaps() const {
    // This level's step of transformPoint (scale, rotate, move) and of
    // inverseTransformPoint (unmove, unrotate, divide by the scale, a zero
    // scale giving 0 on its axis).
    auto inverse = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
    // The local axes as seen from the parent. They are the columns of the rotation, and the rows
    // of its inverse.
    const Vec3 axes[3] = {localRotation_ * Vec3{1, 0, 0}, localRotation_ * Vec3{0, 1, 0}, localRotation_ * Vec3{0, 0, 1}};
    const float scale[3] = {localScale_.x, localScale_.y, localScale_.z};
    Affine toParent;
    Affine fromParent;
    for (int i = 0; i < 3; ++i) {
        toParent.row[i] = Vec3{axes[0][i] * scale[0], axes[1][i] * scale[1], axes[2][i] * scale[2]};
        fromParent.row[i] = axes[i] * inverse(scale[i]);
    }
    toParent.offset = localPosition_;
    // Undoing p -> L * p + t gives q -> M * q - M * t, with M the inverse of L, so the rows must
    // be filled in before this.
    fromParent.offset = -fromParent.linear(localPosition_);
    // Asking the parent for its map brings the whole chain above up to date first, so an object
    // never has valid maps below an invalid parent.
    localToWorld_ = parent_ ? parent_->localToWorld().after(toParent) : toParent;
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    worldScale_ = parent_ ? scaled(parent_->lossyScale(), localScale_) : localScale_;
    worldToLocal_ = parent_ ? fromParent.after(parent_->worldToLocal()) : fromParent;
    mapsValid_ = true;
}

Component& GameObject::addComponent(const TypeInfo& type) {
    std::shared_ptr<Component> component = type.create();
    component->object_ = this;
    component->type_ = &type;
    component->typeIndex_ = type.index;
    component->id_ = nextComponentId++;
    components_.push_back(component);
    scene_->changed();
    // The links, type and id are set by now, because awake() may use them or look this component
    // up on its object.
    if (scene_->running() && activeInHierarchy() && !destroyed_) Engine::wake(*component);
    return *component;
}

bool GameObject::sendMessage(std::string_view handler, int32_t argument) {
    bool handled = false;
    // Looping over a copy stays valid if a handler adds a component; the new one does not get this
    // message.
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
