/*
 * Opens a GLFW window with an OpenGL ES 3.0 context and turns what the player does with it into
 * engine input. The GLFW callbacks queue key and mouse events while events are polled; feed(),
 * which attach() installs as the engine's input source, replays that queue at the engine's frame
 * and then sets pointer, look and joystick values from the current state. Presses are matched with
 * releases through shared fields (pressedButton_, heldControl_, onJoystick_, captured_), so one
 * click may span several frames. The caller has to open, then attach, and poll between frames for
 * new events to arrive.
 */
#include "platform/desktop/window.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/key_controls.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk::desktop {

namespace {

// Scales the right stick's look as well as the mouse's: a move of 50 pixels gives 50 * 0.08 = 4.
constexpr float lookPerPixel = 0.08f;      // "Mouse X" per pixel the captured mouse moves
constexpr float lookPerStickSecond = 6.0f;  // "Mouse X" per second at a full right stick
constexpr float stickDeadZone = 0.15f;

// GLFW reports the reason for a failure through a callback, so the text is kept here until open()
// builds its message.
std::string lastGlfwError;
void onGlfwError(int, const char* description) { lastGlfwError = description ? description : ""; }

// Decides whether the mouse may be captured, whether it stays captured and whether the right stick
// looks around. False without a scene.
bool hasShownLookArea(Engine& engine) {
    bool found = false;
    if (engine.hasScene())
        engine.scene().forEachEnabled<TouchLookArea>([&](TouchLookArea& l) { found = found || l.shown(); });
    return found;
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    // Set before glfwInit, which GLFW permits, so that a failing init already leaves its reason in
    // lastGlfwError.
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        error = "no display to open the game's window on (" + lastGlfwError +
                "); play it in the terminal instead with ./scripts/play --console";
        return nullptr;
    }
    // Hints hold until changed, so the second attempt below changes the context API alone and
    // keeps the rest.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<Window> w(new Window());
    w->window_ = glfwCreateWindow(options.width, options.height, options.title, nullptr, nullptr);
    if (!w->window_) {
        // Some drivers give OpenGL ES only through their native context API.
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
        w->window_ = glfwCreateWindow(options.width, options.height, options.title, nullptr, nullptr);
    }
    if (!w->window_) {
        error = "no OpenGL ES 3.0 driver for the game's window (" + lastGlfwError +
                "); play it in the terminal instead with ./scripts/play --console";
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(w->window_);
    // The swap interval belongs to the current context, so this has to follow
    // glfwMakeContextCurrent.
    glfwSwapInterval(options.vsync ? 1 : 0);
    // The callbacks cast this pointer back without a check, so it is set before they are. The
    // Window stays at the same heap address when the unique_ptr is handed to the caller.
    glfwSetWindowUserPointer(w->window_, w.get());
    glfwSetKeyCallback(w->window_, onKey);
    glfwSetMouseButtonCallback(w->window_, onMouse);
    glfwSetFramebufferSizeCallback(w->window_, onSize);
    // Read once by hand, since the size callback reports later changes and not the size at the
    // start.
    glfwGetFramebufferSize(w->window_, &w->width_, &w->height_);
    w->windowedW_ = options.width;
    w->windowedH_ = options.height;
    w->events_.reserve(64);
    return w;
}

Window::~Window() {
    if (window_) glfwDestroyWindow(window_);
    glfwTerminate();
}

void Window::attach(Engine& engine) {
    engine_ = &engine;
    keys_ = std::make_unique<KeyControls>(engine);
    // The function holds this window and the engine by reference, so both must still exist
    // whenever the engine calls it.
    engine.setInputSource([this, &engine](Input& input) { feed(engine, input); });
}

// The callbacks run inside this call and fill events_; nothing reaches the engine's input until
// feed() runs.
void Window::poll() { glfwPollEvents(); }
void Window::present() { glfwSwapBuffers(window_); }
bool Window::closing() const { return glfwWindowShouldClose(window_); }

void Window::resize(int width, int height) {
    glfwSetWindowSize(window_, width, height);
    // The size arrives with the next events; wait for it so a picture taken now has it.
    for (int i = 0; i < 50; ++i) {
        glfwPollEvents();
        glfwGetFramebufferSize(window_, &width_, &height_);
        if (width_ == width && height_ == height) break;
        // Wakes on an event or after 20 ms, so 50 rounds end within about a second if the size
        // asked for never comes. width_ and height_ then hold the size the window really has.
        glfwWaitEventsTimeout(0.02);
    }
}

void Window::toggleFullScreen() {
    // GLFW gives a monitor for a full screen window and null for a windowed one, so no flag of our
    // own is needed.
    if (GLFWmonitor* monitor = glfwGetWindowMonitor(window_)) {
        (void)monitor;
        glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedW_, windowedH_, 0);
        return;
    }
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = primary ? glfwGetVideoMode(primary) : nullptr;
    if (!mode) return;
    // Saved before the switch, because afterwards these calls would give the full screen's place
    // and size.
    glfwGetWindowPos(window_, &windowedX_, &windowedY_);
    glfwGetWindowSize(window_, &windowedW_, &windowedH_);
    glfwSetWindowMonitor(window_, primary, 0, 0, mode->width, mode->height, mode->refreshRate);
}

float Window::frameTime() {
    const double now = glfwGetTime();
    // lastTime_ starts at -1, so the first call reports one frame at 60 per second instead of the
    // time since GLFW started.
    const double elapsed = lastTime_ < 0 ? 1.0 / 60.0 : now - lastTime_;
    lastTime_ = now;
    return static_cast<float>(std::clamp(elapsed, 0.0, static_cast<double>(longestFrame)));
}

void Window::onKey(GLFWwindow* w, int key, int, int action, int) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    // A key held down gives one KeyDown and one KeyUp, without the system's repeats between them.
    if (action == GLFW_REPEAT) return;
    if (key == GLFW_KEY_F11 && action == GLFW_PRESS) {
        self->toggleFullScreen();
        return;
    }
    self->events_.push_back({action == GLFW_PRESS ? Event::KeyDown : Event::KeyUp, key, 0, 0});
}

void Window::onMouse(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    double x = 0, y = 0;
    // The place is taken when the click happens, as the pointer may have moved on by the time
    // feed() handles it.
    self->pointerAt(x, y);
    self->events_.push_back({action == GLFW_PRESS ? Event::MouseDown : Event::MouseUp, button, x, y});
}

void Window::onSize(GLFWwindow* w, int width, int height) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    self->width_ = width;
    self->height_ = height;
}

// GLFW gives the cursor in window units from the top left; this scales it to drawable pixels and
// flips y. With a 1280x720 window on a 2560x1440 drawable, (320, 180) becomes (640, 1440 - 360 =
// 1080). The max with 1 avoids dividing by zero for a window of no size.
bool Window::pointerAt(double& x, double& y) const {
    double cx = 0, cy = 0;
    glfwGetCursorPos(window_, &cx, &cy);
    int ww = 1, wh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    const double sx = static_cast<double>(width_) / std::max(ww, 1), sy = static_cast<double>(height_) / std::max(wh, 1);
    x = cx * sx;
    y = height_ - cy * sy;
    return true;
}

void Window::capture(bool on) {
    if (on == captured_) return;
    captured_ = on;
    glfwSetInputMode(window_, GLFW_CURSOR, on ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
    if (glfwRawMouseMotionSupported()) glfwSetInputMode(window_, GLFW_RAW_MOUSE_MOTION, on ? GLFW_TRUE : GLFW_FALSE);
    // Changing the cursor mode can make its position jump. Forgetting the last one makes the next
    // feed() count no motion instead of swinging the view.
    haveLast_ = false;
}

// Starts at most one of three things, tried in order: a button press, a joystick drag, a held
// touch control. mouseUp() ends whichever it was.
void Window::mouseDown(Engine& engine, Input& input, float x, float y) {
    downX_ = x;
    downY_ = y;
    if (captured_) return;
    const CanvasLayout layout = CanvasLayout::forScene(engine, static_cast<float>(width_), static_cast<float>(height_));
    if (layout.upright()) return;  // only the word to turn the screen shows
    input.press(touch::pointer);
    const TapTarget target = tapAt(engine, x, y, layout);
    if (target.button) {
        // Remembered, not clicked: the click waits for mouseUp().
        pressedButton_ = target.button->ref<Button>();
        return;
    }
    if (target.graphic) {
        if (TouchJoystick* stick = target.graphic->getComponent<TouchJoystick>(); stick && stick->shown()) {
            if (auto rect = rectOf(*target.graphic)) {
                const Rect r = layout.place(*rect);
                onJoystick_ = true;
                joystickX_ = r.centreX();
                joystickY_ = r.centreY();
                // Half the width, at least 1 pixel, because feed() divides by it.
                joystickRadius_ = std::max((r.x1 - r.x0) * 0.5f, 1.0f);
            }
            return;
        }
    }
    if (target.touch) {
        // The name is kept because mouseUp() must release the same control, even if the pointer
        // has left it by then.
        heldControl_ = target.touch->controlName();
        input.press(heldControl_);
        lookHeld_ = dynamic_cast<TouchLookArea*>(target.touch) != nullptr;
    }
}

void Window::mouseUp(Engine& engine, Input& input, float x, float y) {
    if (captured_) return;
    input.release(touch::pointer);
    if (Button* button = pressedButton_.get()) {
        // A press counts where it is let go over the same button, as a finger's does.
        const TapTarget target = tapAt(engine, x, y, CanvasLayout::forScene(engine, static_cast<float>(width_), static_cast<float>(height_)));
        // Forgotten before click() runs, so no press is left pending whatever the click sets off.
        pressedButton_.reset();
        if (target.button == button) button->click();
        return;
    }
    if (onJoystick_) {
        onJoystick_ = false;
        return;
    }
    if (!heldControl_.empty()) {
        input.release(heldControl_);
        // Copied before the fields are cleared, as the test below still needs it. From (100, 100),
        // letting go at (104, 97) counts as a click and captures; at (107, 100) it was a drag.
        const bool wasLook = lookHeld_;
        heldControl_.clear();
        lookHeld_ = false;
        // A click, not a drag, on the view: the mouse now looks around.
        if (wasLook && std::abs(x - downX_) < 6 && std::abs(y - downY_) < 6) capture(true);
        return;
    }
}

// The engine's name of a key the game knows, or null.
static const char* keyName(int code) {
    switch (code) {
    case GLFW_KEY_W: return "W";
    case GLFW_KEY_A: return "A";
    case GLFW_KEY_S: return "S";
    case GLFW_KEY_D: return "D";
    case GLFW_KEY_E: return "E";
    case GLFW_KEY_F: return "F";
    case GLFW_KEY_B: return "B";
    case GLFW_KEY_I: return "I";
    case GLFW_KEY_P: return "P";
    case GLFW_KEY_G: return "G";
    case GLFW_KEY_SPACE: return "Space";
    case GLFW_KEY_ESCAPE: return "Escape";
    case GLFW_KEY_LEFT: return "LeftArrow";
    case GLFW_KEY_RIGHT: return "RightArrow";
    case GLFW_KEY_UP: return "UpArrow";
    case GLFW_KEY_DOWN: return "DownArrow";
    default: return nullptr;
    }
}

void Window::key(Engine& engine, int code, bool down) {
    // Esc frees the mouse and still goes on to KeyControls as "Escape".
    if (code == GLFW_KEY_ESCAPE && down && captured_) capture(false);
    const char* name = keyName(code);
    if (!name) return;
    // Null until attach() has run.
    if (!keys_) return;
    (void)engine;
    if (down) keys_->down(name);
    else keys_->up(name);
}

void Window::gamepad(Engine& engine, Input& input) {
    GLFWgamepadstate state;
    bool found = false;
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST && !found; ++jid)
        if (glfwJoystickIsGamepad(jid) && glfwGetGamepadState(jid, &state)) found = true;
    // Cleared first, so a gamepad that was unplugged does not leave its last stick position
    // behind.
    padX_ = padY_ = 0;
    if (!found) return;
    // Values under the dead zone become 0 and the others pass unscaled: 0.14 gives 0, 0.16 stays
    // 0.16.
    auto dead = [](float v) { return std::abs(v) < stickDeadZone ? 0.0f : v; };
    const float lx = dead(state.axes[GLFW_GAMEPAD_AXIS_LEFT_X]), ly = dead(state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y]);
    padX_ = lx;
    // GLFW's stick axes grow downwards, while "Joystick Y" grows upwards.
    padY_ = -ly;
    const float rx = dead(state.axes[GLFW_GAMEPAD_AXIS_RIGHT_X]), ry = dead(state.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y]);
    if ((rx != 0 || ry != 0) && hasShownLookArea(engine)) {
        const float dt = engine.fixedFrameTime();
        input.press("look");
        // At a full stick and a frame of 1/60 s this comes to 6 * 0.08 * 8 = 3.84 for the frame.
        input.setDelta("Mouse X", rx * lookPerStickSecond * dt * 60 * lookPerPixel * 8);
        input.setDelta("Mouse Y", -ry * lookPerStickSecond * dt * 60 * lookPerPixel * 8);
    }
    // Passes on changes alone, comparing with the state kept in padButtons_, so a held button acts
    // like a held key.
    auto edge = [&](int button, int key) {
        const bool now = state.buttons[button] == GLFW_PRESS;
        if (now != (padButtons_[button] != 0)) this->key(engine, key, now);
        padButtons_[button] = now ? 1 : 0;
    };
    edge(GLFW_GAMEPAD_BUTTON_A, GLFW_KEY_E);
    edge(GLFW_GAMEPAD_BUTTON_START, GLFW_KEY_P);
}

void Window::feed(Engine& engine, Input& input) {
    engine.setScreenSize(width_, height_);
    double px = 0, py = 0;
    pointerAt(px, py);
    // Without an earlier position, at the first frame or after capture() changed the mode, the
    // motion is 0.
    const bool hadLast = haveLast_;
    const double dx = hadLast ? px - lastX_ : 0, dy = hadLast ? py - lastY_ : 0;
    lastX_ = px;
    lastY_ = py;
    haveLast_ = true;

    // Replayed in the order they came, so a press and release between two frames both count.
    for (const Event& e : events_) {
        switch (e.kind) {
        case Event::KeyDown: key(engine, e.code, true); break;
        case Event::KeyUp: key(engine, e.code, false); break;
        case Event::MouseDown:
            // While a touch control is held, a second press is dropped, so heldControl_ is not
            // overwritten before its release.
            if (!captured_ && !heldControl_.empty()) break;
            mouseDown(engine, input, static_cast<float>(e.x), static_cast<float>(e.y));
            // A click in the 3D view, away from every control, captures the mouse.
            if (!captured_ && !pressedButton_ && !onJoystick_ && heldControl_.empty() && hasShownLookArea(engine))
                capture(true);
            break;
        case Event::MouseUp: mouseUp(engine, input, static_cast<float>(e.x), static_cast<float>(e.y)); break;
        }
    }
    events_.clear();

    // The kit takes the pointer back while its menus and views are open.
    if (captured_ && (!hasShownLookArea(engine) || !kit::state(engine).screenLocked)) capture(false);

    if (captured_) {
        // A captured cursor has no meaningful place on the screen, so the pointer rests at the
        // centre: (640, 360) at 1280x720.
        input.setAxis("Pointer X", static_cast<float>(width_) / 2);
        input.setAxis("Pointer Y", static_cast<float>(height_) / 2);
        if (!input.held("look")) input.press("look");
        input.setDelta("Mouse X", static_cast<float>(dx) * lookPerPixel);
        input.setDelta("Mouse Y", static_cast<float>(dy) * lookPerPixel);
        lookHeld_ = false;
    } else {
        input.setAxis("Pointer X", static_cast<float>(px));
        input.setAxis("Pointer Y", static_cast<float>(py));
        // Ends a look left over from capture or from the right stick. gamepad(), called below,
        // presses it again while that stick is still pushed.
        if (heldControl_.empty() && input.held("look")) input.release("look");
        input.setDelta("Mouse X", static_cast<float>(dx) * lookPerPixel);
        input.setDelta("Mouse Y", static_cast<float>(dy) * lookPerPixel);
    }

    // The joystick: the mouse's thumb on it, else the gamepad's stick; the
    // keys set it themselves (KeyControls) when they change.
    gamepad(engine, input);
    if (onJoystick_) {
        float x = (static_cast<float>(px) - joystickX_) / joystickRadius_;
        float y = (static_cast<float>(py) - joystickY_) / joystickRadius_;
        const float len = std::sqrt(x * x + y * y);
        // Past the rim the direction is kept and the length cut to 1: with radius 100, a pointer
        // 150 to the right gives 1.5, then 1.
        if (len > 1) {
            x /= len;
            y /= len;
        }
        input.setAxis("Joystick X", x);
        input.setAxis("Joystick Y", y);
        stickMoved_ = true;
    } else if (padX_ != 0 || padY_ != 0) {
        input.setAxis("Joystick X", padX_);
        input.setAxis("Joystick Y", padY_);
        stickMoved_ = true;
    } else if (stickMoved_) {
        // Centred once, when the mouse or gamepad lets go. Doing so at each frame would wipe out
        // the values the keys set.
        input.setAxis("Joystick X", 0);
        input.setAxis("Joystick Y", 0);
        stickMoved_ = false;
    }
}

}  // namespace fk::desktop
