// The renderer over the game's real content.
//
// BM_RenderStageFrame: one frame of chapter one's house "stage" in level 3,
// the monster chasing the player round the study with the beam on (the
// chase of BM_StageFrame), drawn at 1280x720 into an off-screen framebuffer
// through EGL with no display, and timed until the GPU has finished
// (glFinish). Counters: draw_calls and triangles of the frame, submit_us
// (the CPU time of Renderer::draw, the GPU not waited for) and allocs_per_op
// (the game's step and the draw together). Goals: at most 100 draw calls,
// submit_us at most 500, the whole frame within 16.7 ms on the software
// renderer, 0 allocations.
#include <cmath>

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/offscreen.hpp"
#include "platform/render/renderer.hpp"
#include "state/keys.hpp"

namespace fk {
namespace {

constexpr Vec3 studyCentre{10.5f, 0, 11.0f};
constexpr float runRadius = 2.4f;
constexpr float runSpeed = 5;
constexpr float degrees = 57.2957795f;
constexpr int width = 1280, height = 720;

void BM_RenderStageFrame(benchmark::State& state) {
    std::string error;
    auto offscreen = render::Offscreen::create(width, height, error);
    if (!offscreen) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto renderer = render::Renderer::create(error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer->setTarget(offscreen->framebuffer());

    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    Engine engine(options);
    engine.setScreenSize(width, height);
    engine.prefs().setString(keys::Chapter, "One");
    engine.prefs().setInt(keys::level(3), 1);
    if (!engine.loadNow("stage")) {
        state.SkipWithError("\"stage\" did not load");
        return;
    }
    engine.step();
    GameObject* player = engine.findWithTag("Player");
    GameObject* monster = engine.find("vEnemyAI_Mobile");
    auto* walker = player ? player->getComponent<FirstPersonController>() : nullptr;
    Enemy* enemy = monster ? monster->getComponent<Enemy>() : nullptr;
    if (!walker || !enemy) {
        state.SkipWithError("no player or no monster in level 3");
        return;
    }
    monster->setPosition(studyCentre + Vec3{-2.5f, 0, 3.5f});
    KitState& kit = kit::state(engine);
    const float dt = engine.fixedFrameTime();
    float angle = 0;
    uint64_t drawAllocations = 0;
    auto frame = [&] {
        angle += runSpeed * dt / runRadius;
        player->setPosition(studyCentre + Vec3{std::cos(angle), 0, std::sin(angle)} * runRadius);
        walker->setView(std::atan2(-std::sin(angle), std::cos(angle)) * degrees, 0);
        kit.batteryLife = 100;
        engine.step();
        const uint64_t drawn = bench::allocations();
        renderer->draw(engine, width, height);
        drawAllocations += bench::allocations() - drawn;
    };
    for (int i = 0; i < 3000; ++i) {
        angle += runSpeed * dt / runRadius;
        player->setPosition(studyCentre + Vec3{std::cos(angle), 0, std::sin(angle)} * runRadius);
        walker->setView(std::atan2(-std::sin(angle), std::cos(angle)) * degrees, 0);
        kit.batteryLife = 100;
        engine.step();
    }
    // A few drawn frames first: every mesh, material, picture and text is made on first sight.
    for (int i = 0; i < 200; ++i) frame();
    glFinish();
    if (enemy->routine() != Enemy::Routine::Chase) {
        state.SkipWithError("the monster is not chasing the player");
        return;
    }

    double submit = 0;
    drawAllocations = 0;
    const uint64_t before = bench::allocations();
    for (auto _ : state) {
        frame();
        glFinish();
        submit += renderer->stats().submitMicros;
    }
    const uint64_t made = bench::allocations() - before;
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made), avg);
    state.counters["draw_allocs_per_op"] = benchmark::Counter(static_cast<double>(drawAllocations), avg);
    state.counters["submit_us"] = benchmark::Counter(submit, avg);
    state.counters["draw_calls"] = renderer->stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(renderer->stats().triangles);
    if (engine.errorCount() > 0) state.SkipWithError("the house has content errors");
}
BENCHMARK(BM_RenderStageFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fk

BENCHMARK_MAIN();
