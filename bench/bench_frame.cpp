// Whole frames of the game's real content.
//
// BM_StageFrame: one frame (Engine::step) of the chase in level 3
// (level_three_chase.hpp), the player walking it with the stick. Every
// component of the scene runs: the player's walk and its wall checks, the
// level controller's gaze, the kit's ray and prompts, the battery, the key
// marker, the monster's senses and walk, the touch controls, the physics
// step and the trigger report. Counters: allocs_per_op (C++'s new),
// c_allocs_per_op (every call of the C allocator on the game's thread),
// chasing (the share of frames in the chase), off_lap (the furthest the
// walk strayed from the lap's line, in metres: a wall in the way shows here) and
// monster_in_view. Goal: at most 4 us and 0 allocations a frame.
//
// BM_StageFrameScaled/N: the same frame in a house made of N copies of the
// farmhouse's colliders side by side (the house itself and N - 1 copies of
// its walls, floors, furniture and volumes to the east of it), for what a
// bigger level would cost. Goal: N = 16 at most twice N = 1.
//
// BM_DriveFrame: a frame of the driving track, the vehicle circling with
// the throttle down. Goal: 0 allocations a frame.
//
// BM_LoadStage: loading "stage" from its file, as a level button or a
// restart does: reading and parsing the file, building its objects, waking
// and starting them, and ending the scene before. Goal: at most 5 ms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "c_alloc_counter.hpp"
#include "level_three_chase.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "state/keys.hpp"

namespace fk {
namespace {

using bench::LevelThreeChase;

// Copies of every live box collider of the house, each house `copies` times
// further east by the house's width and a gap: new root objects with the
// collider's place, turn, scale and box.
void copyColliders(Engine& engine, int copies) {
    std::vector<BoxCollider*> boxes = engine.scene().findAll<BoxCollider>();
    Vec3 low{1e9f, 1e9f, 1e9f}, high = -low;
    for (BoxCollider* box : boxes) {
        Vec3 min, max;
        box->worldBounds(min, max);
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], min[i]);
            high[i] = std::max(high[i], max[i]);
        }
    }
    const float step = high.x - low.x + 2;
    for (int copy = 1; copy <= copies; ++copy) {
        for (const BoxCollider* box : boxes) {
            const GameObject& from = box->gameObject();
            GameObject& to = engine.scene().createObject(from.name() + " copy " + std::to_string(copy));
            to.setPosition(from.position() + Vec3{step * static_cast<float>(copy), 0, 0});
            to.setRotation(from.rotation());
            to.setLocalScale(from.lossyScale());
            auto& made = to.addComponent<BoxCollider>();
            made.isTrigger = box->isTrigger;
            made.center = box->center;
            made.size = box->size;
        }
    }
}

// A frame of the chase in level 3, in the house and `copies` copies of its colliders.
void playStageFrames(benchmark::State& state, int copies) {
    Engine engine(LevelThreeChase::shippedContent());
    if (!LevelThreeChase::loadLevelThree(engine, state)) return;
    copyColliders(engine, copies);
    LevelThreeChase chase;
    if (!chase.begin(engine, state)) return;
    // Into a steady chase.
    for (int i = 0; i < 6000; ++i) chase.step();
    if (!chase.checkChasing(state)) return;

    uint64_t chasing = 0, monsterInView = 0;
    float offLap = 0;
    const uint64_t before = bench::allocations(), cBefore = bench::cAllocationsHere();
    for (auto _ : state) {
        chase.step();
        chasing += chase.chasing();
        monsterInView += chase.monsterAhead();
        offLap = std::max(offLap, chase.offLap());
    }
    const uint64_t made = bench::allocations() - before, cMade = bench::cAllocationsHere() - cBefore;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["c_allocs_per_op"] = benchmark::Counter(static_cast<double>(cMade), benchmark::Counter::kAvgIterations);
    state.counters["chasing"] = benchmark::Counter(static_cast<double>(chasing), benchmark::Counter::kAvgIterations);
    state.counters["monster_in_view"] =
        benchmark::Counter(static_cast<double>(monsterInView), benchmark::Counter::kAvgIterations);
    state.counters["off_lap"] = offLap;
    if (!engine.find("First Person Camera")) state.SkipWithError("the monster caught the player");
    if (engine.errorCount() > 0) state.SkipWithError("the house has content errors");
    state.counters["colliders"] = static_cast<double>(engine.scene().findAll<BoxCollider>().size());
}

void BM_StageFrame(benchmark::State& state) { playStageFrames(state, 0); }
BENCHMARK(BM_StageFrame);

void BM_StageFrameScaled(benchmark::State& state) { playStageFrames(state, static_cast<int>(state.range(0)) - 1); }
BENCHMARK(BM_StageFrameScaled)->Arg(1)->Arg(4)->Arg(16);

// A frame of the driving track with the throttle down and the wheel at full
// left lock: the vehicle circles, meeting the track's boxes now and then.
void BM_DriveFrame(benchmark::State& state) {
    Engine engine(LevelThreeChase::shippedContent());
    if (!engine.loadNow("drive")) {
        state.SkipWithError("\"drive\" did not load");
        return;
    }
    engine.input().press("Throttle");
    engine.input().press("SteerLeft");
    for (int i = 0; i < 600; ++i) engine.step();
    const uint64_t before = bench::allocations();
    for (auto _ : state) engine.step();
    const uint64_t made = bench::allocations() - before;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    if (engine.errorCount() > 0) state.SkipWithError("the track has content errors");
}
BENCHMARK(BM_DriveFrame);

void BM_LoadStage(benchmark::State& state) {
    Engine engine(LevelThreeChase::shippedContent());
    if (!LevelThreeChase::loadLevelThree(engine, state)) return;
    const uint64_t before = bench::allocations();
    for (auto _ : state) {
        if (!engine.loadNow("stage")) {
            state.SkipWithError("\"stage\" did not load");
            return;
        }
    }
    const uint64_t made = bench::allocations() - before;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = static_cast<double>(engine.scene().objects().size());
}
BENCHMARK(BM_LoadStage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fk

BENCHMARK_MAIN();
