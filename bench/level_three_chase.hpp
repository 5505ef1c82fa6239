#pragma once
// The chase the whole-frame benchmarks play: chapter one's house "stage" as
// the build ships it, set up for level 3, with the level's monster let into
// the study and hunting the player there. The player walks laps of a circle
// in the study with the stick, as a player does (the walk and its wall
// checks run; nothing is teleported), on a line their collider keeps clear
// of the walls and the furniture. For a third of each lap they look back
// over their shoulder at the monster and walk on with the stick turned
// under them, so the monster is in view, and in the beam, for part of the
// lap. The monster is held to half the player's walking pace, so the chase
// goes on for good without a catch: it cuts across after them.
//
// The desktop's benchmarks and the page's (app/web_page.cpp, ?bench=chase)
// play it alike: a failure is told to the caller's `SkipWithError`.
#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"

namespace fk::bench {

class LevelThreeChase {
public:
    // The frames of one lap at the player's walking pace.
    static constexpr int lapFrames = 300;

    // The preferences stay in memory: no data folder.
    static Engine::Options shippedContent() {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return options;
    }

    // Loads the house in level 3; false, with the benchmark skipped, when it does not load.
    template <class Skip>
    static bool loadLevelThree(Engine& engine, Skip& state) {
        engine.prefs().setString(keys::Chapter, "One");
        engine.prefs().setInt(keys::level(3), 1);
        if (engine.loadNow("stage")) return true;
        state.SkipWithError("\"stage\" did not load");
        return false;
    }

    // Takes the loaded house's player and monster, puts the player on the
    // lap and lets the monster into the study; false, with the benchmark
    // skipped, when either is missing or the stick is not shown.
    template <class Skip>
    bool begin(Engine& engine, Skip& state) {
        engine_ = &engine;
        engine.step();
        player_ = engine.findWithTag("Player");
        monster_ = engine.find("vEnemyAI_Mobile");
        walker_ = player_ ? player_->getComponent<FirstPersonController>() : nullptr;
        enemy_ = monster_ ? monster_->getComponent<Enemy>() : nullptr;
        if (!walker_ || !enemy_) {
            state.SkipWithError("no player or no monster in level 3");
            return false;
        }
        bool stick = false;
        engine.scene().forEachEnabled<TouchJoystick>([&](TouchJoystick& s) { stick = stick || s.shown(); });
        if (!stick) {
            state.SkipWithError("no stick shown in level 3");
            return false;
        }
        // The one teleport: the player to the lap's start, from the door.
        player_->setPosition(lapCentre + Vec3{lapRadius, 0, 0});
        walker_->setView(0, 0);
        yaw_ = 0;
        // The level's monster waits behind the kitchen door; let it in with the player.
        monster_->setPosition(lapCentre + Vec3{-1.5f, 0, 3.0f});
        enemy_->chaseSpeed = walker_->walkSpeed * 0.5f;
        // It hunts the player from the first frame: it sees all round and
        // hears them anywhere in the study, so it never loses them and goes
        // back to its patrol while the benchmark looks at a chase.
        enemy_->fieldOfView = 360;
        enemy_->hearingDistance = enemy_->stillHearingDistance = 20;
        enemy_->giveUpTime = 1e6f;
        return true;
    }

    // One frame of the walk round the study: the stick along the lap, the
    // view along it or, for a third of the lap, back at the monster.
    void step() {
        const Vec3 at = player_->position();
        const Vec3 out{at.x - lapCentre.x, 0, at.z - lapCentre.z};
        const float off = std::hypot(out.x, out.z);
        const Vec3 radial = off > 1e-4f ? out / off : Vec3{1, 0, 0};
        // Anticlockwise along the circle, steered back onto it.
        const Vec3 along = Vec3{-radial.z, 0, radial.x} + radial * ((lapRadius - off) * 2);
        const Vec3 way = along / std::hypot(along.x, along.z);
        const float around = std::atan2(radial.z, radial.x);  // -pi .. pi
        float wanted = std::atan2(way.x, way.z) * degrees;
        if (around > lookBackFrom && around < lookBackTo) {
            const Vec3 toMonster = monster_->position() - at;
            wanted = std::atan2(toMonster.x, toMonster.z) * degrees;
        }
        // The view turns as a thumb drags it: at most turnRate a second.
        const float dt = engine_->fixedFrameTime();
        float turn = std::remainder(wanted - yaw_, 360.0f);
        turn = std::clamp(turn, -turnRate * dt, turnRate * dt);
        yaw_ = std::remainder(yaw_ + turn, 360.0f);
        walker_->setView(yaw_, 0);
        // The stick: the way to go, seen from the way the player faces.
        const float y = yaw_ / degrees;
        const Vec3 forward{std::sin(y), 0, std::cos(y)}, right{std::cos(y), 0, -std::sin(y)};
        engine_->input().setAxis("Joystick X", way.x * right.x + way.z * right.z);
        engine_->input().setAxis("Joystick Y", way.x * forward.x + way.z * forward.z);
        // The walk outlasts the battery's 800 s; keep the light on.
        kit::state(*engine_).batteryLife = 100;
        engine_->step();
    }

    bool chasing() const { return enemy_->routine() == Enemy::Routine::Chase; }
    // Whether the monster stands inside the player's view (90 degrees across).
    bool monsterAhead() const {
        const Vec3 to = monster_->position() - player_->position();
        const float y = yaw_ / degrees;
        const float ahead = to.x * std::sin(y) + to.z * std::cos(y);
        return ahead > 0 && ahead > std::hypot(to.x, to.z) * std::cos(45 / degrees);
    }
    // How far the player is from the lap's line.
    float offLap() const {
        const Vec3 at = player_->position();
        return std::abs(std::hypot(at.x - lapCentre.x, at.z - lapCentre.z) - lapRadius);
    }

    // False, with the benchmark skipped, when the monster is not chasing.
    template <class Skip>
    bool checkChasing(Skip& state) const {
        if (chasing()) return true;
        state.SkipWithError("the monster is not chasing the player");
        return false;
    }

private:
    // The study is 6 m by 8.5 m (x 8 to 14, z 7 to 15.5): the lap keeps
    // the player's collider (0.3 m) 0.45 m from the walls and clear of
    // the table and the drawers.
    static constexpr Vec3 lapCentre{10.75f, 0, 10.5f};
    static constexpr float lapRadius = 2.0f;
    static constexpr float lookBackFrom = 0.3f, lookBackTo = 0.3f + 2.0944f;  // radians round the lap
    static constexpr float turnRate = 360;                                      // degrees a second
    static constexpr float degrees = 57.2957795f;

    Engine* engine_ = nullptr;
    GameObject* player_ = nullptr;
    GameObject* monster_ = nullptr;
    FirstPersonController* walker_ = nullptr;
    Enemy* enemy_ = nullptr;
    float yaw_ = 0;
};

}  // namespace fk::bench
