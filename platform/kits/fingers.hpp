#pragma once
// Fingers on the screen, each by its identifier, into the engine's input
// state: what a window or a page hands over as raw touches (and the mouse as
// one more finger) becomes what the touch-controls layer reads.
//
// Where a finger lands is decided once, when it goes down, by the same
// hit-test the taps of the tests use (tapAt); it keeps that target until it
// lifts:
//   a button           clicked when the finger lifts on the same button
//   a touch button     pressed while the finger is down ("look" for the look area,
//                      whose drags give "Mouse X" and "Mouse Y")
//   the joystick       "Joystick X", "Joystick Y": the offset from its centre
//   nothing            the pointer ("Pointer", "Pointer X", "Pointer Y"), whose
//                      drags also give "Mouse X" and "Mouse Y"
// Several fingers may hold the same control: it is let go with the last one.
//
// Screen points are in the screen's pixels from the top left, as windows
// and browsers give them; the screen is the engine's screen size, and the
// canvas layout sits on it as the renderer draws it (CanvasLayout).
#include <cstdint>
#include <vector>

#include "platform/engine/object.hpp"
#include "platform/kits/screen_taps.hpp"

namespace fk {

class Button;
class Engine;
class Input;
class TouchJoystick;

class Fingers {
public:
    explicit Fingers(Engine& engine) : engine_(engine) {}

    void down(int64_t id, float x, float y);
    void move(int64_t id, float x, float y);
    // Lifts a finger; a button under it is clicked.
    void up(int64_t id, float x, float y);
    // Lifts a finger without clicking (the system took the touch away).
    void cancel(int64_t id);
    // Lifts every finger without clicking: the page lost the focus, or the
    // scene changed under the fingers.
    void cancelAll();

    // How many fingers are down.
    std::size_t count() const { return fingers_.size(); }

    // Layout pixels of a drag per unit of "Mouse X" and "Mouse Y" (at the
    // layout's own size; a drag turns the same share of the screen anywhere).
    static constexpr float pixelsPerLookUnit = 20;

private:
    enum class Kind { Button, Control, Joystick, Pointer };
    struct Finger {
        int64_t id;
        Kind kind;
        Ref<Component> target;  // the button, the touch button or the joystick
        std::string control;    // what a touch button's finger holds
        float x, y;             // last point, in screen pixels from the bottom left
    };

    Finger* find(int64_t id);
    void lift(int64_t id, bool click, float x, float y);
    void setJoystick(const Finger& finger);
    // Turns a height from the top into one from the bottom, as the layout measures.
    void fromBottom(float& y) const;
    // How the canvas layout sits on the engine's screen.
    CanvasLayout layout() const;
    bool othersHold(const std::string& control, int64_t except) const;

    Engine& engine_;
    std::vector<Finger> fingers_;
};

}  // namespace fk
