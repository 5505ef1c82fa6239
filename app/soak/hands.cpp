/*
 * Turns seconds into frame deadlines, draws weighted choices from the engine's generator and does
 * the angle and position arithmetic for aiming. Deadlines are absolute frame numbers, which
 * callers compare with frame().
 */
#include "app/soak/hands.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/kits/first_person.hpp"

namespace fk {

uint64_t Hands::framesFor(float seconds) const {
    return static_cast<uint64_t>(std::max(1.0, std::round(static_cast<double>(seconds) / engine_->fixedFrameTime())));
}

uint64_t Hands::soon(float minSeconds, float maxSeconds) {
    return frame() + framesFor(minSeconds + (maxSeconds - minSeconds) * random());
}

// Weights {1, 6, 1} and a roll of 4: 4 is not below 1, the 3 left is below 6, so index 1.
int Hands::weighted(const std::vector<float>& weights) {
    float total = 0;
    for (float w : weights) total += w;
    float roll = random() * total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (roll < weights[i]) return static_cast<int>(i);
        roll -= weights[i];
    }
    return static_cast<int>(weights.size()) - 1;
}

FirstPersonController* Hands::walker() const {
    FirstPersonController* found = nullptr;
    engine_->scene().forEachEnabled<FirstPersonController>([&](FirstPersonController& c) {
        if (!found && c.camera.get()) found = &c;
    });
    return found;
}

void Hands::holdLook() {
    if (lookHeld_) return;
    engine_->input().press("look");
    lookHeld_ = true;
}

void Hands::releaseLook() {
    if (!lookHeld_) return;
    engine_->input().release("look");
    lookHeld_ = false;
}

Vec3 centreOf(const GameObject& object) {
    if (const BoxCollider* box = object.getComponent<BoxCollider>()) {
        Vec3 min, max;
        box->worldBounds(min, max);
        return (min + max) * 0.5f;
    }
    return object.position();
}

// fmod keeps the sign, hence the correction: -190 gives -10, then 350, then 170. Exactly 180
// becomes -180.
float wrapDegrees(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0) degrees += 360.0f;
    return degrees - 180.0f;
}

}  // namespace fk
