#pragma once
// The touch-controls layer: on-screen buttons, the joystick and the look area
// on the controls' canvas ("KX4-Canvas" in the levels), and the keyboard keys
// that stand in for them on the desktop.
//
// Whoever feeds the frame (the runner, a test, later the window and the web
// page) writes raw touches into the engine's input state:
//   press / release (control)        a finger down or up on the control of that
//                                    name ("pause", "pickup", "flashlight", ...)
//   axes "Joystick X", "Joystick Y"  the stick's offset from its centre, -1 ... 1
//   press / release ("look")         a finger on the look area
//   deltas "Mouse X", "Mouse Y"      how far the pointer or the look finger moved
//                                    this frame
//   press / release ("Pointer"),     the pointer (the mouse, or the finger that
//   axes "Pointer X", "Pointer Y"    touched the view) and where it is, in pixels
//                                    from the bottom left
//   keys "LeftArrow", "RightArrow", "UpArrow", "DownArrow", "G"
//
// The game reads them back through the functions below, which let a control
// speak only while it is shown: its component enabled, its object live, and
// the canvas above it enabled. Reads look at the input state directly, so the
// order in which components run within a frame does not matter.
#include <string>
#include <string_view>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

// An on-screen button. Enabling and disabling the component shows and hides it.
class TouchButton : public Component {
public:
    static void describe(TypeBuilder<TouchButton>& t);

    // The name its touches come under; the object's name when left empty.
    std::string control;

    const std::string& controlName() const { return control.empty() ? gameObject().name() : control; }
    // Enabled, live, and no disabled canvas above it.
    bool shown() const;
    bool pressed() const;
    bool held() const;
    bool released() const;
};

// The stick that walks the player: the axes "Horizontal" and "Vertical".
class TouchJoystick : public Component {
public:
    static void describe(TypeBuilder<TouchJoystick>& t);

    // Offsets below this read as 0, so a resting thumb does not drift.
    float deadZone = 0.1f;

    bool shown() const;
};

// The part of the screen that turns the view: drags on it give "Mouse X" and
// "Mouse Y". Its touches come under the control "look".
class TouchLookArea : public TouchButton {
public:
    static void describe(TypeBuilder<TouchLookArea>& t);
    TouchLookArea() { control = "look"; }
};

namespace touch {

// Any shown control of that name was pressed, is held, or was let go this frame.
bool pressed(Engine& engine, std::string_view control);
bool held(Engine& engine, std::string_view control);
bool released(Engine& engine, std::string_view control);

// "Horizontal" and "Vertical": the joystick while it is shown, plus the arrow
// keys, together at most 1 each way. "Mouse X" and "Mouse Y": this frame's
// drag while the look area is held, or the pointer's movement in a scene
// without a look area (the desktop, a puzzle close-up). Other names read the
// raw input axis.
float axis(Engine& engine, std::string_view name);

// Whether a keyboard key is held ("G").
bool keyHeld(Engine& engine, std::string_view key);

// The pointer's key, and whether it went down this frame on a collider of
// `object`, seen through the main camera at "Pointer X", "Pointer Y".
inline constexpr std::string_view pointer = "Pointer";
bool pointerWentDownOn(Engine& engine, const GameObject& object);

// Shows or hides the touch button on `object`; false when it has none.
bool setShown(GameObject& object, bool shown);

// The canvas that holds every control: disabling it hides them all.
inline constexpr std::string_view controlsCanvas = "KX4-Canvas";

}  // namespace touch
}  // namespace fk
