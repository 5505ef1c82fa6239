#pragma once
// The soak's random player: what a player's fingers could do. Taps on the
// screen where a live, interactable button shows (a tap that lands on a panel
// drawn over the button goes to the panel, as on a phone), touches and holds
// of the shown touch controls, the joystick, drags on the look area, turning
// the view towards live objects and walking up to them, and errands through
// a house. After a long time in one scene it looks for a way out as a bored
// player would (back, home, or pause and then home).
//
// Every random choice comes from the engine's seeded generator.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/soak/errands.hpp"
#include "app/soak/hands.hpp"

namespace fk {

class Button;

class Player {
public:
    Player(Engine& engine, SoakReport& report) : hands_(engine, report) {}

    // The game started again: the player plays the new engine.
    void rebind(Engine& engine) { hands_.rebind(engine); }
    // The player's move for this frame: the fingers that are due, and now and
    // then a decision. The button it pressed, for the soak to click, if any.
    // Stuck in one scene for long, it looks for a way out.
    Button* play(bool stuck);
    // A new scene, or the same one loaded again: nothing on it has lit up yet.
    void sceneChanged();
    // Every finger comes up.
    void liftFingers();

private:
    struct Tappable;  // a button or touch control on the screen

    Engine& engine() const { return hands_.engine(); }
    void feedInput();
    Button* decide(bool stuck);
    std::vector<Tappable> tappables(bool touches);
    Button* tap(const Tappable& t, float holdSeconds);
    Button* wayOut(const std::vector<Tappable>& targets);
    GameObject* chooseAimTarget(const GameObject& player);
    void aim();
    void endAim();
    void endErrand();
    void steerWheel();
    bool joystickShown() const;
    bool lookAreaShown() const;
    bool holding(std::string_view control) const;

    Hands hands_;
    Errand errand_;
    uint64_t nextDecision_ = 0;

    // Buttons that could be tapped at the last look: newly lit ones draw the eye.
    std::unordered_map<uint64_t, bool> tappable_;
    // The same for the touch controls shown (the kit's prompts come and go).
    std::unordered_map<uint64_t, bool> touchShown_;

    // Fingers on the touch controls, and when each comes up.
    struct Hold {
        std::string control;
        uint64_t until;
    };
    std::vector<Hold> holds_;
    uint64_t joystickUntil_ = 0;
    uint64_t tiltUntil_ = 0;
    std::string tiltAxis_;
    uint64_t lookUntil_ = 0;
    float lookX_ = 0, lookY_ = 0;

    // Turning towards an object and maybe walking up to it.
    Ref<GameObject> aimTarget_;
    uint64_t aimTurnUntil_ = 0;
    uint64_t aimUntil_ = 0;
    bool aimWalk_ = false;

    uint64_t eagerUntil_ = 0;  // until then a prompt that comes up is taken at once
};

}  // namespace fk
