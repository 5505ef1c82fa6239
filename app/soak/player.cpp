#include "app/soak/player.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "platform/engine/components.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"
#include "platform/kits/vehicle.hpp"

namespace fk {

struct Player::Tappable {
    GameObject* object;
    Button* button;  // or
    TouchButton* touch;
    std::optional<Rect> rect;
    bool newlyLit;
};

namespace {

// Whether one of the button's bindings calls the handler `name`.
bool bindsHandler(const Button& button, std::string_view name) {
    for (const auto& binding : button.onClick)
        if (binding.handler && binding.handler->name == name) return true;
    return false;
}

// The ways a player takes out of a screen: back, home, skip, on to the next
// level or again. Pausing comes second: it opens the menu that holds home.
constexpr std::array<std::string_view, 10> wayOutHandlers = {
    "home", "backtomain", "Back", "BackButton", "ButtonBack", "SkipBtn", "next", "restart", "No", "ButtonOK"};
constexpr std::string_view pauseHandler = "Pause";
constexpr std::string_view resumeHandler = "Resume";
constexpr std::string_view kitPauseControl = "pause";

bool isBelow(const GameObject& object, const GameObject& ancestor) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

}  // namespace

Button* Player::play(bool stuck) {
    feedInput();
    return hands_.frame() >= nextDecision_ ? decide(stuck) : nullptr;
}

void Player::sceneChanged() {
    tappable_.clear();
    liftFingers();
}

void Player::endErrand() {
    if (errand_.stop(hands_) && !aimTarget_ && !lookUntil_) hands_.releaseLook();
}

bool Player::joystickShown() const {
    bool shown = false;
    engine().scene().forEachEnabled<TouchJoystick>([&](TouchJoystick& j) { shown = shown || j.shown(); });
    return shown;
}

bool Player::lookAreaShown() const {
    bool any = false, shown = false;
    engine().scene().forEach<TouchLookArea>([&](TouchLookArea& area, Component&) {
        any = true;
        shown = shown || area.shown();
    });
    // Without a look area the pointer's movement turns the view.
    return shown || !any;
}

bool Player::holding(std::string_view control) const {
    return std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.control == control; });
}

void Player::feedInput() {
    Input& in = engine().input();
    // Fingers that are due come up: the release events the game reacts to.
    for (auto it = holds_.begin(); it != holds_.end();) {
        if (hands_.frame() >= it->until) {
            in.release(it->control);
            it = holds_.erase(it);
        } else {
            ++it;
        }
    }
    if (joystickUntil_ && hands_.frame() >= joystickUntil_) {
        in.setAxis("Joystick X", 0);
        in.setAxis("Joystick Y", 0);
        joystickUntil_ = 0;
    }
    if (tiltUntil_ && hands_.frame() >= tiltUntil_) {
        in.setAxis(tiltAxis_, 0);
        tiltUntil_ = 0;
    }
    steerWheel();
    if (errand_.on()) {
        GameObject* reached = errand_.walk(hands_);
        // Over this frame: the look area is let go unless an aim or a drag holds it.
        if (!errand_.on() && !aimTarget_ && !lookUntil_) hands_.releaseLook();
        // At the end of the way the target is turned to and walked up to, and
        // whatever lights up for it then is taken.
        if (reached) {
            aimTarget_ = reached->ref();
            aimTurnUntil_ = hands_.soon(0.15f, 0.4f);
            aimWalk_ = true;
            aimUntil_ = hands_.soon(3.0f, 5.0f);
            eagerUntil_ = aimUntil_ + hands_.framesFor(1.5f);
        }
    }
    if (aimTarget_ && hands_.frame() < aimUntil_) aim();
    else if (aimTarget_) endAim();
    if (lookUntil_) {
        if (hands_.frame() >= lookUntil_) {
            lookUntil_ = 0;
            if (!aimTarget_) hands_.releaseLook();
        } else {
            in.setDelta("Mouse X", lookX_);
            in.setDelta("Mouse Y", lookY_);
        }
    }
}

// A held on-screen steering wheel is turned a little every frame.
void Player::steerWheel() {
    engine().scene().forEachEnabled<VehicleController>([&](VehicleController& vehicle) {
        if (holding(vehicle.wheelControl))
            engine().input().setDelta(vehicle.wheelDragAxis, (hands_.random() * 2 - 1) * 6);
    });
}

// Turns the view a share of the way to the target each frame, then walks.
void Player::aim() {
    GameObject* target = aimTarget_.get();
    FirstPersonController* body = hands_.walker();
    if (!target || !target->activeInHierarchy() || !body || body->lookSpeed == 0) {
        endAim();
        return;
    }
    GameObject* eye = body->camera.get();
    const Vec3 to = centreOf(*target) - eye->position();
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    const float yaw = std::atan2(to.x, to.z) * radiansToDegrees;
    const float pitch = std::clamp(-std::atan2(to.y, flat) * radiansToDegrees, -body->pitchLimit, body->pitchLimit);
    const float turnYaw = wrapDegrees(yaw - body->gameObject().localEulerAngles().y);
    const float turnPitch = pitch - body->pitch();
    const uint64_t now = hands_.frame();
    const float share = now < aimTurnUntil_ ? 1.0f / static_cast<float>(aimTurnUntil_ - now) : 1.0f;
    hands_.holdLook();
    engine().input().setDelta("Mouse X", turnYaw * share / body->lookSpeed);
    engine().input().setDelta("Mouse Y", -turnPitch * share / body->lookSpeed);
    if (aimWalk_ && hands_.frame() >= aimTurnUntil_) {
        Vec3 from = body->gameObject().position();
        from.y = 0;
        Vec3 at = centreOf(*target);
        at.y = 0;
        const bool near = distance(from, at) < 1.5f;
        engine().input().setAxis("Joystick X", 0);
        engine().input().setAxis("Joystick Y", near ? 0.0f : 1.0f);
        if (near) aimWalk_ = false;
    }
}

void Player::endAim() {
    if (aimWalk_) {
        engine().input().setAxis("Joystick X", 0);
        engine().input().setAxis("Joystick Y", 0);
    }
    aimTarget_.reset();
    aimWalk_ = false;
    aimUntil_ = 0;
    if (!lookUntil_) hands_.releaseLook();
}

// Every finger comes up: a new scene, or the game started again.
void Player::liftFingers() {
    Input& in = engine().input();
    for (const auto& hold : holds_) in.release(hold.control);
    holds_.clear();
    endAim();
    lookUntil_ = 0;
    hands_.releaseLook();
    endErrand();
    eagerUntil_ = 0;
    in.setAxis("Joystick X", 0);
    in.setAxis("Joystick Y", 0);
    joystickUntil_ = 0;
    if (tiltUntil_) in.setAxis(tiltAxis_, 0);
    tiltUntil_ = 0;
}

std::vector<Player::Tappable> Player::tappables(bool touches) {
    std::vector<Tappable> out;
    std::unordered_map<uint64_t, bool> seen;
    engine().scene().forEachEnabled<Button>([&](Button& button) {
        if (!button.interactable || !onShownCanvas(button.gameObject())) return;
        const bool was = tappable_.contains(button.id());
        seen[button.id()] = true;
        const auto rect = rectOf(button.gameObject());
        if (!rect && button.gameObject().getComponent<RectTransform>()) return;  // shrunk away
        out.push_back({&button.gameObject(), &button, nullptr, rect, !was});
    });
    if (touches) {
        std::unordered_map<uint64_t, bool> shown;
        engine().scene().forEachEnabled<TouchButton>([&](TouchButton& touch) {
            if (componentCast<TouchLookArea>(&touch) || !touch.shown()) return;
            const bool was = touchShown_.contains(touch.id());
            shown[touch.id()] = true;
            const auto rect = rectOf(touch.gameObject());
            if (!rect && touch.gameObject().getComponent<RectTransform>()) return;
            out.push_back({&touch.gameObject(), nullptr, &touch, rect, !was});
        });
        touchShown_ = std::move(shown);
    }
    tappable_ = std::move(seen);
    return out;
}

// A tap somewhere on the element: whatever is drawn on top there takes it.
// Returns the button it pressed, if any.
Button* Player::tap(const Tappable& t, float holdSeconds) {
    ++hands_.report().taps;
    TapTarget target;
    if (t.rect) {
        const float x = t.rect->x0 + (t.rect->x1 - t.rect->x0) * (0.1f + 0.8f * hands_.random());
        const float y = t.rect->y0 + (t.rect->y1 - t.rect->y0) * (0.1f + 0.8f * hands_.random());
        target = tapAt(engine(), x, y);
    } else {
        target.graphic = t.object;
        target.button = t.button;
        target.touch = t.touch;
    }
    if (target.button) {
        if (!target.button->interactable || !target.button->isActiveAndEnabled()) {
            hands_.note("tap on \"" + t.object->name() + "\" met a grey \"" + target.button->gameObject().name() +
                        "\"");
            return nullptr;
        }
        hands_.note("press \"" + target.button->gameObject().name() + "\"");
        ++hands_.report().buttonPresses;
        return target.button;
    }
    if (target.touch) {
        const std::string control = target.touch->controlName();
        if (holding(control)) return nullptr;
        hands_.note("touch \"" + control + "\"");
        ++hands_.report().touches;
        engine().input().press(control);
        holds_.push_back({control, hands_.frame() + hands_.framesFor(holdSeconds)});
        return nullptr;
    }
    hands_.note("tap on \"" + t.object->name() + "\" landed on " +
                (target.graphic ? "\"" + target.graphic->name() + "\"" : std::string("nothing")));
    return nullptr;
}

// The objects worth turning to: live, solid, and not the player's own;
// the sought ones and those the kit can act on first.
GameObject* Player::chooseAimTarget(const GameObject& player) {
    std::vector<GameObject*> sought, solid;
    for (const auto& object : engine().scene().objects()) {
        GameObject& o = *object;
        if (o.destroyed() || !o.activeInHierarchy() || isBelow(o, player)) continue;
        const BoxCollider* box = o.getComponent<BoxCollider>();
        if (!box || !box->enabled || box->isTrigger) continue;
        const bool wanted = isSought(o) || interactionOf(o) != Interaction::None;
        (wanted ? sought : solid).push_back(&o);
    }
    if (!sought.empty() && (solid.empty() || hands_.random() < 0.7f))
        return sought[hands_.pick(static_cast<int>(sought.size()))];
    if (!solid.empty()) return solid[hands_.pick(static_cast<int>(solid.size()))];
    return nullptr;
}

// One decision: what the player does next. Returns a pressed button, if any.
Button* Player::decide(bool stuck) {
    nextDecision_ = hands_.soon(0.2f, 1.2f);
    FirstPersonController* body = hands_.walker();
    const bool inControl = body && kit::state(engine()).playerControl && engine().timeScale() > 0;
    std::vector<Tappable> targets = tappables(true);

    if (stuck && hands_.random() < 0.7f) {
        if (Button* pressed = wayOut(targets)) return pressed;
    }
    // On an errand, what comes up on the way (a door's prompt, the action
    // button on a lock or on the thing sought) is taken at once.
    if ((errand_.on() || hands_.frame() < eagerUntil_) && hands_.random() < 0.8f) {
        std::vector<const Tappable*> lit;
        for (const auto& t : targets)
            if (t.newlyLit && !(t.button && bindsHandler(*t.button, pauseHandler))) lit.push_back(&t);
        if (!lit.empty()) return tap(*lit[hands_.pick(static_cast<int>(lit.size()))], 0.1f);
    }

    // Weights of the kinds of action in this scene.
    const bool hasButtons = std::any_of(targets.begin(), targets.end(), [](const Tappable& t) { return t.button; });
    const bool hasTouches = std::any_of(targets.begin(), targets.end(), [](const Tappable& t) { return t.touch; });
    const bool vehicle = !engine().scene().findAll<VehicleController>().empty();
    // Playing (walking the house, driving) the player seldom reaches for the menu.
    const bool kitPaused = kit::state(engine()).kitPaused && engine().timeScale() > 0;
    const bool playing = inControl || kitPaused || (vehicle && engine().timeScale() > 0);
    struct Choice {
        int kind;
        float weight;
    };
    enum { Idle, TapButton, Touch, Joystick, Look, Aim, Tilt, GoOnErrand };
    // On an errand the player keeps going: only what comes up on the way is taken (above).
    const bool onErrand = errand_.on();
    std::vector<Choice> choices = {{Idle, inControl ? 15.0f : 30.0f}};
    if (hasButtons && !onErrand) choices.push_back({TapButton, playing ? 8.0f : 45.0f});
    if (hasTouches && !onErrand) choices.push_back({Touch, vehicle ? 40.0f : 15.0f});
    if (inControl && joystickShown()) choices.push_back({Joystick, 15});
    if (inControl && lookAreaShown()) choices.push_back({Look, 10});
    if (inControl && !onErrand) choices.push_back({Aim, 30});
    if (inControl && !onErrand && joystickShown() && houseGraph(engine().scene())) choices.push_back({GoOnErrand, 20});
    if (vehicle) choices.push_back({Tilt, 8});
    float total = 0;
    for (const auto& c : choices) total += c.weight;
    float roll = hands_.random() * total;
    int kind = Idle;
    for (const auto& c : choices) {
        if (roll < c.weight) {
            kind = c.kind;
            break;
        }
        roll -= c.weight;
    }

    switch (kind) {
    case Idle:
        nextDecision_ = hands_.soon(0.5f, 4.0f);
        return nullptr;
    case TapButton: {
        // A button that has just lit up catches the eye.
        std::vector<const Tappable*> buttons;
        std::vector<float> weights;
        // A player in the middle of a level seldom pauses, and mostly goes on.
        for (const auto& t : targets) {
            if (!t.button) continue;
            buttons.push_back(&t);
            float weight = t.newlyLit ? 6.0f : 1.0f;
            if (bindsHandler(*t.button, resumeHandler)) weight *= 4.0f;
            weights.push_back(weight);
        }
        const Tappable& chosen = *buttons[hands_.weighted(weights)];
        if (playing && bindsHandler(*chosen.button, pauseHandler) && hands_.random() < 0.85f) return nullptr;
        return tap(chosen, 0.1f);
    }
    case Touch: {
        // The kit's pause control: seldom while walking, soon again while held still.
        std::vector<const Tappable*> touches;
        std::vector<float> weights;
        for (const auto& t : targets) {
            if (!t.touch) continue;
            touches.push_back(&t);
            const bool pauses = t.touch->controlName() == kitPauseControl;
            weights.push_back(pauses && inControl ? 0.2f : pauses && kitPaused ? 6.0f : 1.0f);
        }
        // Mostly taps; sometimes a long hold (a pedal, a steering button).
        const float hold = hands_.random() < 0.3f ? 0.5f + 3.5f * hands_.random()
                                                  : (1 + hands_.pick(10)) * engine().fixedFrameTime();
        return tap(*touches[hands_.weighted(weights)], hold);
    }
    case Joystick:
        if (aimWalk_ || onErrand) return nullptr;
        engine().input().setAxis("Joystick X", hands_.random() * 2 - 1);
        engine().input().setAxis("Joystick Y", hands_.random() * 2 - 1);
        joystickUntil_ = hands_.soon(0.5f, 3.0f);
        ++hands_.report().joystickMoves;
        hands_.note("joystick");
        return nullptr;
    case Look:
        if (aimTarget_ || lookUntil_ || onErrand) return nullptr;
        hands_.holdLook();
        lookX_ = (hands_.random() * 2 - 1) * 4;
        lookY_ = (hands_.random() * 2 - 1) * 1.5f;
        lookUntil_ = hands_.soon(0.2f, 1.5f);
        ++hands_.report().lookDrags;
        hands_.note("look");
        return nullptr;
    case Aim: {
        if (aimTarget_ || lookUntil_) return nullptr;
        GameObject* target = chooseAimTarget(body->gameObject());
        if (!target) return nullptr;
        aimTarget_ = target->ref();
        aimTurnUntil_ = hands_.soon(0.15f, 0.6f);
        aimWalk_ = joystickShown() && hands_.random() < 0.6f;
        aimUntil_ = aimWalk_ ? hands_.soon(4.0f, 12.0f) : aimTurnUntil_ + hands_.framesFor(1.0f);
        nextDecision_ = std::max(nextDecision_, aimTurnUntil_ + 1);
        ++hands_.report().aims;
        hands_.note("aim at \"" + target->name() + "\"" + (aimWalk_ ? " and walk" : ""));
        return nullptr;
    }
    case GoOnErrand: {
        if (aimTarget_ || lookUntil_) return nullptr;
        errand_.start(hands_);
        return nullptr;
    }
    case Tilt:
        engine().scene().forEachEnabled<VehicleController>([&](VehicleController& vehicle) {
            engine().input().setAxis(vehicle.tiltAxis, (hands_.random() * 2 - 1) * vehicle.tiltForFullLock * 1.5f);
            tiltAxis_ = vehicle.tiltAxis;
        });
        tiltUntil_ = hands_.soon(0.5f, 3.0f);
        hands_.note("tilt");
        return nullptr;
    }
    return nullptr;
}

// Stuck in one scene: a button that leaves it, or one that opens the menu
// that does.
Button* Player::wayOut(const std::vector<Tappable>& targets) {
    for (const bool pausing : {false, true}) {
        std::vector<const Tappable*> ways;
        for (const auto& t : targets) {
            if (!t.button) continue;
            const bool leaves = std::any_of(wayOutHandlers.begin(), wayOutHandlers.end(),
                                            [&](std::string_view h) { return bindsHandler(*t.button, h); });
            if (pausing ? bindsHandler(*t.button, pauseHandler) : leaves) ways.push_back(&t);
        }
        if (ways.empty()) continue;
        ++hands_.report().waysOut;
        hands_.note("looking for a way out");
        return tap(*ways[hands_.pick(static_cast<int>(ways.size()))], 0.1f);
    }
    return nullptr;
}

}  // namespace fk
