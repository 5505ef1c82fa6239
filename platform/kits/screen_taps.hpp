#pragma once
// Taps on the screen: where an on-screen element shows, and what a finger at
// a point of the screen lands on. Canvases are drawn in their sort order
// (a higher one on top, equal ones in the order of the hierarchy); within a
// canvas an element is drawn over its parent and over its earlier siblings.
// Coordinates are the canvas layout's: 1920 by 1080, the origin bottom left.
#include <optional>
#include <vector>

namespace fk {

class Button;
class Engine;
class GameObject;
class TouchButton;
class TouchJoystick;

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

// How the 1920 by 1080 layout sits on a screen of another size: sizes scale
// by the mean of the width and height ratios (on a log scale: matching width
// and height halfway), each element keeps its centre at the same fraction of
// the screen, an element as wide or as high as the layout spans the screen
// that way, and an element pushed over an edge is moved back inside. At
// 1920 by 1080 it changes nothing. The window draws and hit-tests with it.
//
// Away from 16:9 the centres draw together along one side faster than the
// sizes shrink, so buttons that stand side by side in the design would run
// into each other. The layout of a scene (forScene) therefore lowers the
// scale as far as it must for no two buttons of the scene that stand apart in
// the design to touch on the screen, and never below the smaller of the two
// ratios, at which the whole design fits and nothing that stands apart can
// touch. A screen higher than wide is upright: the layout is not used there,
// the player is asked to turn the phone.
struct CanvasLayout {
    float width = 1920;   // the screen, in pixels
    float height = 1080;
    float fitted = 0;     // the scale, when a scene's buttons lowered it; 0: width and height halfway
    float scale() const;
    bool upright() const { return height > width; }
    // Where a layout rectangle shows on the screen, in pixels from the bottom left.
    Rect place(const Rect& rect) const;
    // The layout the window and the page draw the current scene with.
    static CanvasLayout forScene(Engine& engine, float width, float height);
};

// The words over a dimmed view while the screen is upright, in the chosen
// language (the English is the key of the language files).
inline constexpr const char* turnThePhoneText = "Turn your phone on its side to play.";

// Moves a UI element, with everything it carries, so that it shows with its
// centre at (x, y), in pixels from the bottom left of a screen of the given
// size (a point of the 3D view, as the camera projects it), whatever the
// screen's shape. Nothing happens to an element without a rectangle.
void placeOverScreenPoint(GameObject& element, float x, float y, float screenWidth, float screenHeight);

// What a finger at (x, y) lands on: the topmost picture or text drawn there
// (or touch control: the look area is an area without a picture), and the
// first enabled button, touch control or joystick from it upwards, which takes
// the touch. A button drawn under a panel is not reached, nor anything on an
// upright screen (nothing is drawn there but the word to turn the phone).
struct TapTarget {
    GameObject* graphic = nullptr;
    Button* button = nullptr;
    TouchButton* touch = nullptr;
    TouchJoystick* joystick = nullptr;
};
// (x, y) is in the layout's pixels: at the default layout, the 1920 by 1080 canvas.
TapTarget tapAt(Engine& engine, float x, float y, const CanvasLayout& layout = {});

// The buttons a finger can press now, as they show: live, enabled,
// interactable buttons, shown touch controls and joysticks (not the look
// area, which shows nothing), on shown canvases and with their picture
// showing, in the scene's order.
std::vector<GameObject*> litButtons(Engine& engine);

}  // namespace fk
