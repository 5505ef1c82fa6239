#pragma once
// The soak's checks. After every frame and every tap:
//   errors       no error line was logged
//   time scale   the time scale is 0 or 1
//   level flags  a chapter's five level flags that were one-hot are still
//                one-hot, unless one of the game's own writers explains the
//                change: a level button (one-hot at the chosen level), a
//                level's success advance or chapter end (in that chapter's
//                house while its level controller runs), the finish line of
//                a drive (chapter one back at level 1) or clearing the store.
//                A change no writer explains counts as broken even when it
//                stays one-hot.
// and at the end that the peak heap did not grow by more than its limit
// after the mark, aside from what the run first did later (see SoakReport).
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/soak/report.hpp"

namespace fk {

class Button;
class Engine;
class PreferenceStore;

// Where a change of the level flags happened, and so which writers could have made it.
struct WriteContext {
    // A scene started (a frame's load, the first scene at boot): the store
    // may have been cleared.
    bool sceneStart = false;
    // A tap: the level chosen by each level button the tap pressed (1 ... 10).
    std::vector<int> levelButtons;
    // A frame: the active scene's build index when it began, whether a level
    // controller and a finish line were live in it.
    bool frame = false;
    int buildIndex = -1;
    bool levelController = false;
    bool finishLine = false;
};

// The levels (1 ... 10) that the level buttons among a button's bindings choose.
std::vector<int> levelButtonsOf(const Button& button);

// The errors, the time scale and the level flags.
class FrameChecks {
public:
    FrameChecks() = default;
    FrameChecks(const FrameChecks&) = delete;  // the engine's log holds on to it
    FrameChecks& operator=(const FrameChecks&) = delete;

    // Listens to the engine's log for error lines (again for each new engine).
    void attach(Engine& engine);
    // The flags as the run starts.
    void readFlags(const PreferenceStore& prefs);
    // The first check that broke, or empty; the writers of the flags that
    // changed are counted in `report`.
    std::string after(Engine& engine, const WriteContext& where, SoakReport& report);

    // One chapter's five flags as the game reads them (an absent key reads 0).
    using Flags = std::array<int32_t, 5>;

private:
    struct Snapshot {
        std::array<Flags, 2> chapter{};
        std::array<bool, 2> stored{};  // whether any of the chapter's five keys is in the store
    };
    static Snapshot snapshot(const PreferenceStore& prefs);

    std::string firstError_;
    int errorsSeen_ = 0;
    Snapshot flags_;
};

// The peak heap: taken at the mark, raised after each visit that followed a
// load never seen before, and at the end held to the growth limit, but only
// when it is a leak and not a step. The time from the mark to the end is cut
// into `stretches` equal stretches, and the peak read at the end of each: a
// leak keeps raising it, so the run fails only when the end is past the limit
// and the peak rose in each of the last two stretches. Memory that steps up
// once (an allocator taking a new arena, a rare path first taken late) and
// then holds is no leak.
class PeakHeapCheck {
public:
    PeakHeapCheck(std::function<long()> peakKiB, double markSeconds, double growthLimit)
        : peakKiB_(std::move(peakKiB)), markSeconds_(markSeconds), growthLimit_(growthLimit) {}

    // A new scene, or the same one loaded again; none when the engine has no scene.
    void sceneChanged(const Engine& engine, SoakReport& report);
    // After a frame: a reading, and the peak at the mark.
    void afterFrame(SoakReport& report);
    // The run is over: the last peak, and the failure when it grew too much
    // (only when nothing else broke).
    void finish(SoakReport& report);

private:
    std::function<long()> peakKiB_;
    double markSeconds_;
    double growthLimit_;
public:
    static constexpr int stretches = 4;
    void setRunSeconds(double seconds) { runSeconds_ = seconds; }
private:
    double runSeconds_ = 0;
    // The peak at the end of each stretch after the mark, so far.
    std::vector<long> stretchPeaks_;
    // The loads of one scene over another seen so far ("main > stage"), and
    // whether this visit followed one never seen before the memory mark.
    std::set<std::string> loadsSeen_;
    std::string lastScene_;
    bool firstVisitOpen_ = false;
};

}  // namespace fk
