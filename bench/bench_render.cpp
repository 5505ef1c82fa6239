// The renderer over the game's real content.
//
// BM_RenderStageFrame: one frame of chapter one's house "stage" in level 3,
// the monster chasing the player round the study with the beam on (the
// chase of BM_StageFrame: the player walks it with the stick and looks
// back at the monster for a third of the lap), drawn into an off-screen framebuffer through EGL
// with no display, and timed until the GPU has finished (glFinish), over
// one lap of the chase. The rows:
//   /1280x720/High            the machine's threads for the software GPU;
//   /1280x720/High/2threads   two (LP_NUM_THREADS=2), a phone-like budget;
//   /2400x1080/Auto/2threads  a phone's screen, with the render scale and
//                             level Auto settles at on the frames it measures;
//   /2400x1080/High/2threads  the same screen at full scale, for comparison.
// BM_RenderStagePasses: the 1280x720 High and phone Auto rows on two
// threads again, the GPU waited for after each pass of the frame (so the
// frame costs more than the rows above), each pass's time in <pass>_ms:
// prepare (the lists gathered and sent), shadows, depths (with the clear),
// surfaces (the shaded pass), over (sprites, glass, particles), upscale
// (the 3D view brought up to the screen), interface.
// `--size=WxH` gives the phone row another size.
// Counters: draw_calls (the most in any frame timed), triangles (a frame's
// mean), submit_us (the CPU time of Renderer::draw, the GPU not waited
// for), all_threads_ms (the CPU time of every thread, the software
// renderer's included), allocs_per_op (the game's thread, the step and the
// draw, every call of the C allocator, new's included, the driver's inside
// the game's GL calls among them), draw_allocs_per_op (those of the draw),
// wait_allocs_per_op (the driver's in the benchmark's own wait for the GPU,
// glFinish, which the window never calls: it swaps), new_allocs_per_op
// (C++'s new alone, on every thread), driver_allocs_per_op (the C allocator
// on the other threads: the driver's), render_scale and level (the mean scale
// drawn, and the level at the end), monster_in_view (the share of the
// frames with the monster inside the middle of the view), gpu_timer (1
// where the driver has timer queries, which Auto then follows) and gpu_ms
// (the GPU's own time for a frame they gave). Goals: at most 100 draw calls,
// submit_us at most 500, the whole frame within 16.7 ms (33 ms on two
// threads at 1280x720), 0 allocations on the game's thread.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "c_alloc_counter.hpp"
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

// The CPU time of every thread of the process: the software renderer's own
// threads do most of a frame's work.
double processCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The threads of the process now: the software GPU's show how many it took.
double processThreads() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    int threads = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
    std::fclose(status);
    return threads;
}

// The software GPU's thread count for one row: read when its display opens.
class DriverThreads {
public:
    explicit DriverThreads(int threads) {
        if (threads <= 0) return;
        if (const char* was = std::getenv("LP_NUM_THREADS")) before_ = was;
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        set_ = true;
    }
    ~DriverThreads() {
        if (!set_) return;
        if (before_) setenv("LP_NUM_THREADS", before_->c_str(), 1);
        else unsetenv("LP_NUM_THREADS");
    }
    DriverThreads(const DriverThreads&) = delete;
    DriverThreads& operator=(const DriverThreads&) = delete;

private:
    std::optional<std::string> before_;
    bool set_ = false;
};

struct Row {
    int width, height;
    render::Quality quality;
    int threads;  // 0: the driver's own choice
    bool passes = false;  // the GPU waited for after each pass, each pass timed
};

void renderStageFrame(benchmark::State& state, Row row) {
    const DriverThreads threads(row.threads);
    std::string error;
    auto offscreen = render::Offscreen::create(row.width, row.height, error);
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
    // Auto as on a phone, the size of whose screen the row draws.
    renderer->setQuality(row.quality, row.quality == render::Quality::Auto ? render::DeviceKind::Phone : render::DeviceKind::Desktop);

    Engine engine(bench::LevelThreeChase::shippedContent());
    engine.setScreenSize(row.width, row.height);
    if (!bench::LevelThreeChase::loadLevelThree(engine, state)) return;
    bench::LevelThreeChase chase;
    if (!chase.begin(engine, state)) return;
    uint64_t drawAllocations = 0, waitAllocations = 0;
    double scales = 0;
    auto last = std::chrono::steady_clock::now();
    auto frame = [&] {
        chase.step();
        const uint64_t drawn = bench::cAllocationsHere();
        renderer->draw(engine, row.width, row.height);
        drawAllocations += bench::cAllocationsHere() - drawn;
        scales += renderer->renderScale();
    };
    // Auto measures each whole frame, as the window does between frames shown.
    auto measured = [&] {
        const uint64_t waited = bench::cAllocationsHere();
        glFinish();
        waitAllocations += bench::cAllocationsHere() - waited;
        const auto now = std::chrono::steady_clock::now();
        renderer->measureFrame(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    for (int i = 0; i < 3000; ++i) chase.step();
    // A few drawn frames first: every mesh, material, picture and text is
    // made on first sight, and Auto finds its scale.
    for (int i = 0; i < 200; ++i) {
        frame();
        measured();
    }
    glFinish();
    if (!chase.checkChasing(state)) return;
    // Auto has settled on frames drawn as the game draws them; the waits
    // between the passes start now.
    renderer->setPassTimes(row.passes);
    std::array<double, render::FrameStats::passCount> passes{};

    double submit = 0, triangles = 0, monsterInView = 0, gpu = 0;
    int mostDrawCalls = 0;
    drawAllocations = waitAllocations = 0;
    scales = 0;
    const uint64_t before = bench::cAllocationsHere(), everyBefore = bench::cAllocations();
    const uint64_t newBefore = bench::allocations();
    const double cpuBefore = processCpuMillis();
    last = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        measured();
        submit += renderer->stats().submitMicros;
        triangles += static_cast<double>(renderer->stats().triangles);
        mostDrawCalls = std::max(mostDrawCalls, renderer->stats().drawCalls);
        monsterInView += chase.monsterAhead();
        gpu += renderer->gpuMillis();
        for (std::size_t p = 0; p < passes.size(); ++p) passes[p] += renderer->stats().passMillis[p];
    }
    const double cpu = processCpuMillis() - cpuBefore;
    const uint64_t made = bench::cAllocationsHere() - before, every = bench::cAllocations() - everyBefore;
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made - waitAllocations), avg);
    state.counters["wait_allocs_per_op"] = benchmark::Counter(static_cast<double>(waitAllocations), avg);
    state.counters["new_allocs_per_op"] = benchmark::Counter(static_cast<double>(bench::allocations() - newBefore), avg);
    state.counters["driver_allocs_per_op"] = benchmark::Counter(static_cast<double>(every - made), avg);
    state.counters["draw_allocs_per_op"] = benchmark::Counter(static_cast<double>(drawAllocations), avg);
    state.counters["submit_us"] = benchmark::Counter(submit, avg);
    state.counters["all_threads_ms"] = benchmark::Counter(cpu, avg);
    state.counters["draw_calls"] = mostDrawCalls;
    state.counters["triangles"] = benchmark::Counter(triangles, avg);
    state.counters["render_scale"] = benchmark::Counter(scales, avg);
    state.counters["level"] = static_cast<double>(renderer->budget().level());
    state.counters["process_threads"] = processThreads();
    state.counters["monster_in_view"] = benchmark::Counter(monsterInView, avg);
    state.counters["gpu_timer"] = renderer->timesGpu() ? 1 : 0;
    state.counters["gpu_ms"] = benchmark::Counter(gpu, avg);
    if (row.passes)
        for (std::size_t p = 0; p < passes.size(); ++p)
            state.counters[std::string(render::passName(static_cast<render::FrameStats::Pass>(p))) + "_ms"] =
                benchmark::Counter(passes[p], avg);
    if (!chase.chasing()) state.SkipWithError("the chase ended");
    if (engine.errorCount() > 0) state.SkipWithError("the house has content errors");
}

// BM_RenderOutdoorFrame/<scene>: a frame out of doors, timed as the house's
// frame is, to hold them to the same budget: "opening" the flight past the
// farmhouse and the school (nine steps of game time between frames, so the
// 180 frames timed cover 27 of its 28 seconds, every camera of it), "drive"
// the truck on the road with the chase camera behind it (one step a frame).
void renderOutdoorFrame(benchmark::State& state, Row row, const char* scene, int stepsPerFrame) {
    const DriverThreads threads(row.threads);
    std::string error;
    auto offscreen = render::Offscreen::create(row.width, row.height, error);
    auto renderer = offscreen ? render::Renderer::create(error) : nullptr;
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer->setTarget(offscreen->framebuffer());
    renderer->setQuality(row.quality, row.quality == render::Quality::Auto ? render::DeviceKind::Phone : render::DeviceKind::Desktop);
    Engine engine(bench::LevelThreeChase::shippedContent());
    engine.setScreenSize(row.width, row.height);
    if (!engine.loadNow(scene)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    engine.step();
    auto last = std::chrono::steady_clock::now();
    auto measured = [&] {
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        renderer->measureFrame(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    // The same first frame drawn over: every mesh and material made, Auto settled.
    for (int i = 0; i < 200; ++i) {
        renderer->draw(engine, row.width, row.height);
        measured();
    }
    double submit = 0, triangles = 0, scales = 0;
    int mostDrawCalls = 0;
    const uint64_t before = bench::cAllocationsHere();
    last = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < stepsPerFrame; ++i) engine.step();
        renderer->draw(engine, row.width, row.height);
        measured();
        submit += renderer->stats().submitMicros;
        triangles += static_cast<double>(renderer->stats().triangles);
        mostDrawCalls = std::max(mostDrawCalls, renderer->stats().drawCalls);
        scales += renderer->renderScale();
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(bench::cAllocationsHere() - before), avg);
    state.counters["submit_us"] = benchmark::Counter(submit, avg);
    state.counters["draw_calls"] = mostDrawCalls;
    state.counters["triangles"] = benchmark::Counter(triangles, avg);
    state.counters["render_scale"] = benchmark::Counter(scales, avg);
    state.counters["level"] = static_cast<double>(renderer->budget().level());
    if (engine.activeSceneName() != scene) state.SkipWithError("the scene ended before the frames were timed");
    if (engine.errorCount() > 0) state.SkipWithError("the scene has content errors");
}

// `--size=WxH` out of the arguments, for the phone's row.
void takeSize(int& argc, char** argv, int& width, int& height) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::strncmp(argv[i], "--size=", 7) == 0 && std::sscanf(argv[i] + 7, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            width = w;
            height = h;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
}

}  // namespace
}  // namespace fk

int main(int argc, char** argv) {
    using fk::render::Quality;
    int phoneWidth = 2400, phoneHeight = 1080;
    fk::takeSize(argc, argv, phoneWidth, phoneHeight);
    // One lap of the study (2 m round at the player's 2.5 m/s, 5 s at 60
    // frames a second): every run times the same frames.
    const fk::Row rows[] = {{1280, 720, Quality::High, 0}, {1280, 720, Quality::High, 2},
                            {phoneWidth, phoneHeight, Quality::Auto, 2}, {phoneWidth, phoneHeight, Quality::High, 2}};
    for (const fk::Row& row : rows) {
        std::string name = "BM_RenderStageFrame/" + std::to_string(row.width) + "x" + std::to_string(row.height) + "/" +
                           fk::render::qualityName(row.quality);
        if (row.threads > 0) name += "/" + std::to_string(row.threads) + "threads";
        benchmark::RegisterBenchmark(name.c_str(), fk::renderStageFrame, row)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(fk::bench::LevelThreeChase::lapFrames);
    }
    // The same lap with each pass timed: the GPU waited for after each, so
    // the whole frame costs more than the row above's.
    const fk::Row passRows[] = {{1280, 720, Quality::High, 2, true}, {phoneWidth, phoneHeight, Quality::Auto, 2, true}};
    for (const fk::Row& row : passRows) {
        const std::string name = "BM_RenderStagePasses/" + std::to_string(row.width) + "x" + std::to_string(row.height) +
                                 "/" + fk::render::qualityName(row.quality) + "/" + std::to_string(row.threads) + "threads";
        benchmark::RegisterBenchmark(name.c_str(), fk::renderStageFrame, row)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(fk::bench::LevelThreeChase::lapFrames);
    }
    struct Outdoor {
        const char* scene;
        int stepsPerFrame;
    };
    for (const Outdoor& outdoor : {Outdoor{"opening", 9}, Outdoor{"drive", 1}})
        for (const fk::Row& row : rows) {
            std::string name = std::string("BM_RenderOutdoorFrame/") + outdoor.scene + "/" + std::to_string(row.width) + "x" +
                               std::to_string(row.height) + "/" + fk::render::qualityName(row.quality);
            if (row.threads > 0) name += "/" + std::to_string(row.threads) + "threads";
            benchmark::RegisterBenchmark(name.c_str(), fk::renderOutdoorFrame, row, outdoor.scene, outdoor.stepsPerFrame)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(180);
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
