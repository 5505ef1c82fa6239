#include "platform/kits/fingers.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

Fingers::Finger* Fingers::find(int64_t id) {
    for (Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void Fingers::toLayout(float& x, float& y) const {
    const LayoutPoint p = screenToLayout(x, y, engine_.screenWidth(), engine_.screenHeight());
    x = p.x;
    y = p.y;
}

bool Fingers::othersHold(const std::string& control, int64_t except) const {
    return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) {
        return f.id != except && f.kind != Kind::Button && f.control == control;
    });
}

void Fingers::down(int64_t id, float x, float y) {
    if (find(id)) cancel(id);  // a lost lift: the finger starts again
    if (!engine_.hasScene()) return;
    const float screenX = x, screenY = y;
    toLayout(x, y);
    Input& input = engine_.input();
    const TapTarget target = tapAt(engine_, x, y);
    Finger finger{id, Kind::Pointer, {}, std::string(touch::pointer), x, y};
    if (target.button) {
        finger.kind = Kind::Button;
        finger.target = target.button->ref<Component>();
        finger.control.clear();
    } else if (target.touch) {
        finger.kind = Kind::Control;
        finger.target = target.touch->ref<Component>();
        finger.control = target.touch->controlName();
    } else if (target.joystick) {
        finger.kind = Kind::Joystick;
        finger.target = target.joystick->ref<Component>();
        finger.control = "Joystick";
    }
    if (finger.kind == Kind::Control || finger.kind == Kind::Pointer) {
        if (!othersHold(finger.control, id)) input.press(finger.control);
    }
    if (finger.kind == Kind::Pointer) {
        input.setAxis("Pointer X", screenX);
        input.setAxis("Pointer Y", static_cast<float>(engine_.screenHeight()) - screenY);
    }
    fingers_.push_back(std::move(finger));
    if (fingers_.back().kind == Kind::Joystick) setJoystick(fingers_.back());
}

void Fingers::move(int64_t id, float x, float y) {
    Finger* finger = find(id);
    if (!finger) return;
    const float screenX = x, screenY = y;
    toLayout(x, y);
    const float dx = x - finger->x, dy = y - finger->y;
    finger->x = x;
    finger->y = y;
    Input& input = engine_.input();
    switch (finger->kind) {
        case Kind::Joystick:
            setJoystick(*finger);
            break;
        case Kind::Pointer:
            input.setAxis("Pointer X", screenX);
            input.setAxis("Pointer Y", static_cast<float>(engine_.screenHeight()) - screenY);
            [[fallthrough]];
        case Kind::Control:
            // Drags add up over the frame; the input state clears them after it.
            input.setDelta("Mouse X", input.axis("Mouse X") + dx / pixelsPerLookUnit);
            input.setDelta("Mouse Y", input.axis("Mouse Y") + dy / pixelsPerLookUnit);
            break;
        case Kind::Button:
            break;
    }
}

void Fingers::up(int64_t id, float x, float y) {
    toLayout(x, y);
    lift(id, true, x, y);
}

void Fingers::cancel(int64_t id) { lift(id, false, 0, 0); }

void Fingers::cancelAll() {
    while (!fingers_.empty()) cancel(fingers_.back().id);
}

void Fingers::lift(int64_t id, bool click, float x, float y) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) return;
    const Finger finger = std::move(*it);
    fingers_.erase(it);
    Input& input = engine_.input();
    switch (finger.kind) {
        case Kind::Button:
            // A press made as a player makes it: lifted on the button it began on.
            if (click && engine_.hasScene()) {
                Component* target = finger.target.get();
                const TapTarget under = tapAt(engine_, x, y);
                if (target && under.button == target) under.button->click();
            }
            break;
        case Kind::Joystick:
            if (!othersHold(finger.control, id)) {
                input.setAxis("Joystick X", 0);
                input.setAxis("Joystick Y", 0);
            }
            break;
        case Kind::Control:
        case Kind::Pointer:
            if (!othersHold(finger.control, id)) input.release(finger.control);
            break;
    }
}

void Fingers::setJoystick(const Finger& finger) {
    const Component* stick = finger.target.get();
    const auto rect = stick ? rectOf(stick->gameObject()) : std::nullopt;
    Input& input = engine_.input();
    if (!rect) {
        input.setAxis("Joystick X", 0);
        input.setAxis("Joystick Y", 0);
        return;
    }
    // The stick's edge is a full push; beyond it the direction still counts.
    float ox = (finger.x - rect->centreX()) / ((rect->x1 - rect->x0) / 2);
    float oy = (finger.y - rect->centreY()) / ((rect->y1 - rect->y0) / 2);
    const float length = std::sqrt(ox * ox + oy * oy);
    if (length > 1) {
        ox /= length;
        oy /= length;
    }
    input.setAxis("Joystick X", ox);
    input.setAxis("Joystick Y", oy);
}

}  // namespace fk
