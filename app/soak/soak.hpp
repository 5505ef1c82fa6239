#pragma once
// The soak: plays the whole game headless for a long stretch of game time
// with random but legal input (the Player), and checks after every frame and
// every tap that nothing broke (FrameChecks) and at the end that the peak
// heap did not grow (PeakHeapCheck). Scenes change only through the game's
// own ways; when the game quits, the player starts it again.
//
// Every random choice comes from the engine's seeded generator: the same
// seed plays the same run, down to the digest of its actions.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/soak/checks.hpp"
#include "app/soak/player.hpp"
#include "app/soak/report.hpp"

namespace fk {

class Engine;
class Scene;
class uiscript;

class Soak {
public:
    // The stretches after the memory mark that the peak is read at the end of.
    static constexpr int stretchCount() { return PeakHeapCheck::stretches; }
    struct Options {
        double seconds = 120;              // game time to play
        double stuckSeconds = 240;         // this long in one scene, and the player looks for a way out
        double memoryMarkSeconds = 600;    // when the first peak memory is taken
        double memoryGrowthLimit = 0.05;   // allowed growth of the peak after the mark
        // The process's peak memory in KiB (processPeakMemoryKiB unless replaced).
        std::function<long()> peakMemoryKiB;
        // Start in a chapter's house ("One" or "Two"), at the chapter's
        // current level (its first on a fresh store), as its level button
        // would, rather than at the first scene: a run of a few minutes from
        // the menus seldom gets that far.
        std::string startChapter;
    };
    // Starts the game again after it quit, seeded with `seed`; the engine it
    // returns replaces the one that quit. Without it a quit ends the run.
    using Relaunch = std::function<Engine&(uint32_t seed)>;

    Soak(Engine& engine, Options options, Relaunch relaunch = {});
    ~Soak();
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // Boots the first scene and plays until the time is up, a check breaks or
    // the game quits for good. True when no check broke.
    bool run();
    // The same, one frame at a time: boot() once, then step() until it
    // returns false (time up, a check broke, or the game quit for good).
    void boot();
    bool step();

    Engine& engine() { return *engine_; }
    const SoakReport& report() const { return report_; }
    bool failed() const { return !report_.failure.empty(); }

private:
    // The checks after a frame or a tap; false when one broke.
    bool check(const WriteContext& where);
    // A new scene, or the same scene loaded again.
    void sceneChanged();
    // The game quit: the player starts it again (false when a check broke
    // then), or the run is over.
    bool quitHandled();
    // Levels won and lost, drives finished: the panels that came up this frame.
    void countPanels(bool inHouse);
    // The run is over: the last peak memory, and whether it grew too much.
    void finish();

    Engine* engine_;
    Options options_;
    Relaunch relaunch_;
    SoakReport report_;
    Player player_;
    FrameChecks checks_;
    PeakHeapCheck peakHeap_;

    bool booted_ = false;
    bool over_ = false;
    const Scene* scene_ = nullptr;  // the scene seen after the last frame
    uint64_t framesInScene_ = 0;
    uint64_t* sceneFrames_ = nullptr;  // the report's count of frames in this scene
    // Panels of the scene's screens, and whether each was shown (complete, fail).
    std::vector<Ref<uiscript>> screens_;
    std::vector<std::pair<bool, bool>> panelsShown_;
    std::string context_;  // what the player was doing, for a failure's message
};

}  // namespace fk
