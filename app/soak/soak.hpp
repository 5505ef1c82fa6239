#pragma once
// The soak: plays the whole game headless for a long stretch of game time
// with random but legal input, and checks every frame that nothing broke.
//
// Input is what a player's fingers could do: taps on the screen where a live,
// interactable button shows (a tap that lands on a panel drawn over the
// button goes to the panel, as on a phone), touches and holds of the shown
// touch controls, the joystick, drags on the look area, turning the view
// towards live objects and walking up to them. Scenes change only through
// the game's own ways; after a long time in one scene the soak looks for a
// way out as a bored player would (back, home, or pause and then home). When
// the game quits, the player starts it again.
//
// After every frame and every tap it checks:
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
// and at the end that the peak memory did not grow by more than 5 % after
// the tenth minute, aside from what the run first did later (see SoakReport).
//
// Every random choice comes from the engine's seeded generator: the same
// seed plays the same run, down to the digest of its actions.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace fk {

class Engine;

struct SoakReport {
    uint32_t seed = 0;
    uint64_t frames = 0;
    double seconds = 0;  // game time played: frames times the fixed frame time
    std::map<std::string, int> scenesVisited;  // scene name -> times entered
    std::map<std::string, uint64_t> framesIn;   // scene name -> frames played there
    int levelsWon = 0;       // the complete panel shown in a house
    int levelsLost = 0;      // the failed panel shown in a house
    int drivesFinished = 0;  // the complete panel shown anywhere else
    int relaunches = 0;      // the game quit and was started again
    int waysOut = 0;         // taps chosen to leave a scene the soak was stuck in
    // What the player did.
    int taps = 0;            // taps aimed at a live, interactable button
    int buttonPresses = 0;   // taps that pressed a button
    int touches = 0;         // touches of the touch controls
    int joystickMoves = 0;
    int lookDrags = 0;
    int aims = 0;            // turns of the view towards a live object
    int errands = 0;         // walks through a house by its waypoints to something sought
    int errandsEnded = 0;    // of those, the ones that got there
    // Level-flag writes, by the writer that explains them.
    std::map<std::string, int> flagWrites;
    // Peak resident memory of the process (KiB) after the tenth minute of
    // game time and at the end; -1 when not reached or not measured.
    long peakAtTenMinutesKiB = -1;
    // The peak the end is held to: the one after minute 10, raised by each
    // visit after it that followed a load never seen before (one scene over
    // another, "main > stage"), once that visit is over. Loading a house over
    // another holds both and the file for a moment: the first time a run does
    // something may take more than anything before, without any leak; what is
    // held to the limit is growth from doing again what was done.
    long peakBaselineKiB = -1;
    long peakAtEndKiB = -1;
    // Digest of every action and scene change, to compare runs by.
    uint64_t digest = 0;
    // The first broken check, with its frame; empty when none broke.
    std::string failure;
    uint64_t failureFrame = 0;
};

class Soak {
public:
    struct Options {
        double seconds = 120;              // game time to play
        double stuckSeconds = 240;         // this long in one scene, and the player looks for a way out
        double memoryMarkSeconds = 600;    // when the first peak memory is taken
        double memoryGrowthLimit = 0.05;   // allowed growth of the peak after the mark
        // The process's peak memory in KiB (processPeakMemoryKiB unless replaced).
        std::function<long()> peakMemoryKiB;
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

    struct State;  // what the player is doing, kept between frames

private:
    // Listens to the engine's log for error lines.
    void attach();
    // The run is over: the last peak memory, and whether it grew too much.
    void finish();
    void raiseMemoryBaseline();

    Engine* engine_;
    Options options_;
    Relaunch relaunch_;
    SoakReport report_;
    std::unique_ptr<State> state_;
};

// What a run did, as the soak prints it.
void printSoakReport(const SoakReport& report, std::ostream& out);

}  // namespace fk
