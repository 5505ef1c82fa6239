#pragma once
// The chase the whole-frame benchmarks play: chapter one's house "stage" as
// the build ships it, set up for level 3, with the level's monster let into
// the study and hunting the player there. The player runs round a circle in
// the middle of the study a little faster than the monster, looking where
// they go, so the chase goes on for good without a catch: the monster cuts
// across after them, in plain view.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "state/keys.hpp"

namespace fk::bench {

class LevelThreeChase {
public:
    // The preferences stay in memory: no data folder.
    static Engine::Options shippedContent() {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return options;
    }

    // Loads the house in level 3; false, with the benchmark skipped, when it does not load.
    static bool loadLevelThree(Engine& engine, benchmark::State& state) {
        engine.prefs().setString(keys::Chapter, "One");
        engine.prefs().setInt(keys::level(3), 1);
        if (engine.loadNow("stage")) return true;
        state.SkipWithError("\"stage\" did not load");
        return false;
    }

    // Takes the loaded house's player and monster and lets the monster into
    // the study; false, with the benchmark skipped, when either is missing.
    bool begin(Engine& engine, benchmark::State& state) {
        engine_ = &engine;
        engine.step();
        player_ = engine.findWithTag("Player");
        GameObject* monster = engine.find("vEnemyAI_Mobile");
        walker_ = player_ ? player_->getComponent<FirstPersonController>() : nullptr;
        enemy_ = monster ? monster->getComponent<Enemy>() : nullptr;
        if (!walker_ || !enemy_) {
            state.SkipWithError("no player or no monster in level 3");
            return false;
        }
        // The level's monster waits behind the kitchen door; let it in with the player.
        monster->setPosition(studyCentre + Vec3{-2.5f, 0, 3.5f});
        return true;
    }

    // One frame of the run round the study.
    void step() {
        const float dt = engine_->fixedFrameTime();
        angle_ += runSpeed * dt / runRadius;
        player_->setPosition(studyCentre + Vec3{std::cos(angle_), 0, std::sin(angle_)} * runRadius);
        // Facing along the run, anticlockwise: the tangent (-sin, cos).
        walker_->setView(std::atan2(-std::sin(angle_), std::cos(angle_)) * degrees, 0);
        // The run outlasts the battery's 800 s; keep the light on.
        kit::state(*engine_).batteryLife = 100;
        engine_->step();
    }

    bool chasing() const { return enemy_->routine() == Enemy::Routine::Chase; }

    // False, with the benchmark skipped, when the monster is not chasing.
    bool checkChasing(benchmark::State& state) const {
        if (chasing()) return true;
        state.SkipWithError("the monster is not chasing the player");
        return false;
    }

private:
    static constexpr Vec3 studyCentre{10.5f, 0, 11.0f};
    static constexpr float runRadius = 2.4f;
    static constexpr float runSpeed = 5;  // the monster chases at 3
    static constexpr float degrees = 57.2957795f;

    Engine* engine_ = nullptr;
    GameObject* player_ = nullptr;
    FirstPersonController* walker_ = nullptr;
    Enemy* enemy_ = nullptr;
    float angle_ = 0;
};

}  // namespace fk::bench
