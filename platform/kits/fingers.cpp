/*
 * Turns raw touch events into the engine's input state: pressed controls, pointer and joystick
 * axes, look deltas and button clicks. A touch is classified once, when it lands, and that kind
 * decides what its later moves and its lift do, wherever it slides. Records live in `fingers_`
 * from `down` until `lift`, which both `up` and `cancel` go through. Moves and lifts of an id with
 * no record are ignored, so a touch refused at the start stays without effect.
 */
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

// Flips y from counting down from the top edge to counting up from the bottom: at height 1080, 100
// becomes 980. Each public entry must do this exactly once before hit tests or stored positions.
void Fingers::fromBottom(float& y) const { y = static_cast<float>(engine_.screenHeight()) - y; }

CanvasLayout Fingers::layout() const {
    return CanvasLayout::forScene(engine_, static_cast<float>(engine_.screenWidth()), static_cast<float>(engine_.screenHeight()));
}

// Lets several fingers share one control: the first presses it and only the last to leave releases
// it. Button fingers hold nothing, so they don't count.
bool Fingers::othersHold(const std::string& control, int64_t except) const {
    return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) {
        return f.id != except && f.kind != Kind::Button && f.control == control;
    });
}

void Fingers::down(int64_t id, float x, float y) {
    if (find(id)) cancel(id);  // a lost lift: the finger starts again
    if (!engine_.hasScene()) return;
    fromBottom(y);
    if (layout().upright()) return;  // only the word to turn the phone shows
    Input& input = engine_.input();
    const TapTarget target = tapAt(engine_, x, y, layout());
    // Starts as a pointer touch, which is what remains when nothing is hit; a button wins over a
    // touch control, and that over a joystick.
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
        input.setAxis("Pointer X", x);
        input.setAxis("Pointer Y", y);
    }
    fingers_.push_back(std::move(finger));
    // Reads the stored record, because `finger` was moved from on the line before.
    if (fingers_.back().kind == Kind::Joystick) setJoystick(fingers_.back());
}

void Fingers::move(int64_t id, float x, float y) {
    Finger* finger = find(id);
    if (!finger) return;
    fromBottom(y);
    const float dx = x - finger->x, dy = y - finger->y;
    finger->x = x;
    finger->y = y;
    Input& input = engine_.input();
    switch (finger->kind) {
        case Kind::Joystick:
            setJoystick(*finger);
            break;
        case Kind::Pointer:
            input.setAxis("Pointer X", x);
            input.setAxis("Pointer Y", y);
            // A pointer drag also feeds the look deltas, as a drag on a control does.
            [[fallthrough]];
        case Kind::Control: {
            // Drags add up over the frame; the input state clears them after
            // it. Measured in the layout's pixels, a drag turns as far on any screen.
            const float perUnit = pixelsPerLookUnit * layout().scale();
            input.setDelta("Mouse X", input.axis("Mouse X") + dx / perUnit);
            input.setDelta("Mouse Y", input.axis("Mouse Y") + dy / perUnit);
            break;
        }
        case Kind::Button:
            break;
    }
}

void Fingers::up(int64_t id, float x, float y) {
    fromBottom(y);
    lift(id, true, x, y);
}

void Fingers::cancel(int64_t id) { lift(id, false, 0, 0); }

// Ends because each `cancel` erases the record it is given.
void Fingers::cancelAll() {
    while (!fingers_.empty()) cancel(fingers_.back().id);
}

void Fingers::lift(int64_t id, bool click, float x, float y) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) return;
    // Taken out before the erase, which invalidates `it`; the steps below still need its kind,
    // target and control.
    const Finger finger = std::move(*it);
    fingers_.erase(it);
    Input& input = engine_.input();
    switch (finger.kind) {
        case Kind::Button:
            // A press made as a player makes it: lifted on the button it began on.
            if (click && engine_.hasScene()) {
                Component* target = finger.target.get();
                // Hit-tested afresh at the lift point, so sliding off the button, or the button
                // having gone, means no click.
                const TapTarget under = tapAt(engine_, x, y, layout());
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
    const auto placed = stick ? rectOf(stick->gameObject()) : std::nullopt;
    Input& input = engine_.input();
    // With the stick gone or without a rectangle, the axes go back to neutral rather than keep the
    // last push.
    if (!placed) {
        input.setAxis("Joystick X", 0);
        input.setAxis("Joystick Y", 0);
        return;
    }
    const Rect rect = layout().place(*placed);
    // The stick's edge is a full push; beyond it the direction still counts.
    float ox = (finger.x - rect.centreX()) / ((rect.x1 - rect.x0) / 2);
    float oy = (finger.y - rect.centreY()) / ((rect.y1 - rect.y0) / 2);
    const float length = std::sqrt(ox * ox + oy * oy);
    // Offsets of 1.5 and 2 have length 2.5 and become 0.6 and 0.8; shorter ones pass unchanged,
    // giving a partial push.
    if (length > 1) {
        ox /= length;
        oy /= length;
    }
    input.setAxis("Joystick X", ox);
    input.setAxis("Joystick Y", oy);
}

}  // namespace fk
