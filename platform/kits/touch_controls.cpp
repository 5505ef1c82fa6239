/*
 * Turns the engine's raw input state into what the game may read from its on-screen controls. The
 * components join the input under their control name with a test of whether they are shown; the
 * functions in the touch namespace search the scene for matching components, or combine joystick,
 * look area and keys into axes. No input is stored here, so a read follows the input state and the
 * enabled flags at the moment of the call.
 */
#include "platform/kits/touch_controls.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

namespace {

// No disabled canvas on the object or above it.
bool underShownCanvas(const GameObject& object) {
    // An object with no canvas above it passes too, unlike in onShownCanvas, which asks for at
    // least one.
    for (const GameObject* o = &object; o; o = o->parent())
        if (const Canvas* canvas = o->getComponent<Canvas>(); canvas && !canvas->enabled) return false;
    return true;
}

// Several controls may share a name, and one that passes is enough, so a hidden one does not mask
// a shown one. Once a match is found the rest are visited but no longer tested.
template <class Test>
bool anyControl(Engine& engine, std::string_view control, Test test) {
    if (!engine.hasScene()) return false;
    bool any = false;
    engine.scene().forEachEnabled<TouchButton>([&](TouchButton& button) {
        any = any || (button.controlName() == control && underShownCanvas(button.gameObject()) && test(button));
    });
    return any;
}

}  // namespace

// ---- TouchButton -------------------------------------------------------------

void TouchButton::describe(TypeBuilder<TouchButton>& t) { t.field("control", &TouchButton::control); }

// The three reads below all pass through this test. A button hidden while a finger rests on it
// therefore reads as neither held nor released, so code that waits for the release must also cope
// with the button going away.
bool TouchButton::shown() const { return isActiveAndEnabled() && underShownCanvas(gameObject()); }
bool TouchButton::pressed() const { return shown() && engine().input().down(controlName()); }
bool TouchButton::held() const { return shown() && engine().input().held(controlName()); }
bool TouchButton::released() const { return shown() && engine().input().up(controlName()); }

FK_REGISTER_COMPONENT(TouchButton);

// ---- TouchJoystick and TouchLookArea -----------------------------------------

void TouchJoystick::describe(TypeBuilder<TouchJoystick>& t) { t.field("deadZone", &TouchJoystick::deadZone); }

bool TouchJoystick::shown() const { return isActiveAndEnabled() && underShownCanvas(gameObject()); }

FK_REGISTER_COMPONENT(TouchJoystick);

void TouchLookArea::describe(TypeBuilder<TouchLookArea>& t) { t.field("control", &TouchLookArea::control); }

FK_REGISTER_COMPONENT(TouchLookArea);

// ---- reading the controls ----------------------------------------------------

namespace touch {

bool pressed(Engine& engine, std::string_view control) {
    return anyControl(engine, control, [](const TouchButton& b) { return b.pressed(); });
}

bool held(Engine& engine, std::string_view control) {
    return anyControl(engine, control, [](const TouchButton& b) { return b.held(); });
}

bool released(Engine& engine, std::string_view control) {
    return anyControl(engine, control, [](const TouchButton& b) { return b.released(); });
}

float axis(Engine& engine, std::string_view name) {
    const Input& input = engine.input();
    const bool horizontal = name == "Horizontal";
    if (horizontal || name == "Vertical") {
        float value = 0;
        if (engine.hasScene()) {
            // The first joystick shown steers.
            const TouchJoystick* steering = nullptr;
            engine.scene().forEachEnabled<TouchJoystick>([&](TouchJoystick& stick) {
                if (!steering && stick.shown()) steering = &stick;
            });
            if (steering) {
                // The dead zone cuts small values without rescaling the others: with 0.1, an
                // offset of 0.05 reads 0 and one of 0.1 reads 0.1.
                const float raw = std::clamp(input.axis(horizontal ? "Joystick X" : "Joystick Y"), -1.0f, 1.0f);
                if (std::abs(raw) >= steering->deadZone) value = raw;
            }
        }
        const char* plus = horizontal ? "RightArrow" : "UpArrow";
        const char* minus = horizontal ? "LeftArrow" : "DownArrow";
        // Keys count even without a scene or a joystick. A stick at 0.6 with the right arrow held
        // sums to 1.6 and is clamped to 1; with the left arrow it gives -0.4.
        value += (input.held(plus) ? 1.0f : 0.0f) - (input.held(minus) ? 1.0f : 0.0f);
        return std::clamp(value, -1.0f, 1.0f);
    }
    if (name == "Mouse X" || name == "Mouse Y") {
        if (!engine.hasScene()) return 0;
        // A hidden look area still counts as one: hidden, it turns nothing.
        bool hasArea = false;
        bool held = false;
        // Goes over areas with forEach and not forEachEnabled, because a disabled area must still
        // set hasArea. Otherwise hiding it would let the raw pointer movement through.
        engine.scene().forEach<TouchLookArea>([&](TouchLookArea& area, Component&) {
            hasArea = true;
            held = held || area.held();
        });
        // The condition groups as (held or no area): movement passes while an area is held, or
        // when the scene has none.
        return held || !hasArea ? input.axis(name) : 0.0f;
    }
    return input.axis(name);
}

bool pointerWentDownOn(Engine& engine, const GameObject& object) {
    if (!engine.input().down(pointer)) return false;
    const Camera* camera = engine.mainCamera();
    if (!camera) return false;
    // Pixels become fractions of the screen, 0 to 1 from the bottom left, as the camera's viewport
    // ray takes them.
    const float vx = engine.input().axis("Pointer X") / static_cast<float>(engine.screenWidth());
    const float vy = engine.input().axis("Pointer Y") / static_cast<float>(engine.screenHeight());
    // Only the hit the raycast returns counts, within the camera's far distance. The object
    // matches either as the owner of the collider or as the object the hit reports.
    const auto hit = engine.raycast(camera->viewportPointToRay(vx, vy), camera->farClip);
    return hit && (&hit->collider->gameObject() == &object || hit->object == &object);
}

bool keyHeld(Engine& engine, std::string_view key) { return engine.input().held(key); }

// Changes only the component's flag: a button switched on here still stays hidden while its object
// is inactive or a canvas above it is disabled.
bool setShown(GameObject& object, bool shown) {
    TouchButton* button = object.getComponent<TouchButton>();
    if (!button) return false;
    button->enabled = shown;
    return true;
}

}  // namespace touch
}  // namespace fk
