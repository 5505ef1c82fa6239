// The renderer over the game's real content.
//
// BM_RenderStageFrame: one frame of chapter one's house "stage" in level 3,
// the monster chasing the player round the study with the beam on (the
// chase of BM_StageFrame), drawn at 1280x720 into an off-screen framebuffer
// through EGL with no display, and timed until the GPU has finished
// (glFinish), over one lap of the chase. Counters: draw_calls (the
// most in any frame timed), triangles (a frame's mean), submit_us (the CPU
// time of Renderer::draw, the GPU not waited for), all_threads_ms (the CPU
// time of every thread, the software renderer's included) and allocs_per_op
// (the game's step and the draw together). Goals: at most 100 draw calls,
// submit_us at most 500, the whole frame within 16.7 ms on the software
// renderer, 0 allocations.
#include <algorithm>
#include <cmath>
#include <ctime>

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "level_three_chase.hpp"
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

constexpr int width = 1280, height = 720;

// The CPU time of every thread of the process: the software renderer's own
// threads do most of a frame's work.
double processCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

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

    Engine engine(bench::LevelThreeChase::shippedContent());
    engine.setScreenSize(width, height);
    if (!bench::LevelThreeChase::loadLevelThree(engine, state)) return;
    bench::LevelThreeChase chase;
    if (!chase.begin(engine, state)) return;
    uint64_t drawAllocations = 0;
    auto frame = [&] {
        chase.step();
        const uint64_t drawn = bench::allocations();
        renderer->draw(engine, width, height);
        drawAllocations += bench::allocations() - drawn;
    };
    for (int i = 0; i < 3000; ++i) chase.step();
    // A few drawn frames first: every mesh, material, picture and text is made on first sight.
    for (int i = 0; i < 200; ++i) frame();
    glFinish();
    if (!chase.checkChasing(state)) return;

    double submit = 0, triangles = 0;
    int mostDrawCalls = 0;
    drawAllocations = 0;
    const uint64_t before = bench::allocations();
    const double cpuBefore = processCpuMillis();
    for (auto _ : state) {
        frame();
        glFinish();
        submit += renderer->stats().submitMicros;
        triangles += static_cast<double>(renderer->stats().triangles);
        mostDrawCalls = std::max(mostDrawCalls, renderer->stats().drawCalls);
    }
    const double cpu = processCpuMillis() - cpuBefore;
    const uint64_t made = bench::allocations() - before;
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made), avg);
    state.counters["draw_allocs_per_op"] = benchmark::Counter(static_cast<double>(drawAllocations), avg);
    state.counters["submit_us"] = benchmark::Counter(submit, avg);
    state.counters["all_threads_ms"] = benchmark::Counter(cpu, avg);
    state.counters["draw_calls"] = mostDrawCalls;
    state.counters["triangles"] = benchmark::Counter(triangles, avg);
    if (engine.errorCount() > 0) state.SkipWithError("the house has content errors");
}
// One lap of the study (2.4 m round at 5 m/s, 3 s at 60 frames a second):
// every run times the same frames.
BENCHMARK(BM_RenderStageFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(180);

}  // namespace
}  // namespace fk

BENCHMARK_MAIN();
