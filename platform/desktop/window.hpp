#pragma once
// The desktop window: GLFW with an OpenGL ES 3 context, and the player's
// mouse, keyboard and gamepad turned into the engine's input, the way the
// phone's fingers would give it.
//
// The mouse works the interface through the same tap hit-test as the
// scripted runner and the soak (platform/screen_taps): a click on a button
// presses it when the button is let go over it, a press-and-drag on the
// joystick, the look area or a held button works them as a finger does. A
// click in the 3D view of a scene with a look area captures the mouse for
// looking; Esc (or a menu that takes the controls away) frees it.
//
// Keys stand in for the on-screen controls and work only while their control
// is shown and can be used, exactly as a tap on it would:
//   W A S D        the joystick          arrows   the arrow keys (walking, the showroom)
//   E, Space       the lit action button F        the flashlight
//   B              the spare battery     I        the inventory
//   P, Esc         the pause button      F11      full screen
// A gamepad (GLFW's mapping): left stick walks, right stick looks, A acts,
// Start pauses.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object.hpp"

struct GLFWwindow;

namespace fk {
class Engine;
class KeyControls;
class Input;
class Button;
}

namespace fk::desktop {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool visible = true;
    const char* title = "Five Keys";
};

class Window {
public:
    // Null, with one line saying why in `error`, when there is no display or
    // no OpenGL ES 3.0 driver. The context is current on return.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Feeds `engine`'s input at the start of each of its frames from what the
    // player did since the last one.
    void attach(Engine& engine);
    void poll();
    void present();
    bool closing() const;

    // The drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    void resize(int width, int height);
    void toggleFullScreen();

    // Real seconds since the last call, at most a tenth of a second: after a
    // stall (the window dragged, the machine busy) the game goes on from
    // where it was rather than jumping ahead.
    float frameTime();
    static constexpr float longestFrame = 0.1f;

private:
    Window() = default;
    struct Event {
        enum Kind { KeyDown, KeyUp, MouseDown, MouseUp } kind;
        int code;
        double x, y;
    };
    void feed(Engine& engine, Input& input);
    void mouseDown(Engine& engine, Input& input, float x, float y);
    void mouseUp(Engine& engine, Input& input, float x, float y);
    void key(Engine& engine, int code, bool down);
    void gamepad(Engine& engine, Input& input);
    void capture(bool on);
    bool pointerAt(double& x, double& y) const;  // in drawable pixels from the bottom left

    static void onKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    static void onMouse(GLFWwindow* w, int button, int action, int mods);
    static void onSize(GLFWwindow* w, int width, int height);

    GLFWwindow* window_ = nullptr;
    Engine* engine_ = nullptr;
    int width_ = 0, height_ = 0;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 1280, windowedH_ = 720;
    double lastTime_ = -1;
    std::vector<Event> events_;

    // What the mouse is doing.
    bool captured_ = false;
    double lastX_ = 0, lastY_ = 0;
    bool haveLast_ = false;
    Ref<Button> pressedButton_;
    std::string heldControl_;  // a touch control under the mouse
    bool onJoystick_ = false;
    float joystickX_ = 0, joystickY_ = 0, joystickRadius_ = 1;
    float padX_ = 0, padY_ = 0;
    bool lookHeld_ = false;
    double downX_ = 0, downY_ = 0;

    std::unique_ptr<KeyControls> keys_;  // the keys stand in for the on-screen controls
    bool stickMoved_ = false;          // the mouse or the gamepad moved the joystick
    std::array<unsigned char, 15> padButtons_{};
};

}  // namespace fk::desktop
