// The level controller's per-frame step in a furnished house: about 200
// colliders, the centre ray on a key. Reports allocations per step (goal 0).
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/alloc_counter.hpp"
#include "level/raycastscript.hpp"
#include "platform/components.hpp"
#include "platform/engine.hpp"
#include "state/keys.hpp"

namespace {

// Starts from a small hand-written scene, adds 200 boxes in a loop and returns the whole as JSON
// text for loadFromText.
std::string furnishedHouse() {
    using nlohmann::json;
    json house = json::parse(R"({"objects": [
      {"name": "Controller", "components": [{"type": "raycastscript", "key1": "k1"}]},
      {"name": "First Person Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "KX4-Canvas", "components": [{"type": "Canvas"}],
       "children": [{"name": "openbox", "components": [{"type": "Button"}, {"type": "Image"}]}]},
      {"name": "k1", "active": false, "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]}
    ]})");
    // A reference into house, so what the loop appends is in the text dumped at the end.
    json& objects = house["objects"];
    // Walls, floors and furniture all round the player, none in the way.
    for (int i = 0; i < 200; ++i) {
        // 200 steps of 0.0314 make almost one full turn (199 gives 6.25 rad). The 0.6 added to the
        // sine alone squashes the ring, but with a radius of at least 8 no centre comes nearer the
        // origin than about 5.3, well beyond the key at z = 3.
        const float angle = static_cast<float>(i) * 0.0314f;
        const float radius = 8.0f + static_cast<float>(i % 7);
        // For i = 10 the radius is 11 and the angle 0.314, which puts the box near (8.7, 1,
        // -10.5), turned 130 degrees.
        objects.push_back({{"name", "Furniture" + std::to_string(i)},
                           {"position", {radius * std::sin(angle + 0.6f), static_cast<float>(i % 3), -radius * std::cos(angle)}},
                           {"rotation", {0, static_cast<float>(i * 13 % 360), 0}},
                           {"components", {{{"type", "BoxCollider"}, {"size", {1.5, 2, 0.5}}}}}});
    }
    return house.dump();
}

// Calls the controller's update directly instead of stepping the engine, so the rest of a frame
// stays out of the figures.
void BM_ControllerFrame(benchmark::State& state) {
    fk::Engine::Options options;
    options.contentDir = fk::Engine::defaultContentDir();
    fk::Engine engine(options);
    // Set before the load, so the values are in place when the scene's components come to life.
    engine.prefs().setString(fk::keys::Chapter, "One");
    engine.prefs().setInt(fk::keys::level(1), 1);
    if (!engine.loadFromText(furnishedHouse(), "furnished house", "stage", 5)) {
        state.SkipWithError("the house did not load");
        return;
    }
    auto* controller = engine.find("Controller")->getComponent<fk::raycastscript>();
    controller->update();  // the first write of the token makes its entry
    engine.debugLines().clear();
    // The token holds the controller's field name, key1, not the object's name, k1. Without this
    // check a missed ray would go unnoticed and another path would be timed.
    if (engine.prefs().getString(fk::keys::Trap) != "key1") {
        state.SkipWithError("the ray does not meet the key");
        return;
    }

    // Read after the warm-up update, so its one-time allocations are not counted.
    const uint64_t before = fk::bench::allocations();
    for (auto _ : state) {
        controller->update();
        engine.debugLines().clear();  // as every frame begins
    }
    const uint64_t made = fk::bench::allocations() - before;
    // The total is divided by the iterations: 500 allocations in 1000 updates show as 0.5.
    state.counters["allocs_per_op"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    // Runs after the allocation count is taken, so the list findAll builds does not add to it.
    state.counters["colliders"] = static_cast<double>(engine.scene().findAll<fk::BoxCollider>().size());
}
BENCHMARK(BM_ControllerFrame);

}  // namespace

BENCHMARK_MAIN();
