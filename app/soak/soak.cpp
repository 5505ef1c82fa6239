#include "app/soak/soak.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/peak_memory.hpp"
#include "driving/finishpoint.hpp"
#include "level/raycastscript.hpp"
#include "menus/uiscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/navigation.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/kits/touch_controls.hpp"
#include "platform/kits/vehicle.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {

// ---- the level flags ---------------------------------------------------------------

// One chapter's five flags as the game reads them (an absent key reads 0).
using Flags = std::array<int32_t, 5>;

struct FlagSnapshot {
    std::array<Flags, 2> chapter{};
    std::array<bool, 2> stored{};  // whether any of the chapter's five keys is in the store
};

FlagSnapshot readFlags(const PreferenceStore& prefs) {
    FlagSnapshot s;
    for (int c = 0; c < 2; ++c) {
        for (int n = 0; n < 5; ++n) {
            const std::string_view key = keys::level(c * 5 + n + 1);
            s.chapter[c][n] = prefs.getInt(key);
            if (prefs.hasKey(key)) s.stored[c] = true;
        }
    }
    return s;
}

// The level (1 ... 5) of a one-hot set of flags, or 0 when it is not one-hot.
int oneHotLevel(const Flags& flags) {
    int level = 0;
    for (int n = 0; n < 5; ++n) {
        if (flags[n] == 1) {
            if (level) return 0;
            level = n + 1;
        } else if (flags[n] != 0) {
            return 0;
        }
    }
    return level;
}

Flags selected(int level) {
    Flags flags{};
    flags[level - 1] = 1;
    return flags;
}

// A level's success: the highest flag at 1 goes to 0 and its successor (level
// 5's is level 1) to 1; nothing when no flag is at 1.
std::optional<Flags> advanced(Flags flags) {
    for (int n = 4; n >= 0; --n) {
        if (flags[n] != 1) continue;
        flags[n] = 0;
        flags[(n + 1) % 5] = 1;
        return flags;
    }
    return std::nullopt;
}

const char* chapterName(int c) { return c == 0 ? "one" : "two"; }

// "level3", "level2+level4", "none", or "level2+level4=7" for odd values.
std::string describeFlags(const Flags& flags, int c) {
    std::string out;
    for (int n = 0; n < 5; ++n) {
        if (flags[n] == 0) continue;
        if (!out.empty()) out += '+';
        out += keys::level(c * 5 + n + 1);
        if (flags[n] != 1) {
            out += '=';
            out += std::to_string(flags[n]);
        }
    }
    return out.empty() ? "none" : out;
}

// The writers of the level flags, as the report names them.
constexpr const char* byLevelButton = "level buttons";
constexpr const char* bySuccess = "success advances";
constexpr const char* byChapterEnd = "chapter ends";
constexpr const char* byFinishLine = "finish line";
constexpr const char* byClearing = "store cleared";

// Where a change of the flags happened, and so which writers could have made it.
struct WriteContext {
    // A scene started (a frame's load, the first scene at boot): the store
    // may have been cleared.
    bool sceneStart = false;
    // A tap: the level chosen by each level button the tap pressed (1 ... 10).
    std::vector<int> levelButtons;
    // A frame: the active scene's build index when it began, whether a level
    // controller and a finish line were live in it.
    bool frame = false;
    int buildIndex = -1;
    bool levelController = false;
    bool finishLine = false;
};

// The writer of the game that turns `before` into `after` in chapter c, if any.
const char* explain(int c, const Flags& before, const Flags& after, bool stillStored, const WriteContext& where) {
    if (!stillStored) return where.sceneStart ? byClearing : nullptr;  // only clearing takes keys away
    for (int level : where.levelButtons)
        if ((level - 1) / 5 == c && after == selected((level - 1) % 5 + 1)) return byLevelButton;
    if (!where.frame) return nullptr;
    const int house = c == 0 ? scenes::chapterOneIndex : scenes::chapterTwoIndex;
    if (where.levelController && where.buildIndex == house) {
        // The success sequence moves the flags on, the chapter's end puts its
        // first level back; two of them may end in one frame.
        const std::optional<Flags> once = advanced(before);
        if (once && after == *once) return bySuccess;
        if (after == selected(1)) return byChapterEnd;
        const std::optional<Flags> twice = once ? advanced(*once) : std::nullopt;
        if (twice && after == *twice) return bySuccess;
        if (after == *advanced(selected(1))) return bySuccess;
    }
    if (c == 0 && where.finishLine && after == selected(1)) return byFinishLine;
    return nullptr;
}

// The handler names of a button's bindings.
bool bindsHandler(const Button& button, std::string_view name) {
    for (const auto& binding : button.onClick)
        if (binding.handler && binding.handler->name == name) return true;
    return false;
}

// The levels (1 ... 10) that the level buttons among a button's bindings choose.
std::vector<int> levelButtonsOf(const Button& button) {
    std::vector<int> levels;
    for (const auto& binding : button.onClick) {
        if (!binding.handler) continue;
        const Component* target = binding.target.get();
        if (!target || target->type().name != "uiscript") continue;
        const std::string& name = binding.handler->name;
        if (name.size() < 6 || name.compare(0, 5, "stage") != 0) continue;
        int level = 0;
        for (std::size_t i = 5; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') {
                level = 0;
                break;
            }
            level = level * 10 + (name[i] - '0');
        }
        if (level >= 1 && level <= 10) levels.push_back(level);
    }
    return levels;
}

// The ways a player takes out of a screen: back, home, skip, on to the next
// level or again. Pausing comes second: it opens the menu that holds home.
constexpr std::array<std::string_view, 10> wayOutHandlers = {
    "home", "backtomain", "Back", "BackButton", "ButtonBack", "SkipBtn", "next", "restart", "No", "ButtonOK"};
constexpr std::string_view pauseHandler = "Pause";
constexpr std::string_view resumeHandler = "Resume";
constexpr std::string_view kitPauseControl = "pause";

// Objects a player hunts for in a house: the keys, the treasure box and the tools.
constexpr std::array<std::string_view, 10> soughtNames = {"treasurebox", "k1", "k2", "k3", "k4",
                                                          "k5", "Hammer", "Lock", "Screw", "Lock2"};

Vec3 centreOf(const GameObject& object) {
    if (const BoxCollider* box = object.getComponent<BoxCollider>()) {
        Vec3 min, max;
        box->worldBounds(min, max);
        return (min + max) * 0.5f;
    }
    return object.position();
}

bool isBelow(const GameObject& object, const GameObject& ancestor) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

float wrapDegrees(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0) degrees += 360.0f;
    return degrees - 180.0f;
}

constexpr float radiansToDegrees = 57.2957795f;

}  // namespace

// ---- the soak's running state ----------------------------------------------------------

struct Soak::State {
    bool booted = false;
    bool over = false;
    bool flagsKnown = false;  // the flags were read at the first start
    const Scene* scene = nullptr;  // the scene seen after the last frame
    uint64_t framesInScene = 0;
    uint64_t* sceneFrames = nullptr;  // the report's count of frames in this scene
    uint64_t nextDecision = 0;
    std::string firstError;
    int errorsSeen = 0;
    FlagSnapshot flags;

    // Panels of the scene's screens, to count levels won and lost.
    std::vector<Ref<uiscript>> screens;
    std::vector<std::pair<bool, bool>> panelsShown;  // complete, fail

    // Buttons that could be tapped at the last look: newly lit ones draw the eye.
    std::unordered_map<uint64_t, bool> tappable;
    // The same for the touch controls shown (the kit's prompts come and go).
    std::unordered_map<uint64_t, bool> touchShown;

    // Fingers on the touch controls, and when each comes up.
    struct Hold {
        std::string control;
        uint64_t until;
    };
    std::vector<Hold> holds;
    uint64_t joystickUntil = 0;
    uint64_t tiltUntil = 0;
    std::string tiltAxis;
    uint64_t lookUntil = 0;
    float lookX = 0, lookY = 0;
    bool lookHeld = false;  // the soak holds the look area

    // Turning towards an object and maybe walking up to it.
    Ref<GameObject> aimTarget;
    uint64_t aimTurnUntil = 0;
    uint64_t aimUntil = 0;
    bool aimWalk = false;

    // The loads of one scene over another seen so far ("main > stage"), and
    // whether this visit followed one never seen before the memory mark.
    std::set<std::string> loadsSeen;
    std::string lastScene;
    bool firstVisitOpen = false;

    // An errand: walking through the house by its waypoints to something sought.
    Ref<GameObject> errandTarget;
    std::vector<Vec3> errandWay;  // the waypoints still to reach, in walking order
    std::size_t errandLeg = 0;
    uint64_t errandUntil = 0;     // given up then
    float errandBest = 0;         // the nearest the player came to the waypoint ahead
    uint64_t errandGain = 0;      // the frame of that
    uint64_t eagerUntil = 0;      // until then a prompt that comes up is taken at once

    std::string context;  // what the player was doing, for a failure's message
};

Soak::Soak(Engine& engine, Options options, Relaunch relaunch)
    : engine_(&engine), options_(std::move(options)), relaunch_(std::move(relaunch)), state_(std::make_unique<State>()) {
    if (!options_.peakMemoryKiB) options_.peakMemoryKiB = processPeakMemoryKiB;
    report_.seed = engine.options().seed;
    report_.digest = 1469598103934665603ull;  // the FNV-1a offset basis
}

Soak::~Soak() {
    if (engine_) engine_->log().setListener(nullptr);
}

namespace {

class Player {
public:
    Player(Engine& engine, SoakReport& report, Soak::State& state, const Soak::Options& options)
        : e(engine), r(report), s(state), o(options) {}

    Engine& e;
    SoakReport& r;
    Soak::State& s;
    const Soak::Options& o;

    uint64_t frame() const { return r.frames; }
    float random() { return e.random().value(); }
    int pick(int count) { return e.random().range(0, count); }
    uint64_t framesFor(float seconds) const {
        return static_cast<uint64_t>(std::max(1.0, std::round(static_cast<double>(seconds) / e.fixedFrameTime())));
    }
    uint64_t soon(float minSeconds, float maxSeconds) {
        return frame() + framesFor(minSeconds + (maxSeconds - minSeconds) * random());
    }

    void note(std::string_view what) {
        // FNV-1a over the frame number and the action.
        const std::string line = std::to_string(frame()) + ' ' + std::string(what) + '\n';
        for (unsigned char ch : line) {
            r.digest ^= ch;
            r.digest *= 1099511628211ull;
        }
    }

    bool stuck() const { return static_cast<double>(s.framesInScene) * e.fixedFrameTime() > o.stuckSeconds; }

    FirstPersonController* walker() const {
        FirstPersonController* found = nullptr;
        e.scene().forEachEnabled<FirstPersonController>([&](FirstPersonController& c) {
            if (!found && c.camera.get()) found = &c;
        });
        return found;
    }

    bool joystickShown() const {
        bool shown = false;
        e.scene().forEachEnabled<TouchJoystick>([&](TouchJoystick& j) { shown = shown || j.shown(); });
        return shown;
    }
    bool lookAreaShown() const {
        bool any = false, shown = false;
        e.scene().forEach<TouchLookArea>([&](TouchLookArea& area, Component&) {
            any = true;
            shown = shown || area.shown();
        });
        // Without a look area the pointer's movement turns the view.
        return shown || !any;
    }
    bool holding(std::string_view control) const {
        return std::any_of(s.holds.begin(), s.holds.end(), [&](const Soak::State::Hold& h) { return h.control == control; });
    }

    // ---- what the fingers do every frame ----

    void feedInput() {
        Input& in = e.input();
        // Fingers that are due come up: the release events the game reacts to.
        for (auto it = s.holds.begin(); it != s.holds.end();) {
            if (frame() >= it->until) {
                in.release(it->control);
                it = s.holds.erase(it);
            } else {
                ++it;
            }
        }
        if (s.joystickUntil && frame() >= s.joystickUntil) {
            in.setAxis("Joystick X", 0);
            in.setAxis("Joystick Y", 0);
            s.joystickUntil = 0;
        }
        if (s.tiltUntil && frame() >= s.tiltUntil) {
            in.setAxis(s.tiltAxis, 0);
            s.tiltUntil = 0;
        }
        steerWheel();
        if (!s.errandWay.empty()) errand();
        if (s.aimTarget && frame() < s.aimUntil) aim();
        else if (s.aimTarget) endAim();
        if (s.lookUntil) {
            if (frame() >= s.lookUntil) {
                s.lookUntil = 0;
                if (!s.aimTarget) releaseLook();
            } else {
                in.setDelta("Mouse X", s.lookX);
                in.setDelta("Mouse Y", s.lookY);
            }
        }
    }

    void holdLook() {
        if (s.lookHeld) return;
        e.input().press("look");
        s.lookHeld = true;
    }
    void releaseLook() {
        if (!s.lookHeld) return;
        e.input().release("look");
        s.lookHeld = false;
    }

    // A held on-screen steering wheel is turned a little every frame.
    void steerWheel() {
        e.scene().forEachEnabled<VehicleController>([&](VehicleController& vehicle) {
            if (holding(vehicle.wheelControl)) e.input().setDelta(vehicle.wheelDragAxis, (random() * 2 - 1) * 6);
        });
    }

    // Turns the view a share of the way to the target each frame, then walks.
    void aim() {
        GameObject* target = s.aimTarget.get();
        FirstPersonController* body = walker();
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
        const float share = frame() < s.aimTurnUntil ? 1.0f / static_cast<float>(s.aimTurnUntil - frame()) : 1.0f;
        holdLook();
        e.input().setDelta("Mouse X", turnYaw * share / body->lookSpeed);
        e.input().setDelta("Mouse Y", -turnPitch * share / body->lookSpeed);
        if (s.aimWalk && frame() >= s.aimTurnUntil) {
            Vec3 from = body->gameObject().position();
            from.y = 0;
            Vec3 at = centreOf(*target);
            at.y = 0;
            const bool near = distance(from, at) < 1.5f;
            e.input().setAxis("Joystick X", 0);
            e.input().setAxis("Joystick Y", near ? 0.0f : 1.0f);
            if (near) s.aimWalk = false;
        }
    }
    void endAim() {
        if (s.aimWalk) {
            e.input().setAxis("Joystick X", 0);
            e.input().setAxis("Joystick Y", 0);
        }
        s.aimTarget.reset();
        s.aimWalk = false;
        s.aimUntil = 0;
        if (!s.lookUntil) releaseLook();
    }

    // ---- errands ----

    // The house's waypoints, if the scene has them.
    WaypointGraph* houseGraph() const {
        WaypointGraph* found = nullptr;
        e.scene().forEachEnabled<WaypointGraph>([&](WaypointGraph& graph) {
            if (!found && graph.nodeCount() > 0) found = &graph;
        });
        return found;
    }

    // The way to `target` by the waypoints, over every link, shut or not: a
    // shut door on the way is opened through its prompt once the player
    // stands before it. The waypoints' positions in walking order, or none.
    std::vector<Vec3> wayTo(WaypointGraph& graph, const GameObject& target, const GameObject& player) {
        const GameObject* besideTarget[] = {&target, &player};
        const GameObject* besidePlayer[] = {&player};
        const int to = graph.nearestReachable(centreOf(target), besideTarget);
        const int from = graph.nearestReachable(player.position(), besidePlayer);
        if (to < 0 || from < 0) return {};
        const int count = graph.nodeCount();
        std::vector<std::vector<int>> next(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const GameObject* object = graph.waypoint(i);
            const Waypoint* waypoint = object ? object->getComponent<Waypoint>() : nullptr;
            if (!waypoint) continue;
            for (const WaypointLink& link : waypoint->links) {
                const int j = link.to ? graph.indexOf(*link.to) : -1;
                if (j < 0) continue;
                next[static_cast<std::size_t>(i)].push_back(j);
                next[static_cast<std::size_t>(j)].push_back(i);
            }
        }
        // Breadth first: the fewest waypoints.
        constexpr int unseen = -2;
        std::vector<int> cameFrom(static_cast<std::size_t>(count), unseen);
        std::deque<int> open{from};
        cameFrom[static_cast<std::size_t>(from)] = -1;
        while (!open.empty() && cameFrom[static_cast<std::size_t>(to)] == unseen) {
            const int i = open.front();
            open.pop_front();
            for (int j : next[static_cast<std::size_t>(i)]) {
                if (cameFrom[static_cast<std::size_t>(j)] != unseen) continue;
                cameFrom[static_cast<std::size_t>(j)] = i;
                open.push_back(j);
            }
        }
        if (cameFrom[static_cast<std::size_t>(to)] == unseen) return {};
        std::vector<Vec3> way;
        for (int i = to; i >= 0; i = cameFrom[static_cast<std::size_t>(i)]) way.push_back(graph.position(i));
        std::reverse(way.begin(), way.end());
        return way;
    }

    bool startErrand(GameObject& target) {
        FirstPersonController* body = walker();
        WaypointGraph* graph = houseGraph();
        if (!body || !graph) return false;
        std::vector<Vec3> way = wayTo(*graph, target, body->gameObject());
        if (way.empty()) return false;
        s.errandTarget = target.ref();
        s.errandWay = std::move(way);
        s.errandLeg = 0;
        s.errandUntil = soon(60, 90);
        s.errandBest = std::numeric_limits<float>::max();
        s.errandGain = frame();
        note("errand to \"" + target.name() + "\"");
        ++r.errands;
        return true;
    }

    // One frame of the errand: face the waypoint ahead and walk to it, then
    // on to the next; at the last, turn to the target and walk up to it.
    // Stopped by a shut door, the player waits before it for a while.
    void errand() {
        GameObject* target = s.errandTarget.get();
        FirstPersonController* body = walker();
        if (!target || !target->activeInHierarchy() || !body || body->lookSpeed == 0 || !kit::state(e).playerControl) {
            endErrand();
            return;
        }
        const Vec3 at = body->gameObject().position();
        if (frame() >= s.errandUntil || frame() > s.errandGain + framesFor(12)) {
            char where[96];
            std::snprintf(where, sizeof where, "errand given up before waypoint %zu of %zu, at %.1f, %.1f", s.errandLeg + 1,
                          s.errandWay.size(), at.x, at.z);
            note(where);
            endErrand();
            return;
        }
        float left = groundDistance(at, s.errandWay[s.errandLeg]);
        if (left < 0.35f) {
            if (++s.errandLeg == s.errandWay.size()) {
                arrive(*target);
                return;
            }
            left = groundDistance(at, s.errandWay[s.errandLeg]);
            s.errandBest = left;
            s.errandGain = frame();
        } else if (left < s.errandBest - 0.05f) {
            s.errandBest = left;
            s.errandGain = frame();
        }
        // Held up for a while: a lock on a door nearby is looked at, for the
        // action button to come up on it.
        const GameObject* lock = frame() > s.errandGain + framesFor(2) ? lockNear(at, 3.5f) : nullptr;
        const Vec3 eye = body->camera ? body->camera->position() : at;
        const Vec3 ahead = s.errandWay[s.errandLeg];
        const Vec3 look = lock ? centreOf(*lock) : Vec3{ahead.x, eye.y, ahead.z};
        const Vec3 to = look - eye;
        const float yaw = std::atan2(to.x, to.z) * radiansToDegrees;
        const float pitch = std::clamp(-std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * radiansToDegrees,
                                       -body->pitchLimit, body->pitchLimit);
        const float turn = wrapDegrees(yaw - body->gameObject().localEulerAngles().y);
        holdLook();
        e.input().setDelta("Mouse X", turn * 0.25f / body->lookSpeed);
        e.input().setDelta("Mouse Y", -(pitch - body->pitch()) * 0.25f / body->lookSpeed);
        e.input().setAxis("Joystick X", 0);
        e.input().setAxis("Joystick Y", !lock && std::abs(turn) < 35 ? std::clamp(left, 0.3f, 1.0f) : 0.0f);
    }

    const GameObject* lockNear(Vec3 at, float reach) const {
        const GameObject* nearest = nullptr;
        float best = reach;
        for (const char* name : {"Lock", "Lock2"}) {
            const GameObject* lock = e.find(name);
            if (!lock) continue;
            const float d = groundDistance(at, centreOf(*lock));
            if (d < best) {
                best = d;
                nearest = lock;
            }
        }
        return nearest;
    }

    // At the end of the way: the target is turned to and walked up to, and
    // whatever lights up for it then is taken.
    void arrive(GameObject& target) {
        endErrand();
        note("errand reached \"" + target.name() + "\"");
        ++r.errandsEnded;
        s.aimTarget = target.ref();
        s.aimTurnUntil = soon(0.15f, 0.4f);
        s.aimWalk = true;
        s.aimUntil = soon(3.0f, 5.0f);
        s.eagerUntil = s.aimUntil + framesFor(1.5f);
    }

    void endErrand() {
        if (s.errandWay.empty() && !s.errandTarget) return;
        s.errandWay.clear();
        s.errandTarget.reset();
        e.input().setAxis("Joystick X", 0);
        e.input().setAxis("Joystick Y", 0);
        if (!s.aimTarget && !s.lookUntil) releaseLook();
    }

    // Every finger comes up: a new scene, or the game started again.
    void liftFingers() {
        Input& in = e.input();
        for (const auto& hold : s.holds) in.release(hold.control);
        s.holds.clear();
        endAim();
        s.lookUntil = 0;
        releaseLook();
        endErrand();
        s.eagerUntil = 0;
        in.setAxis("Joystick X", 0);
        in.setAxis("Joystick Y", 0);
        s.joystickUntil = 0;
        if (s.tiltUntil) in.setAxis(s.tiltAxis, 0);
        s.tiltUntil = 0;
    }

    // ---- decisions ----

    struct Tappable {
        GameObject* object;
        Button* button;       // or
        TouchButton* touch;
        std::optional<Rect> rect;
        bool newlyLit;
    };

    std::vector<Tappable> tappables(bool touches) {
        std::vector<Tappable> out;
        std::unordered_map<uint64_t, bool> seen;
        e.scene().forEachEnabled<Button>([&](Button& button) {
            if (!button.interactable || !onShownCanvas(button.gameObject())) return;
            const bool was = s.tappable.contains(button.id());
            seen[button.id()] = true;
            const auto rect = rectOf(button.gameObject());
            if (!rect && button.gameObject().getComponent<RectTransform>()) return;  // shrunk away
            out.push_back({&button.gameObject(), &button, nullptr, rect, !was});
        });
        if (touches) {
            std::unordered_map<uint64_t, bool> shown;
            e.scene().forEachEnabled<TouchButton>([&](TouchButton& touch) {
                if (componentCast<TouchLookArea>(&touch) || !touch.shown()) return;
                const bool was = s.touchShown.contains(touch.id());
                shown[touch.id()] = true;
                const auto rect = rectOf(touch.gameObject());
                if (!rect && touch.gameObject().getComponent<RectTransform>()) return;
                out.push_back({&touch.gameObject(), nullptr, &touch, rect, !was});
            });
            s.touchShown = std::move(shown);
        }
        s.tappable = std::move(seen);
        return out;
    }

    // A tap somewhere on the element: whatever is drawn on top there takes it.
    // Returns the button it pressed, if any.
    Button* tap(const Tappable& t, float holdSeconds) {
        ++r.taps;
        TapTarget target;
        if (t.rect) {
            const float x = t.rect->x0 + (t.rect->x1 - t.rect->x0) * (0.1f + 0.8f * random());
            const float y = t.rect->y0 + (t.rect->y1 - t.rect->y0) * (0.1f + 0.8f * random());
            target = tapAt(e, x, y);
        } else {
            target.graphic = t.object;
            target.button = t.button;
            target.touch = t.touch;
        }
        if (target.button) {
            if (!target.button->interactable || !target.button->isActiveAndEnabled()) {
                note("tap on \"" + t.object->name() + "\" met a grey \"" + target.button->gameObject().name() + "\"");
                return nullptr;
            }
            note("press \"" + target.button->gameObject().name() + "\"");
            ++r.buttonPresses;
            s.context = "pressing \"" + target.button->gameObject().path() + "\"";
            return target.button;
        }
        if (target.touch) {
            const std::string control = target.touch->controlName();
            if (holding(control)) return nullptr;
            note("touch \"" + control + "\"");
            ++r.touches;
            e.input().press(control);
            s.holds.push_back({control, frame() + framesFor(holdSeconds)});
            return nullptr;
        }
        note("tap on \"" + t.object->name() + "\" landed on " +
             (target.graphic ? "\"" + target.graphic->name() + "\"" : std::string("nothing")));
        return nullptr;
    }

    // The objects worth turning to: live, solid, and not the player's own;
    // the sought ones and those the kit can act on first.
    GameObject* chooseAimTarget(const GameObject& player) {
        std::vector<GameObject*> sought, solid;
        for (const auto& object : e.scene().objects()) {
            GameObject& o = *object;
            if (o.destroyed() || !o.activeInHierarchy() || isBelow(o, player)) continue;
            const BoxCollider* box = o.getComponent<BoxCollider>();
            if (!box || !box->enabled || box->isTrigger) continue;
            const bool wanted = std::find(soughtNames.begin(), soughtNames.end(), o.name()) != soughtNames.end() ||
                                interactionOf(o) != Interaction::None;
            (wanted ? sought : solid).push_back(&o);
        }
        if (!sought.empty() && (solid.empty() || random() < 0.7f)) return sought[pick(static_cast<int>(sought.size()))];
        if (!solid.empty()) return solid[pick(static_cast<int>(solid.size()))];
        return nullptr;
    }

    // One decision: what the player does next. Returns a pressed button, if any.
    Button* decide() {
        s.nextDecision = soon(0.2f, 1.2f);
        FirstPersonController* body = walker();
        const bool inControl = body && kit::state(e).playerControl && e.timeScale() > 0;
        std::vector<Tappable> targets = tappables(true);

        if (stuck() && random() < 0.7f) {
            if (Button* pressed = wayOut(targets)) return pressed;
        }
        // On an errand, what comes up on the way (a door's prompt, the action
        // button on a lock or on the thing sought) is taken at once.
        if ((!s.errandWay.empty() || frame() < s.eagerUntil) && random() < 0.8f) {
            std::vector<const Tappable*> lit;
            for (const auto& t : targets)
                if (t.newlyLit && !(t.button && bindsHandler(*t.button, pauseHandler))) lit.push_back(&t);
            if (!lit.empty()) return tap(*lit[pick(static_cast<int>(lit.size()))], 0.1f);
        }

        // Weights of the kinds of action in this scene.
        const bool hasButtons = std::any_of(targets.begin(), targets.end(), [](const Tappable& t) { return t.button; });
        const bool hasTouches = std::any_of(targets.begin(), targets.end(), [](const Tappable& t) { return t.touch; });
        const bool vehicle = !e.scene().findAll<VehicleController>().empty();
        // Playing (walking the house, driving) the player seldom reaches for the menu.
        const bool kitPaused = kit::state(e).kitPaused && e.timeScale() > 0;
        const bool playing = inControl || kitPaused || (vehicle && e.timeScale() > 0);
        struct Choice {
            int kind;
            float weight;
        };
        enum { Idle, TapButton, Touch, Joystick, Look, Aim, Tilt, Errand };
        // On an errand the player keeps going: only what comes up on the way is taken (above).
        const bool onErrand = !s.errandWay.empty();
        std::vector<Choice> choices = {{Idle, inControl ? 15.0f : 30.0f}};
        if (hasButtons && !onErrand) choices.push_back({TapButton, playing ? 8.0f : 45.0f});
        if (hasTouches && !onErrand) choices.push_back({Touch, vehicle ? 40.0f : 15.0f});
        if (inControl && joystickShown()) choices.push_back({Joystick, 15});
        if (inControl && lookAreaShown()) choices.push_back({Look, 10});
        if (inControl && !onErrand) choices.push_back({Aim, 30});
        if (inControl && !onErrand && joystickShown() && houseGraph()) choices.push_back({Errand, 20});
        if (vehicle) choices.push_back({Tilt, 8});
        float total = 0;
        for (const auto& c : choices) total += c.weight;
        float roll = random() * total;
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
            s.nextDecision = soon(0.5f, 4.0f);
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
            const Tappable& chosen = *buttons[weighted(weights)];
            if (playing && bindsHandler(*chosen.button, pauseHandler) && random() < 0.85f) return nullptr;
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
            const float hold = random() < 0.3f ? 0.5f + 3.5f * random() : (1 + pick(10)) * e.fixedFrameTime();
            return tap(*touches[weighted(weights)], hold);
        }
        case Joystick:
            if (s.aimWalk || onErrand) return nullptr;
            e.input().setAxis("Joystick X", random() * 2 - 1);
            e.input().setAxis("Joystick Y", random() * 2 - 1);
            s.joystickUntil = soon(0.5f, 3.0f);
            ++r.joystickMoves;
            note("joystick");
            return nullptr;
        case Look:
            if (s.aimTarget || s.lookUntil || onErrand) return nullptr;
            holdLook();
            s.lookX = (random() * 2 - 1) * 4;
            s.lookY = (random() * 2 - 1) * 1.5f;
            s.lookUntil = soon(0.2f, 1.5f);
            ++r.lookDrags;
            note("look");
            return nullptr;
        case Aim: {
            if (s.aimTarget || s.lookUntil) return nullptr;
            GameObject* target = chooseAimTarget(body->gameObject());
            if (!target) return nullptr;
            s.aimTarget = target->ref();
            s.aimTurnUntil = soon(0.15f, 0.6f);
            s.aimWalk = joystickShown() && random() < 0.6f;
            s.aimUntil = s.aimWalk ? soon(4.0f, 12.0f) : s.aimTurnUntil + framesFor(1.0f);
            s.nextDecision = std::max(s.nextDecision, s.aimTurnUntil + 1);
            ++r.aims;
            note("aim at \"" + target->name() + "\"" + (s.aimWalk ? " and walk" : ""));
            return nullptr;
        }
        case Errand: {
            if (s.aimTarget || s.lookUntil) return nullptr;
            // Mostly the level's key, tool or box; now and then a lock.
            std::vector<GameObject*> sought;
            std::vector<float> weights;
            for (const auto& object : e.scene().objects()) {
                if (object->destroyed() || !object->activeInHierarchy() ||
                    std::find(soughtNames.begin(), soughtNames.end(), object->name()) == soughtNames.end())
                    continue;
                sought.push_back(object.get());
                weights.push_back(object->name().starts_with("Lock") ? 1.0f : 4.0f);
            }
            if (!sought.empty()) startErrand(*sought[weighted(weights)]);
            return nullptr;
        }
        case Tilt:
            e.scene().forEachEnabled<VehicleController>([&](VehicleController& vehicle) {
                e.input().setAxis(vehicle.tiltAxis, (random() * 2 - 1) * vehicle.tiltForFullLock * 1.5f);
                s.tiltAxis = vehicle.tiltAxis;
            });
            s.tiltUntil = soon(0.5f, 3.0f);
            note("tilt");
            return nullptr;
        }
        return nullptr;
    }

    int weighted(const std::vector<float>& weights) {
        float total = 0;
        for (float w : weights) total += w;
        float roll = random() * total;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (roll < weights[i]) return static_cast<int>(i);
            roll -= weights[i];
        }
        return static_cast<int>(weights.size()) - 1;
    }

    // Stuck in one scene: a button that leaves it, or one that opens the menu
    // that does.
    Button* wayOut(const std::vector<Tappable>& targets) {
        for (const bool pausing : {false, true}) {
            std::vector<const Tappable*> ways;
            for (const auto& t : targets) {
                if (!t.button) continue;
                const bool leaves = std::any_of(wayOutHandlers.begin(), wayOutHandlers.end(),
                                                [&](std::string_view h) { return bindsHandler(*t.button, h); });
                if (pausing ? bindsHandler(*t.button, pauseHandler) : leaves) ways.push_back(&t);
            }
            if (ways.empty()) continue;
            ++r.waysOut;
            note("looking for a way out");
            return tap(*ways[pick(static_cast<int>(ways.size()))], 0.1f);
        }
        return nullptr;
    }
};

}  // namespace

// ---- the run -------------------------------------------------------------------------------

void Soak::attach() {
    state_->firstError.clear();
    engine_->log().setListener([state = state_.get()](const std::string& line) {
        if (state->firstError.empty() && line.starts_with("error: ")) state->firstError = line;
    });
    state_->errorsSeen = engine_->errorCount();
}

void Soak::boot() {
    if (state_->booted) return;
    state_->booted = true;
    attach();
    state_->flags = readFlags(engine_->prefs());
    engine_->loadNow(scenes::startIndex);
}

bool Soak::run() {
    boot();
    while (step()) {
    }
    return !failed();
}

bool Soak::step() {
    State& s = *state_;
    if (!s.booted) boot();
    if (s.over) return false;
    // The player's hands on this engine (a new one after the game starts again).
    std::optional<Player> player;
    player.emplace(*engine_, report_, s, options_);

    auto fail = [&](const std::string& what) {
        report_.failure = what;
        report_.failureFrame = report_.frames;
        s.over = true;
        return false;
    };

    // The checks after a frame or a tap. `where` says which writers of the
    // level flags could have been at work.
    auto check = [&](const WriteContext& where) {
        if (!s.firstError.empty() || engine_->errorCount() > s.errorsSeen)
            return fail("errors: the game logged \"" + (s.firstError.empty() ? std::string("an error") : s.firstError) +
                        "\"" + (s.context.empty() ? "" : " (" + s.context + ")"));
        const float scale = engine_->timeScale();
        if (scale != 0 && scale != 1)
            return fail("time scale: " + std::to_string(scale) + " is neither 0 nor 1" +
                        (s.context.empty() ? "" : " (" + s.context + ")"));
        const FlagSnapshot now = readFlags(engine_->prefs());
        for (int c = 0; c < 2; ++c) {
            const Flags& before = s.flags.chapter[c];
            const Flags& after = now.chapter[c];
            if (before == after && s.flags.stored[c] == now.stored[c]) continue;
            if (const char* writer = explain(c, before, after, now.stored[c] || !s.flags.stored[c], where)) {
                ++report_.flagWrites[writer];
                continue;
            }
            if (oneHotLevel(before) == 0) continue;  // only flags that were one-hot are held to it
            const std::string change = "chapter " + std::string(chapterName(c)) + " went from " +
                                       describeFlags(before, c) + " to " + describeFlags(after, c);
            const bool oneHot = oneHotLevel(after) != 0;
            return fail(std::string("level flags: ") + change + (oneHot ? ", moved" : ", no longer one-hot,") +
                        " by no writer of the game" + (s.context.empty() ? "" : " (" + s.context + ")"));
        }
        s.flags = now;
        return true;
    };

    // A new scene, or the same scene loaded again.
    auto sceneChanged = [&]() {
        s.scene = engine_->hasScene() ? &engine_->scene() : nullptr;
        s.framesInScene = 0;
        s.tappable.clear();
        s.screens.clear();
        s.panelsShown.clear();
        player->liftFingers();
        s.sceneFrames = nullptr;
        if (s.firstVisitOpen) {
            raiseMemoryBaseline();
            s.firstVisitOpen = false;
        }
        if (!s.scene) return;
        const bool firstLoad = s.loadsSeen.insert(s.lastScene + " > " + engine_->activeSceneName()).second;
        s.lastScene = engine_->activeSceneName();
        if (report_.peakBaselineKiB >= 0 && firstLoad) s.firstVisitOpen = true;
        ++report_.scenesVisited[engine_->activeSceneName()];
        s.sceneFrames = &report_.framesIn[engine_->activeSceneName()];
        player->note("scene \"" + engine_->activeSceneName() + "\"");
        for (const auto& object : engine_->scene().objects())
            for (const auto& component : object->components())
                if (auto* screen = componentCast<uiscript>(component.get())) {
                    s.screens.push_back(screen->ref<uiscript>());
                    s.panelsShown.emplace_back(false, false);
                }
    };

    // The game quit: the player starts it again, or the run ends.
    auto quitHandled = [&]() {
        if (!engine_->quitRequested()) return true;
        if (!relaunch_) {
            s.over = true;
            return false;
        }
        const auto seed = static_cast<uint32_t>(engine_->random().range(0, std::numeric_limits<int32_t>::max()));
        player->note("the game quit; started again");
        engine_->log().setListener(nullptr);
        engine_ = &relaunch_(seed);
        ++report_.relaunches;
        s.scene = nullptr;
        attach();
        player.emplace(*engine_, report_, s, options_);
        player->liftFingers();
        // Nothing of the game runs between the quit and the start: the flags
        // must come back as they were saved.
        s.context = "starting the game again";
        if (!check(WriteContext{})) return false;
        engine_->loadNow(scenes::startIndex);
        WriteContext start;
        start.sceneStart = true;
        return check(start);
    };

    if (!s.scene && engine_->hasScene()) {
        sceneChanged();
        WriteContext start;
        start.sceneStart = true;
        if (!check(start)) return false;
    }

    const double frameTime = engine_->fixedFrameTime();
    if (static_cast<double>(report_.frames) * frameTime + 1e-9 >= options_.seconds) {
        finish();
        return false;
    }

    // The player's move for this frame.
    s.context.clear();
    if (engine_->hasScene()) {
        player->feedInput();
        if (report_.frames >= s.nextDecision) {
            if (Button* pressed = player->decide()) {
                WriteContext where;
                where.levelButtons = levelButtonsOf(*pressed);
                pressed->click();
                if (!check(where) || !quitHandled()) {
                    finish();
                    return false;
                }
                if (engine_->hasScene() && &engine_->scene() != s.scene) sceneChanged();
            }
        }
    }

    // The frame.
    WriteContext where;
    where.frame = true;
    where.sceneStart = true;
    where.buildIndex = engine_->activeBuildIndex();
    if (engine_->hasScene()) {
        where.levelController = !engine_->scene().findAll<raycastscript>().empty();
        where.finishLine = !engine_->scene().findAll<finishpoint>().empty();
    }
    s.context = "in scene \"" + engine_->activeSceneName() + "\"";
    engine_->step();
    ++report_.frames;
    ++s.framesInScene;
    if (s.sceneFrames) ++*s.sceneFrames;
    report_.seconds = static_cast<double>(report_.frames) * frameTime;

    // Levels won and lost: the panels that came up this frame.
    for (std::size_t i = 0; i < s.screens.size(); ++i) {
        uiscript* screen = s.screens[i].get();
        if (!screen) continue;
        const bool complete = screen->complete && screen->complete->activeInHierarchy();
        const bool failed = screen->fail && screen->fail->activeInHierarchy();
        if (complete && !s.panelsShown[i].first) {
            if (where.levelController) ++report_.levelsWon;
            else ++report_.drivesFinished;
            player->note(where.levelController ? "level won" : "drive finished");
        }
        if (failed && !s.panelsShown[i].second && where.levelController) {
            ++report_.levelsLost;
            player->note("level lost");
        }
        s.panelsShown[i] = {complete, failed};
    }

    if (!check(where) || !quitHandled()) {
        finish();
        return false;
    }
    if (engine_->hasScene() && &engine_->scene() != s.scene) sceneChanged();

    sampleMemory();
    if (report_.peakAtTenMinutesKiB < 0 && report_.seconds + 1e-9 >= options_.memoryMarkSeconds) {
        report_.peakAtTenMinutesKiB = options_.peakMemoryKiB();
        report_.peakBaselineKiB = report_.peakAtTenMinutesKiB;
    }
    return true;
}

void Soak::raiseMemoryBaseline() {
    if (report_.peakBaselineKiB >= 0) report_.peakBaselineKiB = std::max(report_.peakBaselineKiB, options_.peakMemoryKiB());
}

void Soak::finish() {
    State& s = *state_;
    s.over = true;
    report_.peakAtEndKiB = options_.peakMemoryKiB();
    // A visit after a first load, still going on at the end, is held to nothing.
    if (s.firstVisitOpen && report_.peakBaselineKiB >= 0)
        report_.peakBaselineKiB = std::max(report_.peakBaselineKiB, report_.peakAtEndKiB);
    const long mark = report_.peakBaselineKiB, end = report_.peakAtEndKiB;
    if (failed() || mark <= 0 || end < 0) return;
    const double markSeconds = options_.memoryMarkSeconds;
    char when[32];
    if (markSeconds >= 60 && std::fmod(markSeconds, 60) == 0) std::snprintf(when, sizeof when, "minute %g", markSeconds / 60);
    else std::snprintf(when, sizeof when, "%g s", markSeconds);
    if (static_cast<double>(end) > static_cast<double>(mark) * (1 + options_.memoryGrowthLimit)) {
        char growth[32];
        std::snprintf(growth, sizeof growth, "%.1f", 100.0 * static_cast<double>(end - mark) / static_cast<double>(mark));
        const std::string after = mark == report_.peakAtTenMinutesKiB
                                      ? std::string("after ") + when
                                      : std::string("(after ") + when + " and what was first done later)";
        report_.failure = "memory: the peak grew from " + std::to_string(mark) + " KiB " + after + " to " +
                          std::to_string(end) + " KiB at the end (+" + growth + " %)";
        report_.failureFrame = report_.frames;
    }
}

void printSoakReport(const SoakReport& r, std::ostream& out) {
    char line[160];
    std::snprintf(line, sizeof line, "soak: seed %" PRIu32 ", %.1f s of game time in %" PRIu64 " frames\n", r.seed,
                  r.seconds, r.frames);
    out << line;
    out << "scenes entered (times, game seconds there):";
    if (r.scenesVisited.empty()) out << " none";
    bool first = true;
    for (const auto& [name, count] : r.scenesVisited) {
        const auto frames = r.framesIn.find(name);
        const double seconds = frames == r.framesIn.end() || r.frames == 0
                                   ? 0.0
                                   : r.seconds * static_cast<double>(frames->second) / static_cast<double>(r.frames);
        std::snprintf(line, sizeof line, "%s\"%s\" %d, %.0f s", first ? " " : "; ", name.c_str(), count, seconds);
        out << line;
        first = false;
    }
    out << "\nlevels: " << r.levelsWon << " won, " << r.levelsLost << " lost; drives finished: " << r.drivesFinished
        << "\nlevel flags written by:";
    if (r.flagWrites.empty()) out << " nothing";
    first = true;
    for (const auto& [writer, count] : r.flagWrites) {
        out << (first ? " " : ", ") << writer << ' ' << count;
        first = false;
    }
    out << "\ninput: " << r.taps << " taps (" << r.buttonPresses << " pressed a button), " << r.touches
        << " touches, " << r.joystickMoves << " joystick moves, " << r.lookDrags << " look drags, " << r.aims
        << " aims, " << r.errands << " errands (" << r.errandsEnded << " got there), " << r.waysOut << " ways out taken when stuck\n";
    out << "game started again after quitting: " << r.relaunches << "\n";
    auto kib = [](long v) { return v < 0 ? std::string("not reached") : std::to_string(v) + " KiB"; };
    out << "peak heap in use: after minute 10 " << kib(r.peakAtTenMinutesKiB)
        << ", with what was first done later " << kib(r.peakBaselineKiB) << ", at the end "
        << kib(r.peakAtEndKiB)
        << "\n";
    std::snprintf(line, sizeof line, "digest: %016" PRIx64 "\n", r.digest);
    out << line;
    if (r.failure.empty()) out << "soak passed\n";
    else out << "soak failed at frame " << r.failureFrame << ": " << r.failure << "\n";
}

}  // namespace fk
