#pragma once
// What a soak run did: its counts, its peak memory, the digest of its actions
// and its first broken check; and how the soak prints them.
#include <cstdint>
#include <map>
#include <vector>
#include <ostream>
#include <string>
#include <string_view>

namespace fk {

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
    // The peak at the end of each quarter of the time after the mark (the
    // last one is the end's): a leak raises every one, a step only one.
    std::vector<long> stretchPeaksKiB;
    // Digest of every action and scene change, to compare runs by.
    uint64_t digest = 1469598103934665603ull;  // the FNV-1a offset basis
    // The first broken check, with its frame; empty when none broke.
    std::string failure;
    uint64_t failureFrame = 0;
};

// Adds an action, at the report's current frame, to the digest.
void noteAction(SoakReport& report, std::string_view what);

// What a run did, as the soak prints it.
void printSoakReport(const SoakReport& report, std::ostream& out);

}  // namespace fk
