// Preference reads and writes happen inside frame code (a pause menu reading
// "Sound" every frame, a lap timer writing "Score"), so they must cost about
// one hash look-up and, for existing keys, never touch the heap. Each
// benchmark reports allocs_per_op, counted while the timed loop runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "alloc_counter.hpp"
#include "platform/services/preference_store.hpp"

namespace {

using namespace std::string_view_literals;

// Roughly what a player's file holds a few chapters in.
fk::PreferenceStore filledStore() {
    // The store ends up with 60 distinct keys, 52 integers and 8 strings, so the timed calls have
    // to pick theirs out from among many others.
    fk::PreferenceStore store;
    for (int i = 1; i <= 10; ++i) store.setInt("level" + std::to_string(i), i * 100);
    for (int i = 1; i <= 5; ++i) store.setInt("chapter" + std::to_string(i), i % 2);
    // Numbered from 0, unlike the other series: Vehicle0 to Vehicle2 get 1 and Vehicle3 to
    // Vehicle9 get 0.
    for (int i = 0; i < 10; ++i) store.setInt("Vehicle" + std::to_string(i), i < 3 ? 1 : 0);
    for (int i = 1; i <= 5; ++i) store.setInt("key" + std::to_string(i) + "Found", i < 3 ? 1 : 0);
    // Gives a different value to each key, from 60731 for BestTime1 to 67310 for BestTime10.
    for (int i = 1; i <= 10; ++i) store.setInt("BestTime" + std::to_string(i), 60000 + i * 731);
    store.setInt("Score", 4200);
    store.setInt("Sound", 1);
    store.setInt("Music", 1);
    store.setInt("Vibration", 0);
    store.setInt("SelectedVehicle", 2);
    store.setInt("Sensitivity", 55);
    store.setInt("InvertLook", 0);
    store.setInt("Brightness", 70);
    store.setInt("TutorialDone", 1);
    store.setInt("RateAsked", 0);
    store.setInt("LaunchCount", 37);
    store.setInt("Deaths", 12);
    store.setString("Language", "en");
    store.setString("PlayerName", "Night Driver");
    store.setString("LastCheckpoint", "chapter2/cellar_door");
    store.setString("GraphicsQuality", "medium");
    store.setString("ControlScheme", "joystick_left");
    store.setString("SaveVersion", "1.4.2");
    store.setString("LastPlayed", "2026-12-23");
    store.setString("AudioDevice", "default");
    store.markSaved();
    return store;
}

void reportAllocations(benchmark::State& state, std::uint64_t before) {
    // Subtract as integers first, then convert: only the difference since the snapshot goes into
    // the report.
    const auto counted = static_cast<double>(fk::bench::allocations() - before);
    // kAvgIterations divides by the iteration count, so 500 allocations over 1000 iterations show
    // as 0.5, and a rare allocation still shows above 0.
    state.counters["allocs_per_op"] = benchmark::Counter(counted, benchmark::Counter::kAvgIterations);
}

void BM_PreferenceReadInt(benchmark::State& state) {
    const fk::PreferenceStore store = filledStore();
    // Taken after the store is filled, so that the allocations of the set-up stay out of the
    // count.
    const std::uint64_t before = fk::bench::allocations();
    for (auto _ : state) {
        std::int32_t value = store.getInt("SelectedVehicle"sv);
        // Without a use of the value the compiler could drop the read and the loop would time
        // nothing.
        benchmark::DoNotOptimize(value);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_PreferenceReadInt);

void BM_PreferenceWriteInt(benchmark::State& state) {
    fk::PreferenceStore store = filledStore();
    std::int32_t score = 0;
    const std::uint64_t before = fk::bench::allocations();
    for (auto _ : state) {
        // "Score" is already in the store, so this times overwriting and not inserting; the value
        // changes with each pass.
        store.setInt("Score"sv, score++);
        // Makes the compiler treat memory as read here, so it cannot merge or drop the writes of
        // successive passes.
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
    std::int32_t last = store.getInt("Score"sv);
    benchmark::DoNotOptimize(last);
}
BENCHMARK(BM_PreferenceWriteInt);

void BM_PreferenceReadText(benchmark::State& state) {
    const fk::PreferenceStore store = filledStore();
    const std::uint64_t before = fk::bench::allocations();
    for (auto _ : state) {
        // Bound to a reference, so the loop itself adds no string copy to the count.
        const std::string& text = store.getString("Language"sv);
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(text.size());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_PreferenceReadText);

// The yardstick: one look-up in a plain table keyed by std::string.
void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<std::string, int> table;
    // The temporary store lives until this whole statement ends, so forEach can walk it safely;
    // the table gets the same keys, each with the value 1.
    filledStore().forEach([&](const std::string& key, const fk::PreferenceStore::Value&) { table.emplace(key, 1); });
    // Built once before the snapshot: a key made inside the loop would add its construction to the
    // time of the look-up.
    const std::string key = "SelectedVehicle";
    const std::uint64_t before = fk::bench::allocations();
    for (auto _ : state) {
        auto it = table.find(key);
        benchmark::DoNotOptimize(it);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace

BENCHMARK_MAIN();

