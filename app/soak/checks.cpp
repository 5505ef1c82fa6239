#include "app/soak/checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/peak_memory.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/engine/engine.hpp"
#include "state/keys.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {

using Flags = FrameChecks::Flags;

// The level (1 ... 5) of a one-hot set of flags, or 0 when it is not one-hot.
int oneHotLevel(const Flags& flags) {
    // Five zeros give 0, and so does a second 1 or a value other than 0 and 1: {0,0,1,0,0} gives
    // 3, {0,1,1,0,0} gives 0.
    int level = 0;
    for (int n = 0; n < 5; ++n) {
        if (flags[n] == 1) {
            if (level) return 0;
            level = n + 1;
        } else if (flags[n] != 0) {
            return 0;
        }
    }
    return level;
}

// Needs a level within its chapter, 1 ... 5, as it indexes without a check.
Flags selected(int level) {
    Flags flags{};
    flags[level - 1] = 1;
    return flags;
}

// A level's success: the highest flag at 1 goes to 0 and its successor (level
// 5's is level 1) to 1; nothing when no flag is at 1.
std::optional<Flags> advanced(Flags flags) {
    // Only the highest 1 moves and lower ones stay: {1,0,1,0,0} becomes {1,0,0,1,0}.
    for (int n = 4; n >= 0; --n) {
        if (flags[n] != 1) continue;
        flags[n] = 0;
        flags[(n + 1) % 5] = 1;
        return flags;
    }
    return std::nullopt;
}

const char* chapterName(int c) { return c == 0 ? "one" : "two"; }

// "level3", "level2+level4", "none", or "level2+level4=7" for odd values.
std::string describeFlags(const Flags& flags, int c) {
    std::string out;
    for (int n = 0; n < 5; ++n) {
        if (flags[n] == 0) continue;
        if (!out.empty()) out += '+';
        out += keys::level(c * 5 + n + 1);
        if (flags[n] != 1) {
            out += '=';
            out += std::to_string(flags[n]);
        }
    }
    return out.empty() ? "none" : out;
}

// The writers of the level flags, as the report names them.
constexpr const char* byLevelButton = "level buttons";
constexpr const char* bySuccess = "success advances";
constexpr const char* byChapterEnd = "chapter ends";
constexpr const char* byFinishLine = "finish line";
constexpr const char* byClearing = "store cleared";

// The writer of the game that turns `before` into `after` in chapter c, if any.
const char* explain(int c, const Flags& before, const Flags& after, bool stillStored, const WriteContext& where) {
    if (!stillStored) return where.sceneStart ? byClearing : nullptr;  // only clearing takes keys away
    // Judged before the frame test, since a tap need not come with a frame. Level 7 gives chapter
    // index 6 / 5 = 1 and level 6 % 5 + 1 = 2 within it.
    for (int level : where.levelButtons)
        if ((level - 1) / 5 == c && after == selected((level - 1) % 5 + 1)) return byLevelButton;
    if (!where.frame) return nullptr;
    const int house = c == 0 ? scenes::chapterOneIndex : scenes::chapterTwoIndex;
    if (where.levelController && where.buildIndex == house) {
        // The success sequence moves the flags on, the chapter's end puts its
        // first level back; two of them may end in one frame.
        const std::optional<Flags> once = advanced(before);
        // The order decides the name: from level 5 a success also lands on level 1, and it counts
        // as a success because this test precedes the chapter end.
        if (once && after == *once) return bySuccess;
        if (after == selected(1)) return byChapterEnd;
        const std::optional<Flags> twice = once ? advanced(*once) : std::nullopt;
        if (twice && after == *twice) return bySuccess;
        // A chapter end followed by a success leaves level 2 whatever was set before, so a move
        // from 4 to 2 passes here.
        if (after == *advanced(selected(1))) return bySuccess;
    }
    if (c == 0 && where.finishLine && after == selected(1)) return byFinishLine;
    return nullptr;
}

}  // namespace

// The levels (1 ... 10) that the level buttons among a button's bindings choose.
std::vector<int> levelButtonsOf(const Button& button) {
    std::vector<int> levels;
    for (const auto& binding : button.onClick) {
        if (!binding.handler) continue;
        const Component* target = binding.target.get();
        if (!target || target->type().name != "uiscript") continue;
        const std::string& name = binding.handler->name;
        if (name.size() < 6 || name.compare(0, 5, "stage") != 0) continue;
        // "stage7" gives 7. A character that is no digit resets the level to 0, which the range
        // test then drops, as it does "stage0" and "stage11".
        int level = 0;
        for (std::size_t i = 5; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') {
                level = 0;
                break;
            }
            level = level * 10 + (name[i] - '0');
        }
        if (level >= 1 && level <= 10) levels.push_back(level);
    }
    return levels;
}

void FrameChecks::attach(Engine& engine) {
    // The listener captures this object, which must therefore live as long as the log may call it.
    // Errors from before this call are forgotten, and the count taken below is the new starting
    // point.
    firstError_.clear();
    engine.log().setListener([this](const std::string& line) {
        if (firstError_.empty() && line.starts_with("error: ")) firstError_ = line;
    });
    errorsSeen_ = engine.errorCount();
}

void FrameChecks::readFlags(const PreferenceStore& prefs) { flags_ = snapshot(prefs); }

FrameChecks::Snapshot FrameChecks::snapshot(const PreferenceStore& prefs) {
    Snapshot s;
    for (int c = 0; c < 2; ++c) {
        for (int n = 0; n < 5; ++n) {
            // Absent keys and stored zeros read alike, so `stored` is kept apart; with it, after()
            // can tell a cleared store from flags set to 0.
            const std::string_view key = keys::level(c * 5 + n + 1);
            s.chapter[c][n] = prefs.getInt(key);
            if (prefs.hasKey(key)) s.stored[c] = true;
        }
    }
    return s;
}

std::string FrameChecks::after(Engine& engine, const WriteContext& where, SoakReport& report) {
    if (!firstError_.empty() || engine.errorCount() > errorsSeen_)
        return "errors: the game logged \"" + (firstError_.empty() ? std::string("an error") : firstError_) + "\"";
    const float scale = engine.timeScale();
    if (scale != 0 && scale != 1) return "time scale: " + std::to_string(scale) + " is neither 0 nor 1";
    const Snapshot now = snapshot(engine.prefs());
    for (int c = 0; c < 2; ++c) {
        const Flags& before = flags_.chapter[c];
        const Flags& after = now.chapter[c];
        if (before == after && flags_.stored[c] == now.stored[c]) continue;
        // The fourth argument is false only when the chapter had keys and has none now; a chapter
        // that never had any is not taken for a cleared one.
        if (const char* writer = explain(c, before, after, now.stored[c] || !flags_.stored[c], where)) {
            ++report.flagWrites[writer];
            continue;
        }
        if (oneHotLevel(before) == 0) continue;  // only flags that were one-hot are held to it
        const std::string change = "chapter " + std::string(chapterName(c)) + " went from " +
                                   describeFlags(before, c) + " to " + describeFlags(after, c);
        const bool oneHot = oneHotLevel(after) != 0;
        return "level flags: " + change + (oneHot ? ", moved" : ", no longer one-hot,") + " by no writer of the game";
    }
    // Reached only when both chapters pass. After a failure the old snapshot stays, so another
    // call compares with the same flags again.
    flags_ = now;
    return {};
}

void PeakHeapCheck::sceneChanged(const Engine& engine, SoakReport& report) {
    if (firstVisitOpen_) {
        if (report.peakBaselineKiB >= 0) report.peakBaselineKiB = std::max(report.peakBaselineKiB, peakKiB_());
        firstVisitOpen_ = false;
    }
    if (!engine.hasScene()) return;
    // Loads before the mark are recorded too, so only a pair first seen after it opens a visit.
    // "main > stage" and "stage > main" are different pairs.
    const bool firstLoad = loadsSeen_.insert(lastScene_ + " > " + engine.activeSceneName()).second;
    lastScene_ = engine.activeSceneName();
    if (report.peakBaselineKiB >= 0 && firstLoad) firstVisitOpen_ = true;
}

void PeakHeapCheck::afterFrame(SoakReport& report) {
    sampleMemory();
    if (report.peakAtTenMinutesKiB < 0 && report.seconds + 1e-9 >= markSeconds_) {
        report.peakAtTenMinutesKiB = peakKiB_();
        report.peakBaselineKiB = report.peakAtTenMinutesKiB;
    }
    // The end of a stretch (the last one ends with the run, in finish()).
    if (report.peakAtTenMinutesKiB >= 0 && runSeconds_ > markSeconds_) {
        const double length = (runSeconds_ - markSeconds_) / stretches;
        const auto done = static_cast<std::size_t>(stretchPeaks_.size());
        if (done + 1 < static_cast<std::size_t>(stretches) &&
            report.seconds + 1e-9 >= markSeconds_ + length * static_cast<double>(done + 1))
            stretchPeaks_.push_back(peakKiB_());
    }
}

void PeakHeapCheck::finish(SoakReport& report) {
    report.peakAtEndKiB = peakKiB_();
    // A visit after a first load, still going on at the end, is held to nothing.
    if (firstVisitOpen_ && report.peakBaselineKiB >= 0)
        report.peakBaselineKiB = std::max(report.peakBaselineKiB, report.peakAtEndKiB);
    const long mark = report.peakBaselineKiB, end = report.peakAtEndKiB;
    if (!report.failure.empty() || mark <= 0 || end < 0) return;
    char when[32];
    if (markSeconds_ >= 60 && std::fmod(markSeconds_, 60) == 0)
        std::snprintf(when, sizeof when, "minute %g", markSeconds_ / 60);
    else std::snprintf(when, sizeof when, "%g s", markSeconds_);
    report.stretchPeaksKiB = stretchPeaks_;
    report.stretchPeaksKiB.push_back(end);
    // Still rising at the end: the peak grew in each of the last two stretches.
    // A run too short to have its stretches counts as rising, as a single
    // reading cannot tell a step from a leak.
    const auto& peaks = report.stretchPeaksKiB;
    const bool rising = peaks.size() < 3 || (peaks[peaks.size() - 1] > peaks[peaks.size() - 2] &&
                                             peaks[peaks.size() - 2] > peaks[peaks.size() - 3]);
    if (static_cast<double>(end) > static_cast<double>(mark) * (1 + growthLimit_) && rising) {
        char growth[32];
        std::snprintf(growth, sizeof growth, "%.1f", 100.0 * static_cast<double>(end - mark) / static_cast<double>(mark));
        const std::string after = mark == report.peakAtTenMinutesKiB
                                      ? std::string("after ") + when
                                      : std::string("(after ") + when + " and what was first done later)";
        report.failure = "memory: the peak grew from " + std::to_string(mark) + " KiB " + after + " to " +
                         std::to_string(end) + " KiB at the end (+" + growth + " %)" +
                         (peaks.size() >= 3 ? ", rising through the last stretches" : "");
        report.failureFrame = report.frames;
    }
}

}  // namespace fk
