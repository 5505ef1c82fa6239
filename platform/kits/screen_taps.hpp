#pragma once
// Taps on the screen: where an on-screen element shows, and what a finger at
// a point of the screen lands on. Canvases are drawn in their sort order
// (a higher one on top, equal ones in the order of the hierarchy); within a
// canvas an element is drawn over its parent and over its earlier siblings.
// Coordinates are the canvas layout's: 1920 by 1080, the origin bottom left.
#include <optional>

namespace fk {

class Button;
class Engine;
class GameObject;
class TouchButton;

struct Rect {
    float x0, y0, x1, y1;
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    float centreX() const { return (x0 + x1) / 2; }
    float centreY() const { return (y0 + y1) / 2; }
};

// Where a UI element shows (its position is its centre), or nothing when it
// has no rectangle or has shrunk to nothing.
std::optional<Rect> rectOf(const GameObject& object);

// Under a shown canvas, with no hidden canvas on the way up.
bool onShownCanvas(const GameObject& object);

// What a finger at (x, y) lands on: the topmost picture or text drawn there,
// and the first enabled button or touch control from it upwards, which takes
// the touch. A button drawn under a panel is not reached.
struct TapTarget {
    GameObject* graphic = nullptr;
    Button* button = nullptr;
    TouchButton* touch = nullptr;
};
TapTarget tapAt(Engine& engine, float x, float y);

}  // namespace fk
