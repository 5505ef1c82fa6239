#include "app/soak/escape_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>

#include "app/soak/hands.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/kits/navigation.hpp"
#include "platform/kits/touch_controls.hpp"
#include "platform/services/localization.hpp"
#include "state/keys.hpp"

namespace fk {

namespace {

// How far the eye makes out the monster in the dim rooms, and the half-angle
// of the view across (a phone held sideways: 60 degrees high, 16 by 9).
constexpr float seeingDistance = 12;
constexpr float viewHalfAngle = 45;
// In view this near and coming nearer, or just this close, the monster is
// trouble whether or not the music says so.
constexpr float tooNear = 8;
constexpr float closeBy = 2.5f;
// The chase music begun this many seconds ago is still news.
constexpr double alarmSeconds = 1.5;
// Creeping: the stick pushed this far walks too slowly to be heard, within
// this distance of the monster.
constexpr float creepStick = 0.1f;
constexpr float creepNear = 5;
// The monster's name in the scene: what the eye recognises as the monster.
constexpr std::string_view monsterName = "vEnemyAI_Mobile";

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

float yawTowards(Vec3 from, Vec3 to) { return std::atan2(to.x - from.x, to.z - from.z) * radiansToDegrees; }

bool isWithin(const GameObject* object, const GameObject& root) {
    for (; object; object = object->parent())
        if (object == &root) return true;
    return false;
}

}  // namespace

EscapePlayer::EscapePlayer(Engine& engine) : engine_(engine) {
    audio::AudioSystem::Options options;
    options.output = audio::AudioSystem::Output::None;
    options.captionsKey = std::string(keys::captions);
    ears_ = std::make_unique<audio::AudioSystem>(engine, options);
    // The captions it reads, in the game's language.
    const audio::SoundBank& bank = ears_->bank();
    const std::string& language = engine.localization().currentCode();
    if (const audio::ClipInfo* music = bank.find("chase music")) chaseCaption_ = bank.caption(*music, language, "ahead");
    const char* sides[] = {"left", "right", "ahead", "behind"};
    for (const char* clip : {"monster steps", "growl"})
        if (const audio::ClipInfo* info = bank.find(clip))
            for (int side = 1; side <= 4; ++side) monsterCaptions_.push_back({bank.caption(*info, language, sides[side - 1]), side});
}

EscapePlayer::~EscapePlayer() = default;

// ---- the level from start to end ---------------------------------------------------------

EscapePlayer::Result EscapePlayer::play(const std::string& objective, double limit) {
    GameObject* player = engine_.findWithTag("Player");
    body_ = player ? player->getComponent<FirstPersonController>() : nullptr;
    eye_ = body_ ? body_->camera.get() : nullptr;
    engine_.scene().forEachEnabled<WaypointGraph>([&](WaypointGraph& g) {
        if (!graph_ && g.nodeCount() > 0) graph_ = &g;
    });
    result_ = {};
    if (!body_ || !eye_ || !graph_) return result_;
    begin_ = now();
    limit_ = limit;
    frame();
    bool taken = false;
    int blocked = 0;
    while (!over()) {
        GameObject* target = engine_.find(objective);
        if (taken || !target) {
            // Taken: the level ends in a few seconds, the monster still about.
            // Chased, the player keeps away from it till then.
            stick(0);
            if (alarmed() || !quietFor(6)) evade();
            else frame();
            continue;
        }
        switch (goTo(*target)) {
            case Walked::Arrived:
                taken = take(*target);
                dashing_ = false;
                tell(taken ? "took \"" + objective + "\"" : "could not take \"" + objective + "\"");
                if (!taken) frame();
                break;
            case Walked::Alarm:
                if (worthADash(*target)) {
                    dashing_ = true;
                    tell("runs for \"" + objective + "\"");
                } else {
                    evade();
                }
                break;
            case Walked::Blocked:
                tell("held up on the way to \"" + objective + "\"");
                // Something in the way (the monster's body, a door that would
                // not open): a moment, then the way is looked for again.
                stick(0);
                frames(++blocked < 20 ? 0.5 : 3);
                break;
            case Walked::Over: break;
        }
    }
    stick(0);
    tell(won_ ? "won" : caught_ ? "caught" : "out of time");
    result_.won = won_;
    result_.caught = caught_;
    result_.seconds = now() - begin_;
    return result_;
}

void EscapePlayer::tell(const std::string& what) const {
    if (!told) return;
    const Vec3 at = body_->gameObject().position();
    char line[64];
    std::snprintf(line, sizeof line, "%6.1f s at %5.1f, %5.1f: ", now() - begin_, at.x, at.z);
    told(line + what);
}

// ---- the senses ------------------------------------------------------------------------------

double EscapePlayer::now() const { return engine_.unscaledTime(); }

void EscapePlayer::frame() {
    engine_.stepFrames(1);
    ears_->update();
    for (std::string_view caption : ears_->startedCaptions())
        if (caption == chaseCaption_) chaseHeard_ = now();
    if (const auto at = look()) {
        // A sighting a moment old is kept to tell whether it comes this way.
        if (now() - earlier_.when > 1.0 || now() - seen_.when > 0.5) earlier_ = seen_;
        seen_ = {*at, now()};
    }
    heardSteps_ = heardFrom().has_value();
    if (now() - seen_.when < 0.05 || now() - chaseHeard_ < 10 || heardSteps_) stirred_ = now();
    const GameObject* complete = engine_.find("LevelComplete");
    won_ = complete != nullptr;
    // Caught: "dead" is written, and a moment later the player's own view goes for the caught scene.
    caught_ = caught_ || engine_.prefs().getInt(keys::dead) == 1 || !eye_->activeInHierarchy();
    timeUp_ = now() - begin_ >= limit_;
}

void EscapePlayer::frames(double seconds) {
    const double end = now() + seconds;
    while (!over() && now() + 1e-6 < end) frame();
}

// What the eye makes out: the monster's body inside the view, not too far
// off in the dark, with nothing solid between. Its chest or its head will do.
std::optional<Vec3> EscapePlayer::look() const {
    const GameObject* monster = engine_.find(monsterName);
    if (!monster || !eye_) return std::nullopt;
    const Vec3 from = eye_->position();
    const Vec3 forward = eye_->forward();
    const GameObject* player = &body_->gameObject();
    const GameObject* const ignore[] = {player};
    for (float height : {1.0f, 1.7f}) {
        const Vec3 to = monster->position() + Vec3{0, height, 0} - from;
        const float d = length(to);
        if (d < 1e-3f) return monster->position();
        if (d > seeingDistance) return std::nullopt;
        if (dot(forward, to / d) < std::cos(viewHalfAngle / radiansToDegrees)) continue;
        const auto hit = engine_.raycast(Ray{from, to / d}, d, ignore);
        if (!hit || isWithin(hit->object, *monster)) return monster->position();
    }
    return std::nullopt;
}

// The side a caption names, turned into a way in the house from where the
// player looks now (the captions follow the sound as the player turns).
std::optional<Vec3> EscapePlayer::heardFrom() const {
    const Vec3 forward = normalized(flat(eye_->forward())), right = normalized(flat(eye_->right()));
    for (const audio::CaptionLine& line : ears_->captions())
        for (const auto& [text, side] : monsterCaptions_) {
            if (line.text != text) continue;
            switch (side) {
                case 1: return right * -1.0f;
                case 2: return right;
                case 3: return forward;
                default: return forward * -1.0f;
            }
        }
    return std::nullopt;
}

// The chase music began a moment ago, or the monster is in view and close,
// or in view and coming nearer. Standing about or walking off further away,
// it is only watched.
bool EscapePlayer::alarmed() const {
    if (now() - chaseHeard_ < alarmSeconds) return true;
    if (now() - seen_.when > 0.05) return false;
    const Vec3 me = body_->gameObject().position();
    const float d = groundDistance(seen_.at, me);
    if (d < closeBy) return true;
    const bool coming = now() - earlier_.when < 1.5 && groundDistance(earlier_.at, me) > d + 0.4f;
    return d < tooNear && coming;
}

bool EscapePlayer::quietFor(double seconds) const {
    return now() - chaseHeard_ > seconds && now() - seen_.when > seconds;
}

// ---- the controls -------------------------------------------------------------------------------

// The view swung round to the point (a swipe on the look area).
void EscapePlayer::face(Vec3 point) {
    const Vec3 from = eye_->position(), to = point - from;
    const float pitch = -std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * radiansToDegrees;
    body_->setView(yawTowards(from, point), pitch);
}

void EscapePlayer::stick(float forward) {
    engine_.input().setAxis("Joystick X", 0);
    engine_.input().setAxis("Joystick Y", forward);
}

void EscapePlayer::tapTouch(const char* control) {
    engine_.input().press(control);
    frame();
    engine_.input().release(control);
    frame();
}

bool EscapePlayer::tapButton(const char* name) {
    GameObject* object = engine_.find(name);
    Button* button = object ? object->getComponent<Button>() : nullptr;
    return button && button->click();
}

bool EscapePlayer::shown(const char* prompt) const {
    GameObject* object = engine_.find(prompt);
    if (!object) return false;
    if (auto* touch = object->getComponent<TouchButton>()) return touch->enabled;
    auto* button = object->getComponent<Button>();
    auto* image = object->getComponent<Image>();
    return button && image && button->enabled && button->interactable && image->enabled;
}

// The flashlight's button; the light goes out half a second later.
void EscapePlayer::lightOff() {
    if (kit::state(engine_).lightOn && !kit::hidingPlace(engine_)) tapTouch("flashlight");
}

// ---- the way about the house ----------------------------------------------------------------------

// Straight at the point on the joystick, slowing for the last steps as a
// thumb would. Watchful, it stops when something says the monster is coming.
EscapePlayer::Walked EscapePlayer::walkTo(Vec3 point, float stop, bool watchful) {
    GameObject& body = body_->gameObject();
    float best = groundDistance(body.position(), point);
    int still = 0;
    while (!over()) {
        const float left = groundDistance(body.position(), point);
        if (left <= stop) {
            stick(0);
            return Walked::Arrived;
        }
        if (watchful && !dashing_ && alarmed()) {
            stick(0);
            return Walked::Alarm;
        }
        if (left < best - 0.01f) {
            best = left;
            still = 0;
        } else if (++still > 60) {
            stick(0);
            return Walked::Blocked;
        }
        face({point.x, eye_->position().y, point.z});
        // The monster seen near by lately, or its steps heard: the player
        // creeps, too slowly for footsteps to sound.
        const bool creep = watchful && !dashing_ &&
                           ((now() - seen_.when < 4 && groundDistance(seen_.at, body.position()) < creepNear));
        // Running away, the stick stays pushed all the way, corners and all.
        stick(creep ? creepStick : watchful ? std::clamp(left, 0.2f, 1.0f) : 1.0f);
        // The monster in view near by, standing about or going off: the
        // player stands still in the dark and watches it until it has gone.
        if (watchful && now() - seen_.when < 0.05 && groundDistance(seen_.at, body.position()) < 6 && now() - holdSince_ < 20) {
            if (now() - holdSince_ > 21) holdSince_ = now();
            stick(0);
            best = left;
            still = 0;
            frame();
            continue;
        }
        if (now() - seen_.when > 2) holdSince_ = -1e9;
        // The monster stirring lately, a look over the shoulder now and then.
        if (watchful && now() - stirred_ < 15 && now() >= nextGlance_) {
            nextGlance_ = now() + engine_.random().range(1.5f, 2.5f);
            const float yaw = body_->yaw();
            lookRound();
            body_->setView(yaw, 0);
            continue;
        }
        // The light stays out: a lit flashlight is seen across a room, and
        // the rooms' own dim light is enough to find the way by.
        if (watchful && kit::state(engine_).lightOn) {
            tapTouch("flashlight");
            continue;
        }
        frame();
    }
    stick(0);
    return Walked::Over;
}

std::vector<EscapePlayer::Leg> EscapePlayer::route(int node, bool shutToo) {
    const GameObject* const ignore[] = {&body_->gameObject()};
    const int from = graph_->nearestReachable(body_->gameObject().position(), ignore);
    const int count = graph_->nodeCount();
    if (from < 0 || node < 0 || node >= count) return {};
    constexpr int unseen = -2;
    std::vector<int> cameFrom(static_cast<std::size_t>(count), unseen);
    std::vector<GameObject*> doorTo(static_cast<std::size_t>(count), nullptr);
    std::deque<int> open{from};
    cameFrom[static_cast<std::size_t>(from)] = -1;
    while (!open.empty() && cameFrom[static_cast<std::size_t>(node)] == unseen) {
        const int i = open.front();
        open.pop_front();
        for (int j = 0; j < count; ++j) {
            if (cameFrom[static_cast<std::size_t>(j)] != unseen) continue;
            GameObject* door = nullptr;
            bool linked = false;
            // Links go both ways: either end may name the other.
            for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}}) {
                const GameObject* object = graph_->waypoint(a);
                const Waypoint* waypoint = object ? object->getComponent<Waypoint>() : nullptr;
                if (!waypoint) continue;
                for (const WaypointLink& link : waypoint->links)
                    if (link.to.get() == graph_->waypoint(b)) {
                        linked = true;
                        door = link.door.get();
                    }
            }
            if (!linked || (!shutToo && !graph_->linkOpen(i, j))) continue;
            cameFrom[static_cast<std::size_t>(j)] = i;
            doorTo[static_cast<std::size_t>(j)] = door;
            open.push_back(j);
        }
    }
    if (cameFrom[static_cast<std::size_t>(node)] == unseen) return {};
    std::vector<Leg> legs;
    for (int i = node; i >= 0; i = cameFrom[static_cast<std::size_t>(i)]) legs.push_back({i, doorTo[static_cast<std::size_t>(i)]});
    std::reverse(legs.begin(), legs.end());
    return legs;
}

// A shut door: its lock given the tool first (the hammer on the padlock, the
// screwdriver on the screw lock), then opened through its prompt.
bool EscapePlayer::openDoor(GameObject& door) {
    for (const char* lockName : {"Lock", "Lock2"}) {
        GameObject* lock = engine_.find(lockName);
        if (!lock || lock->parent() != &door) continue;
        face(centreOf(*lock));
        frame();
        if (!shown("openbox") || !tapButton("openbox")) return false;
        tell(std::string("opens \"") + lockName + "\"");
        frames(2.6);
    }
    face(centreOf(door));
    frame();
    frame();
    if (door.compareTag("DoorObject") && shown("opendoor")) tapTouch("opendoor");
    else if (door.compareTag("DoorObject1") && shown("Opendoor1")) tapButton("Opendoor1");
    else if (door.compareTag("DoorObject2") && shown("Opendoor2")) tapButton("Opendoor2");
    else return false;
    tell("opens \"" + door.name() + "\"");
    frames(1.2);
    const Door* hinge = door.getComponent<Door>();
    return hinge && hinge->isOpen();
}

// Along the waypoints to the target, opening what is shut on the way.
EscapePlayer::Walked EscapePlayer::goTo(GameObject& target) {
    const GameObject* const ignore[] = {&target, &body_->gameObject()};
    const auto legs = route(graph_->nearestReachable(centreOf(target), ignore), true);
    if (legs.empty()) {
        tell("no way to \"" + target.name() + "\"");
        return Walked::Blocked;
    }
    for (std::size_t i = 0; i < legs.size(); ++i) {
        // The waypoint after this one in sight with nothing in the way, and
        // no shut door before it: the player cuts the corner, as a person would.
        if (i + 1 < legs.size() && (!legs[i + 1].door || graph_->linkOpen(legs[i].node, legs[i + 1].node)) &&
            clearWalk(graph_->position(legs[i + 1].node), ignore))
            continue;
        const Leg& leg = legs[i];
        if (i > 0 && leg.door && !graph_->linkOpen(legs[i - 1].node, leg.node)) {
            // Before the door, on this side of it.
            const Vec3 here = body_->gameObject().position(), doorway = centreOf(*leg.door);
            const Vec3 before = doorway - normalized(flat(doorway - here)) * 1.2f;
            if (const Walked w = walkTo(before, 0.15f, true); w != Walked::Arrived) {
                if (w == Walked::Blocked) tell("stopped before \"" + leg.door->name() + "\"");
                return w;
            }
            // A moment at the door, listening, before the noise of opening it.
            stick(0);
            frames(engine_.random().range(0.5f, 6.0f));
            if (alarmed()) return Walked::Alarm;
            if (!openDoor(*leg.door)) {
                tell("cannot open \"" + leg.door->name() + "\"");
                return Walked::Blocked;
            }
            // The door was loud: a few seconds still, watching through it, for whatever heard it.
            stick(0);
            for (const double end = now() + engine_.random().range(2.0f, 8.0f); !over() && now() < end;) {
                if (alarmed()) return Walked::Alarm;
                frame();
            }

        }
        if (const Walked w = walkTo(graph_->position(leg.node), 0.3f, true); w != Walked::Arrived) {
            if (w == Walked::Blocked) tell("stopped on the way to \"" + graph_->waypoint(leg.node)->name() + "\"");
            return w;
        }
    }
    const Walked w = walkTo(centreOf(target), 1.3f, true);
    if (w == Walked::Blocked) tell("stopped short of \"" + target.name() + "\"");
    return w;
}

// A straight walk to the point clear of walls and furniture, for the whole
// breadth of the body (rays at the knees, from its middle and either side).
bool EscapePlayer::clearWalk(Vec3 point, std::span<const GameObject* const> ignore) const {
    const Vec3 from = body_->gameObject().position();
    Vec3 to = flat(point - from);
    const float d = length(to);
    if (d < 1e-3f) return true;
    to = to / d;
    const Vec3 side{to.z, 0, -to.x};
    for (float across : {-0.35f, 0.0f, 0.35f})
        if (engine_.raycast(Ray{from + side * across + Vec3{0, 0.4f, 0}, to}, d, ignore)) return false;
    return true;
}

bool EscapePlayer::take(GameObject& target) {
    face(centreOf(target));
    frame();
    return shown("openbox") && tapButton("openbox");
}

// The objective is a few steps off and the monster farther from it: taking
// it is the way out.
bool EscapePlayer::worthADash(GameObject& target) {
    if (now() - seen_.when > 0.5) lookRound();
    const GameObject* const ignore[] = {&target, &body_->gameObject()};
    const int node = graph_->nearestReachable(centreOf(target), ignore);
    if (node < 0) return false;
    const float its = reach(threat(), nullptr, 0).walk[static_cast<std::size_t>(node)];
    const float mine = reach(body_->gameObject().position(), nullptr, 0).walk[static_cast<std::size_t>(node)];
    // Not chased, a few steps more past it in the dark are worth the risk,
    // unless it stands over the objective.
    const bool guarded = now() - seen_.when < 2 && groundDistance(seen_.at, centreOf(target)) < 4;
    if (guarded && guardedSince_ < 0) guardedSince_ = now();
    // Guarded this long, it is not going anywhere: take it under its nose and run.
    if (guarded) return now() - guardedSince_ > 40 && mine < 7;
    if (now() - chaseHeard_ > 10 && mine < 5) return true;
    return mine < 8 && its > mine + 1;
}

// ---- getting away --------------------------------------------------------------------------------

// Where the monster is thought to be: where it was last seen a moment ago,
// else a few metres off on the side its steps come from, else behind.
Vec3 EscapePlayer::threat() const {
    const Vec3 me = body_->gameObject().position();
    if (now() - seen_.when < 3) return seen_.at;
    if (const auto way = heardFrom()) return me + *way * 6.0f;
    return me - normalized(flat(eye_->forward())) * 6.0f;
}

// How far it is to walk from `from` to each waypoint over the open links,
// and by which waypoint each is reached. With `ahead`, only by waypoints
// reached `margin` metres before the distances it holds (the monster's).
EscapePlayer::Reach EscapePlayer::reach(Vec3 from, const Reach* ahead, float margin) const {
    const GameObject* const ignore[] = {&body_->gameObject()};
    const int count = graph_->nodeCount();
    Reach r;
    r.walk.assign(static_cast<std::size_t>(count), Reach::none);
    r.cameFrom.assign(static_cast<std::size_t>(count), -1);
    std::vector<bool> done(static_cast<std::size_t>(count), false);
    int start = graph_->nearestReachable(from, ignore);
    if (start < 0) {
        // Where the monster stands its own body is in the way of the lines: the nearest waypoint then.
        for (int n = 0; n < count; ++n)
            if (start < 0 || groundDistance(from, graph_->position(n)) < groundDistance(from, graph_->position(start))) start = n;
    }
    if (start < 0) return r;
    const auto at = [](const std::vector<float>& v, int n) { return v[static_cast<std::size_t>(n)]; };
    r.walk[static_cast<std::size_t>(start)] = groundDistance(from, graph_->position(start));
    for (;;) {
        int i = -1;
        for (int n = 0; n < count; ++n)
            if (!done[static_cast<std::size_t>(n)] && at(r.walk, n) < Reach::none && (i < 0 || at(r.walk, n) < at(r.walk, i))) i = n;
        if (i < 0) break;
        done[static_cast<std::size_t>(i)] = true;
        for (int j = 0; j < count; ++j) {
            if (done[static_cast<std::size_t>(j)] || !graph_->linkOpen(i, j)) continue;
            const float w = at(r.walk, i) + groundDistance(graph_->position(i), graph_->position(j));
            if (w >= at(r.walk, j) || (ahead && w + margin >= at(ahead->walk, j))) continue;
            r.walk[static_cast<std::size_t>(j)] = w;
            r.cameFrom[static_cast<std::size_t>(j)] = i;
        }
    }
    return r;
}

// Somewhere the player reaches, by waypoints it comes to well before the
// monster could, as far from the monster as the open ways allow: a wardrobe
// near by if there is one, else a waypoint.
EscapePlayer::Refuge EscapePlayer::chooseRefuge(Vec3 danger, bool wardrobes) {
    const Reach its = reach(danger, nullptr, 0);
    const Reach mine = reach(body_->gameObject().position(), &its, 1.5f);
    const auto walk = [](const Reach& r, int n) { return r.walk[static_cast<std::size_t>(n)]; };
    Refuge best;
    float bestScore = -Reach::none;
    for (int n = 0; n < graph_->nodeCount(); ++n) {
        if (walk(mine, n) == Reach::none || walk(mine, n) < 3) continue;
        const float score = std::min(walk(its, n), 30.0f) - 0.4f * walk(mine, n);
        if (score > bestScore) {
            bestScore = score;
            best.node = n;
        }
    }
    // A wardrobe within a short walk, well ahead of the monster, is better still.
    for (const auto& object : engine_.scene().objects()) {
        if (!wardrobes) break;
        if (object->destroyed() || !object->activeInHierarchy() || !object->compareTag("elmari")) continue;
        const GameObject* place = object->parent() ? object->parent()->parent() : nullptr;
        if (!place) continue;
        // Where one stands to get in: before a wardrobe's doors, beside a bed.
        const HidingPlace* hiding = place->getComponent<HidingPlace>();
        const Vec3 me = body_->gameObject().position();
        const Vec3 stand = hiding ? hiding->front(me) + (hiding->front(me) - place->position()) * 0.15f
                                  : place->position() + normalized(flat(place->forward())) * 1.1f;
        const GameObject* const beside[] = {&body_->gameObject(), place};
        const int n = graph_->nearestReachable(stand, beside);
        // Chased, it must be well out of the monster's sight going in: a lead of a few seconds.
        const float lead = now() - chaseHeard_ < 6 ? 6.0f : 2.0f;
        if (n < 0 || walk(mine, n) > 14 || walk(its, n) < walk(mine, n) + lead) continue;
        const float score = std::min(walk(its, n), 30.0f) - 0.4f * walk(mine, n) + 15;
        if (score > bestScore) {
            bestScore = score;
            best = {n, object.get(), stand, {}};
        }
    }
    if (best.node >= 0) {
        for (int n = best.node; n >= 0; n = mine.cameFrom[static_cast<std::size_t>(n)]) best.way.insert(best.way.begin(), n);
        return best;
    }
    // Cornered: whatever puts the most way between them, past it if need be.
    const Reach any = reach(body_->gameObject().position(), nullptr, 0);
    for (int n = 0; n < graph_->nodeCount(); ++n)
        if (walk(any, n) != Reach::none && walk(any, n) >= 3 &&
            (best.node < 0 || walk(its, n) - walk(any, n) > walk(its, best.node) - walk(any, best.node)))
            best.node = n;
    for (int n = best.node; n >= 0; n = any.cameFrom[static_cast<std::size_t>(n)]) best.way.insert(best.way.begin(), n);
    return best;
}

// Out of the monster's sight (a look round first: seen going in, the
// wardrobe is no hiding place), in through the wardrobe's doors.
bool EscapePlayer::hide(GameObject& wardrobe) {
    // In the dark it makes out the player only close by; farther off, it is safe to slip in.
    if (lookRound() && groundDistance(seen_.at, body_->gameObject().position()) < 5) return false;
    face(centreOf(wardrobe));
    frame();
    if (!shown("slide") || !tapButton("slide")) return false;
    frame();
    return kit::hidingPlace(engine_) != nullptr;
}

// A glance all round, a quarter turn a frame: whether the monster showed.
bool EscapePlayer::lookRound() {
    stick(0);
    const float yaw = body_->yaw();
    for (int quarter = 1; quarter <= 4 && !over(); ++quarter) {
        body_->setView(yaw + 90.0f * static_cast<float>(quarter), 0);
        frame();
        if (now() - seen_.when < 0.05) return true;
    }
    return false;
}

// Still and dark, or hidden, until nothing has been heard of a chase and
// nothing seen for a while; sooner when found, or when the monster comes on.
void EscapePlayer::waitUntilQuiet(bool hidden) {
    const double quiet = engine_.random().range(9.0f, 14.0f);
    const double give = now() + 45;
    double glance = now();
    stick(0);
    while (!over() && !quietFor(quiet) && now() < give) {
        if (hidden && !kit::hidingPlace(engine_)) return;  // found
        if (!hidden && alarmed() && now() - seen_.when < 0.05) return;
        // Out in the open, a look over the shoulder now and then.
        if (!hidden && now() >= glance) {
            glance = now() + engine_.random().range(0.8f, 1.5f);
            if (lookRound() && alarmed()) return;
        }
        frame();
    }
}

void EscapePlayer::evade() {
    ++result_.flights;
    stick(0);
    tell(now() - chaseHeard_ < alarmSeconds ? "hears the chase music" : "sees the monster near");
    // A moment to take in what is happening, and a look round for it.
    frames(engine_.random().range(0.2f, 0.5f));
    if (now() - seen_.when > 0.5) lookRound();
    lightOff();
    bool wardrobes = true;  // until one could not be got into unseen
    for (int round = 0; round < 5 && !over(); ++round) {
        const Vec3 danger = threat();
        const Refuge refuge = chooseRefuge(danger, wardrobes);
        char where[96];
        std::snprintf(where, sizeof where, "moves away from %.1f, %.1f to %s", danger.x, danger.z,
                      refuge.wardrobe ? "a wardrobe" : refuge.node >= 0 ? graph_->waypoint(refuge.node)->name().c_str() : "nowhere: stays put");
        tell(where);
        // The way there, cutting each corner whose next waypoint is in a clear line.
        const GameObject* const self[] = {&body_->gameObject()};
        for (std::size_t i = 0; i < refuge.way.size(); ++i) {
            if (i + 1 < refuge.way.size() && clearWalk(graph_->position(refuge.way[i + 1]), self)) continue;
            if (walkTo(graph_->position(refuge.way[i]), 0.3f, false) != Walked::Arrived) break;
        }
        const bool hidden = refuge.wardrobe && walkTo(refuge.stand, 0.2f, false) == Walked::Arrived && hide(*refuge.wardrobe);
        if (refuge.wardrobe && !hidden) wardrobes = false;
        if (hidden) {
            ++result_.hides;
            tell("hides");
            waitUntilQuiet(true);
            tell("comes out");
            // Out the same way.
            if (kit::hidingPlace(engine_) && shown("slide")) tapButton("slide");
            frame();
        } else {
            if (now() - seen_.when < 3) face({seen_.at.x, eye_->position().y, seen_.at.z});
            waitUntilQuiet(false);
            tell(quietFor(5) ? "all quiet" : "it comes on");
        }
        if (over() || quietFor(5)) break;
    }
}

}  // namespace fk
