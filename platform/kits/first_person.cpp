#include "platform/kits/first_person.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/collider_index.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

namespace {
constexpr float skin = 0.001f;  // the gap kept to a wall, so touching is not overlapping
}

void FirstPersonController::describe(TypeBuilder<FirstPersonController>& t) {
    t.field("camera", &FirstPersonController::camera);
    t.field("walkSpeed", &FirstPersonController::walkSpeed);
    t.field("lookSpeed", &FirstPersonController::lookSpeed);
    t.field("radius", &FirstPersonController::radius);
    t.field("height", &FirstPersonController::height);
    t.field("stepHeight", &FirstPersonController::stepHeight);
    t.field("pitchLimit", &FirstPersonController::pitchLimit);
    t.field("carried", &FirstPersonController::carried);
    t.field("sway", &FirstPersonController::sway);
    t.field("stride", &FirstPersonController::stride);
}

void FirstPersonController::awake() {
    yaw_ = gameObject().localEulerAngles().y;
    if (GameObject* eye = camera.get()) {
        const float x = eye->localEulerAngles().x;
        pitch_ = x > 180 ? x - 360 : x;
    }
    if (GameObject* held = carried.get()) {
        carriedRest_ = held->localPosition();
        carriedKnown_ = true;
    }
}

void FirstPersonController::update() {
    const KitState& kit = kit::state(engine());
    // A frozen game (time scale 0) holds the player still, view and all.
    if (!kit.playerControl || engine().deltaTime() <= 0) return;
    if (!kit.draggingDoor) look();
    const Vec3 before = gameObject().position();
    // Hidden, the player only looks out; the way out is the hiding place's own action.
    if (!kit.hidingPlace.get()) walk();
    const Vec3 after = gameObject().position();
    swing(std::hypot(after.x - before.x, after.z - before.z));
}

void FirstPersonController::swing(float moved) {
    GameObject* held = carried.get();
    if (!held || !carriedKnown_) return;
    const float dt = engine().deltaTime();
    // The swing grows in a step or two and dies away as the player stops.
    const float walking = moved > 1e-5f ? 1.0f : 0.0f;
    swingAmount_ += (walking - swingAmount_) * std::min(1.0f, dt * 6);
    if (stride > 0) swingPhase_ = std::fmod(swingPhase_ + moved / stride * 6.2831853f, 6.2831853f);
    // A figure of eight: aside once a stride, down at each footfall.
    const float aside = std::sin(swingPhase_) * sway * swingAmount_;
    const float down = -std::fabs(std::cos(swingPhase_)) * sway * 0.8f * swingAmount_;
    held->setLocalPosition(carriedRest_ + Vec3{aside, down, 0});
}

void FirstPersonController::look() {
    Engine& e = engine();
    yaw_ = std::fmod(yaw_ + touch::axis(e, "Mouse X") * lookSpeed, 360.0f);
    // Hidden, the player looks out of the place, not round at its back.
    if (const KitState& kit = kit::state(e); kit.hidingPlace.get() && kit.hidLookAround < 180) {
        float off = std::fmod(yaw_ - kit.hidLookYaw + 540.0f, 360.0f) - 180.0f;
        off = std::clamp(off, -kit.hidLookAround, kit.hidLookAround);
        yaw_ = std::fmod(kit.hidLookYaw + off, 360.0f);
    }
    pitch_ = std::clamp(pitch_ - touch::axis(e, "Mouse Y") * lookSpeed, -pitchLimit, pitchLimit);
    gameObject().setLocalEulerAngles({0, yaw_, 0});
    if (GameObject* eye = camera.get()) eye->setLocalEulerAngles({pitch_, 0, 0});
}

// Angles are absolute here: with the default limit, 370 and 95 give a yaw of 10 and a pitch of 80.
void FirstPersonController::setView(float yaw, float pitch) {
    yaw_ = std::fmod(yaw, 360.0f);
    pitch_ = std::clamp(pitch, -pitchLimit, pitchLimit);
    gameObject().setLocalEulerAngles({0, yaw_, 0});
    if (GameObject* eye = camera.get()) eye->setLocalEulerAngles({pitch_, 0, 0});
}

void FirstPersonController::walk() {
    Engine& e = engine();
    const float h = touch::axis(e, "Horizontal"), v = touch::axis(e, "Vertical");
    if (h == 0 && v == 0) return;
    GameObject& body = gameObject();
    // On the ground plane, whatever the camera's pitch.
    Vec3 forward = body.forward(), right = body.right();
    forward.y = 0;
    right.y = 0;
    Vec3 move = normalized(forward) * v + normalized(right) * h;
    // Keeps a diagonal from being faster, while a half push still walks at half speed.
    if (length(move) > 1) move = normalized(move);
    move = move * (walkSpeed * e.deltaTime());

    // One axis at a time, so the body slides along a wall it meets at an angle.
    Vec3 position = body.position();
    // Z is tested from the position X has already reached, so the two moves together cannot cut
    // into a corner. Height is never changed.
    for (int axis : {0, 2}) {
        if (move[axis] == 0) continue;
        position[axis] += clearance(position, axis, move[axis]);
    }
    body.setPosition(position);
}

// Returns a signed distance between 0 and `move`, so both directions can be added to the position
// as they are.
float FirstPersonController::clearance(Vec3 from, int axis, float move) const {
    const int across = axis == 0 ? 2 : 0;
    float allowed = move;
    // Only boxes about the body and its move can stop it.
    auto span = [](float a, float b) { return std::pair{std::min(a, b), std::max(a, b)}; };
    Vec3 low, high;
    std::tie(low.y, high.y) = span(from.y + stepHeight, from.y + height);
    std::tie(low[across], high[across]) = span(from[across] - radius, from[across] + radius);
    const float front = move > 0 ? from[axis] + radius : from[axis] - radius;
    // The search runs from just behind the leading face to two skins past its goal, so a wall that
    // would end up within the skin is found as well.
    std::tie(low[axis], high[axis]) = span(front - (move > 0 ? skin : -skin), front + move + (move > 0 ? 2 : -2) * skin);
    engine().scene().colliders().overlapping(low, high, [&](const ColliderIndex::Entry& e) {
        const BoxCollider& box = *e.collider;
        if (!box.enabled || e.object->destroyed() || !e.object->activeInHierarchy()) return;
        if (box.isTrigger || e.object == &gameObject()) return;
        const Vec3 &min = e.min, &max = e.max;
        // Beside the body's height, or low enough to step onto: not a wall.
        if (max.y <= from.y + stepHeight || min.y >= from.y + height) return;
        if (max[across] <= from[across] - radius || min[across] >= from[across] + radius) return;
        if (move > 0) {
            const float gap = min[axis] - (from[axis] + radius);
            // With a gap of 0.05, a move of 0.1 is cut to 0.049. A box overlapped by more than the
            // skin is passed over, so a body caught inside one can walk out.
            if (gap >= -skin) allowed = std::min(allowed, std::max(0.0f, gap - skin));
        } else {
            const float gap = (from[axis] - radius) - max[axis];
            // The same rule mirrored: allowed is negative here, so the shorter move is the larger
            // number.
            if (gap >= -skin) allowed = std::max(allowed, -std::max(0.0f, gap - skin));
        }
    });
    return allowed;
}

FK_REGISTER_COMPONENT(FirstPersonController);

}  // namespace fk
