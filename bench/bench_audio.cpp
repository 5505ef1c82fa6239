// The sound's benchmarks.
//
// BM_SynthesizeClips: every clip of content/sounds.json made once, as the
// sound does when the game starts (over the machine's cores). Goal: at most
// 100 ms. Reports the memory the clips hold (clip_bytes), their seconds of
// sound, the time of the same work on one core (one_core_ms) and that of
// the slowest clip (slowest_clip_ms, named in the label).
//
// BM_MixFrame: one frame of the farmhouse's sound in level 3, the monster
// chasing the player round the study (the wind in the eaves, the chase music
// and the heartbeat, the monster's growl and its steps; the listener and the
// sources moving, the heart quickening, the captions kept): the sound's
// update from the scene and the library's mix of the frame's 1/60 s into
// memory through its loopback device. The game's own frame runs between the
// measured parts. Goal: 0 allocations a frame, counted twice: allocs_per_op
// for C++'s new, c_allocs_per_op for every call of the C allocator in the
// program (malloc, calloc, realloc and the aligned ones, made by the sound
// library as much as by us, new included). Its clip_bytes is the memory of
// the clips the house names, made when it loads; peak_dbfs the loudest
// sample of the chase's mix (the limiter holds it at -2).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "level_three_chase.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "state/keys.hpp"

// Every call of the C allocator, whoever makes it: these definitions stand in
// for the C library's own, which they call.
namespace {
std::atomic<uint64_t> cAllocations{0};
}
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* malloc(std::size_t size) {
    cAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    cAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    cAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    cAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace fk {
namespace {

void BM_SynthesizeClips(benchmark::State& state) {
    audio::SoundBank bank;
    std::vector<std::string> errors;
    bank.read(Engine::defaultContentDir() / "sounds.json", errors);
    if (!errors.empty() || bank.clips().empty()) {
        state.SkipWithError("content/sounds.json did not read");
        return;
    }
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        bytes = 0;
        seconds = 0;
        const auto clips = bank.synthesizeAll();
        for (std::size_t i = 0; i < clips.size(); ++i) {
            bytes += clips[i].size() * sizeof(int16_t);
            seconds += bank.clips()[i].recipe.length;
        }
        benchmark::DoNotOptimize(clips.data());
    }
    // On one core, clip by clip: the slowest clip bounds the time over the cores.
    double oneCore = 0, slowest = 0;
    std::string slowestName;
    for (const auto& clip : bank.clips()) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bank.synthesize(clip).data());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        oneCore += ms;
        if (ms > slowest) {
            slowest = ms;
            slowestName = clip.name;
        }
    }
    state.counters["one_core_ms"] = oneCore;
    state.counters["slowest_clip_ms"] = slowest;
    state.SetLabel("slowest: " + slowestName);
    state.counters["clips"] = static_cast<double>(bank.clips().size());
    state.counters["clip_bytes"] = static_cast<double>(bytes);
    state.counters["clip_seconds"] = seconds;
}
BENCHMARK(BM_SynthesizeClips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MixFrame(benchmark::State& state) {
    Engine engine(bench::LevelThreeChase::shippedContent());
    if (!bench::LevelThreeChase::loadLevelThree(engine, state)) return;
    audio::AudioSystem::Options soundOptions;
    soundOptions.output = audio::AudioSystem::Output::Loopback;
    soundOptions.captionsKey = std::string(keys::captions);
    soundOptions.volumeKey = std::string(keys::soundVolume);
    soundOptions.mutedKey = std::string(keys::soundMuted);
    audio::AudioSystem sound(engine, soundOptions);
    if (!sound.hasOutput()) {
        state.SkipWithError("no loopback device");
        return;
    }
    bench::LevelThreeChase chase;
    if (!chase.begin(engine, state)) return;
    const float dt = engine.fixedFrameTime();
    const int frames = static_cast<int>(std::lround(sound.outputRate() * dt));
    std::vector<float> mix(static_cast<std::size_t>(frames) * 2);
    auto game = [&] { chase.step(); };
    auto hear = [&] {
        sound.update();
        sound.render(mix);
    };
    for (int i = 0; i < 600; ++i) {
        game();
        hear();
    }
    if (!chase.checkChasing(state)) return;

    uint64_t made = 0, madeInC = 0;
    double voices = 0, captions = 0;
    float peak = 0;  // the loudest sample of the chase's mix
    for (auto _ : state) {
        game();
        const uint64_t before = bench::allocations(), beforeInC = cAllocations.load();
        const auto start = std::chrono::steady_clock::now();
        hear();
        const auto end = std::chrono::steady_clock::now();
        made += bench::allocations() - before;
        madeInC += cAllocations.load() - beforeInC;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        voices += sound.voiceCount();
        for (float v : mix) peak = std::max(peak, std::fabs(v));
        captions += static_cast<double>(sound.captions().size());
    }
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["c_allocs_per_op"] = benchmark::Counter(static_cast<double>(madeInC), benchmark::Counter::kAvgIterations);
    state.counters["voices"] = benchmark::Counter(voices, benchmark::Counter::kAvgIterations);
    state.counters["captions"] = benchmark::Counter(captions, benchmark::Counter::kAvgIterations);
    state.counters["clip_bytes"] = static_cast<double>(sound.clipBytes());
    state.counters["peak_dbfs"] = peak > 0 ? 20 * std::log10(peak) : -200;
    if (engine.errorCount() > 0) state.SkipWithError("the house has content errors");
}
BENCHMARK(BM_MixFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fk

BENCHMARK_MAIN();
