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
//
// BM_MixFrameOnADevice: the same chase heard as the window hears it, on a
// device (the library's wave writer, into a file of the benchmark's own that
// goes with it): the sound's update of each frame, timed, then the rest of
// the frame's 1/60 s of the clock, while the sound's own thread renders the
// mix and the device plays it. Goal: 0 allocations a frame, counted from
// every thread but the game's own frame: the update, the thread feeding the
// device and the library's mixing for it. (OpenAL Soft 1.19 makes a list
// entry of its own for each block queued on the device's source and frees
// it when the block is played: one C-allocator call a block, some 1.4 a
// frame on the feeding thread; the game's thread makes none.)
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <stdlib.h>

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
// A thread's own calls go uncounted while it says so (the game's frame).
namespace {
std::atomic<uint64_t> cAllocations{0};
thread_local bool uncounted = false;
void countAllocation() {
    if (!uncounted) cAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* malloc(std::size_t size) {
    countAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    countAllocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    countAllocation();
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

void BM_MixFrameOnADevice(benchmark::State& state) {
    Engine engine(bench::LevelThreeChase::shippedContent());
    if (!bench::LevelThreeChase::loadLevelThree(engine, state)) return;
    audio::AudioSystem::Options soundOptions;
    soundOptions.captionsKey = std::string(keys::captions);
    soundOptions.volumeKey = std::string(keys::soundVolume);
    soundOptions.mutedKey = std::string(keys::soundMuted);
    audio::AudioSystem sound(engine, soundOptions);
    if (!sound.hasOutput()) {
        state.SkipWithError("no device: the sound library's wave writer did not open");
        return;
    }
    bench::LevelThreeChase chase;
    if (!chase.begin(engine, state)) return;
    const auto frameTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(engine.fixedFrameTime()));
    auto next = std::chrono::steady_clock::now();
    auto frame = [&] {
        uncounted = true;
        chase.step();
        uncounted = false;
        const auto start = std::chrono::steady_clock::now();
        sound.update();
        const auto end = std::chrono::steady_clock::now();
        next += frameTime;
        std::this_thread::sleep_until(next);
        return std::chrono::duration<double>(end - start).count();
    };
    for (int i = 0; i < 120; ++i) frame();
    if (!chase.checkChasing(state)) return;

    const uint64_t before = bench::allocations(), beforeInC = cAllocations.load();
    for (auto _ : state) state.SetIterationTime(frame());
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(bench::allocations() - before),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["c_allocs_per_op"] = benchmark::Counter(static_cast<double>(cAllocations.load() - beforeInC),
                                                           benchmark::Counter::kAvgIterations);
    state.counters["rate"] = sound.outputRate();
    if (engine.errorCount() > 0) state.SkipWithError("the house has content errors");
}
BENCHMARK(BM_MixFrameOnADevice)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(180);  // 3 s of the clock

// The device is the library's wave writer, writing into a folder of the
// benchmark's own; the library reads where to at its start, so it is told
// before anything opens it.
class WaveWriter {
public:
    WaveWriter() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fivekeys-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        std::ofstream(folder_ / "alsoft.conf") << "[general]\ndrivers = wave\n[wave]\nfile = "
                                               << (folder_ / "device.wav").string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", (folder_ / "alsoft.conf").c_str(), 1);
    }
    ~WaveWriter() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

private:
    std::filesystem::path folder_;
};

}  // namespace
}  // namespace fk

int main(int argc, char** argv) {
    fk::WaveWriter device;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
