#pragma once
// A player who plays a level against its monster as a person would: walks
// the house's waypoints to the level's objective, opening the doors and
// locks on the way, and takes it. On the way it keeps its eyes and ears
// open. When the chase music starts or the monster comes into view near by,
// it puts its flashlight out and moves away from where the monster is, into
// a wardrobe if one is at hand and the monster is not looking, waits until
// all has been quiet for a while, and goes on.
//
// It has what a player has and nothing more: the view (what the camera's eye
// can see, by the engine's lines of sight from the camera), the captions of
// the sounds with the side each comes from, and the controls (the joystick,
// turning the view, taps on the prompts and buttons). It never reads the
// monster's state; the monster's place is known only while it is in view.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace fk {

namespace audio {
class AudioSystem;
}
class FirstPersonController;
class WaypointGraph;

class EscapePlayer {
public:
    struct Result {
        bool won = false;
        bool caught = false;
        double seconds = 0;  // from the start of play to the win, the catch or the limit
        int flights = 0;     // times it moved away from the monster
        int hides = 0;       // times it hid in a wardrobe
    };

    // Plays the level loaded in `engine`; hears through captions of its own.
    explicit EscapePlayer(Engine& engine);
    ~EscapePlayer();
    EscapePlayer(const EscapePlayer&) = delete;
    EscapePlayer& operator=(const EscapePlayer&) = delete;

    // Plays until the level is won (its complete panel shows), the player is
    // caught, or `limit` seconds have passed. `objective` names what the
    // level wants taken ("k1", "Hammer", "Screw", "k4", "k5").
    Result play(const std::string& objective, double limit);

    // Told what the player does, as it does it (for a trace of a lost level).
    std::function<void(const std::string&)> told;

private:
    // ---- the senses ------------------------------------------------------------
    struct Sighting {
        Vec3 at;
        double when = -1e9;
    };
    // One frame: the game steps, the ears follow, the eyes look.
    void frame();
    void frames(double seconds);
    // Whether the monster shows in the camera's view now, and where.
    std::optional<Vec3> look() const;
    // The monster's way by the last caption of its footsteps or growl, if one shows.
    std::optional<Vec3> heardFrom() const;
    // Something says the monster is coming: the chase music began a moment
    // ago, or it is in view near by.
    bool alarmed() const;
    // Nothing heard of a chase and nothing seen for `seconds`.
    bool quietFor(double seconds) const;
    double now() const;

    // ---- the controls ------------------------------------------------------------
    void face(Vec3 point);
    void stick(float forward);
    void tapTouch(const char* control);
    bool tapButton(const char* name);
    bool shown(const char* prompt) const;
    void lightOff();

    // ---- the way about the house -------------------------------------------------
    enum class Walked { Arrived, Blocked, Alarm, Over };
    struct Leg {
        int node;
        GameObject* door;  // the door on the link that leads to this node, or null
    };
    Walked walkTo(Vec3 point, float stop, bool watchful);
    // The waypoints to `node` from where the player stands, fewest first; over
    // every link when `shutToo`, else over the open ones only.
    std::vector<Leg> route(int node, bool shutToo);
    bool openDoor(GameObject& door);
    Walked goTo(GameObject& target);
    bool clearWalk(Vec3 point, std::span<const GameObject* const> ignore) const;
    bool take(GameObject& target);

    // ---- getting away --------------------------------------------------------------
    bool worthADash(GameObject& target);
    void evade();
    Vec3 threat() const;
    struct Reach {
        static constexpr float none = 3.4e38f;
        std::vector<float> walk;   // metres to each waypoint; none: no way
        std::vector<int> cameFrom;  // the waypoint before it on the way, or -1
    };
    Reach reach(Vec3 from, const Reach* ahead, float margin) const;
    struct Refuge {
        int node = -1;
        GameObject* wardrobe = nullptr;  // its door, looked at to hide
        Vec3 stand{};                    // where to stand before the wardrobe
        std::vector<int> way;            // the waypoints there
    };
    Refuge chooseRefuge(Vec3 threat, bool wardrobes);
    bool lookRound();
    bool hide(GameObject& wardrobe);
    void waitUntilQuiet(bool hidden);

    void tell(const std::string& what) const;
    bool over() const { return won_ || caught_ || timeUp_; }

    Engine& engine_;
    std::unique_ptr<audio::AudioSystem> ears_;
    FirstPersonController* body_ = nullptr;
    GameObject* eye_ = nullptr;
    WaypointGraph* graph_ = nullptr;
    // The captions the player reads: the chase music's, and the monster's steps and growl for each side.
    std::string chaseCaption_;
    std::vector<std::pair<std::string, int>> monsterCaptions_;  // text, side (1 left, 2 right, 3 ahead, 4 behind)

    Sighting seen_, earlier_;
    double chaseHeard_ = -1e9;
    bool heardSteps_ = false;  // a caption of the monster's steps or growl shows
    double stirred_ = -1e9;  // when the monster was last seen or heard
    double nextGlance_ = 0;
    double holdSince_ = -1e9;
    double guardedSince_ = -1;  // the monster first seen standing over the objective then  // standing still, watching the monster, since then  // a look round due then, while it stirs
    double begin_ = 0, limit_ = 0;
    bool dashing_ = false;  // running for the objective, chased or not
    bool won_ = false, caught_ = false, timeUp_ = false;
    Result result_;
};

}  // namespace fk
