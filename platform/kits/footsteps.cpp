/*
 * Adds up the ground distance its object covers and sounds a step per stride, from its own source
 * or the object below.
 */
#include "platform/kits/footsteps.hpp"

#include <array>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void Footsteps::describe(TypeBuilder<Footsteps>& t) {
    t.field("stride", &Footsteps::stride);
    t.field("source", &Footsteps::source);
}

// Without this the first update would measure from the world's origin.
void Footsteps::start() { last_ = gameObject().position(); }

void Footsteps::update() {
    const Vec3 now = gameObject().position();
    const Vec3 moved{now.x - last_.x, 0, now.z - last_.z};
    last_ = now;
    const float d = length(moved);
    // last_ is already updated, so counting resumes from the new place.
    if (d > 3 * stride) return;  // set down elsewhere
    walked_ += d;
    // Half a stride in, the first step: a walk starts with a footfall.
    if (!stepped_ && walked_ >= stride / 2) {
        walked_ -= stride / 2;
        stepped_ = true;
        step();
    } else if (walked_ >= stride) {
        // The remainder carries over, but a frame gives one step at most: 3.0 walked at stride 1.4
        // leaves 0.2.
        walked_ = std::fmod(walked_, stride);
        step();
    }
}

void Footsteps::step() {
    ++steps_;
    if (AudioSource* own = source.get()) {
        own->play();
        return;
    }
    const Ray down{gameObject().position() + Vec3{0, 0.5f, 0}, {0, -1, 0}};
    const std::array<const GameObject*, 1> self{&gameObject()};
    if (const auto hit = engine().raycast(down, 1.0f, self))
        playSoundOn(hit->object);
}

FK_REGISTER_COMPONENT(Footsteps);

}  // namespace fk
