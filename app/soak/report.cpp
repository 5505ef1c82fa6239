/*
 * Folds a soak's actions into one digest and prints the finished report as text. The digest
 * depends on the order of the noteAction calls and on the frame count at each one. Printing only
 * reads the report, so changes to its wording or number formats leave the digest alone.
 */
#include "app/soak/report.hpp"

#include <cinttypes>
#include <cstdio>

namespace fk {

// The space and the newline mark where the number and the action end: at frame 12, "level won"
// goes in as "12 level won" and a newline.
void noteAction(SoakReport& r, std::string_view what) {
    // FNV-1a over the frame number and the action.
    const std::string line = std::to_string(r.frames) + ' ' + std::string(what) + '\n';
    for (unsigned char ch : line) {
        // The byte is unsigned, so even one above 127 changes only the low eight bits here; the
        // multiplication then wraps modulo 2 to the 64th.
        r.digest ^= ch;
        r.digest *= 1099511628211ull;
    }
}

void printSoakReport(const SoakReport& r, std::ostream& out) {
    char line[160];
    std::snprintf(line, sizeof line, "soak: seed %" PRIu32 ", %.1f s of game time in %" PRIu64 " frames\n", r.seed,
                  r.seconds, r.frames);
    out << line;
    out << "scenes entered (times, game seconds there):";
    if (r.scenesVisited.empty()) out << " none";
    bool first = true;
    for (const auto& [name, count] : r.scenesVisited) {
        const auto frames = r.framesIn.find(name);
        // A scene's time is its share of the frames: 300 of 1200 frames in a 24 s run print as 6
        // s. A missing count or a run of no frames gives 0.
        const double seconds = frames == r.framesIn.end() || r.frames == 0
                                   ? 0.0
                                   : r.seconds * static_cast<double>(frames->second) / static_cast<double>(r.frames);
        std::snprintf(line, sizeof line, "%s\"%s\" %d, %.0f s", first ? " " : "; ", name.c_str(), count, seconds);
        out << line;
        first = false;
    }
    out << "\nlevels: " << r.levelsWon << " won, " << r.levelsLost << " lost; drives finished: " << r.drivesFinished
        << "\nlevel flags written by:";
    if (r.flagWrites.empty()) out << " nothing";
    // The loop over the scenes may have cleared it.
    first = true;
    for (const auto& [writer, count] : r.flagWrites) {
        out << (first ? " " : ", ") << writer << ' ' << count;
        first = false;
    }
    out << "\ninput: " << r.taps << " taps (" << r.buttonPresses << " pressed a button), " << r.touches
        << " touches, " << r.joystickMoves << " joystick moves, " << r.lookDrags << " look drags, " << r.aims
        << " aims, " << r.errands << " errands (" << r.errandsEnded << " got there), " << r.waysOut << " ways out taken when stuck\n";
    out << "game started again after quitting: " << r.relaunches << "\n";
    auto kib = [](long v) { return v < 0 ? std::string("not reached") : std::to_string(v) + " KiB"; };
    out << "peak heap in use: after minute 10 " << kib(r.peakAtTenMinutesKiB)
        << ", with what was first done later " << kib(r.peakBaselineKiB) << ", at the end "
        << kib(r.peakAtEndKiB);
    if (!r.stretchPeaksKiB.empty()) {
        out << "; at the end of each quarter after minute 10:";
        for (long peak : r.stretchPeaksKiB) out << " " << kib(peak);
    }
    out << "\n";
    std::snprintf(line, sizeof line, "digest: %016" PRIx64 "\n", r.digest);
    out << line;
    if (r.failure.empty()) out << "soak passed\n";
    else out << "soak failed at frame " << r.failureFrame << ": " << r.failure << "\n";
}

}  // namespace fk
