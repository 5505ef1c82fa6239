/*
 * Drives the game one frame at a time with a random player and stops at the first broken check. A
 * step clicks at most one button and checks, then runs one engine frame and checks again, so a
 * failure's message can tell the click from the frame. A change of scene is noticed by comparing
 * the engine's scene with scene_, after the click and after the frame. When the game quits, a
 * fresh engine takes over and the same report carries on.
 */
#include "app/soak/soak.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/peak_memory.hpp"
#include "driving/finishpoint.hpp"
#include "level/raycastscript.hpp"
#include "menus/uiscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {

std::optional<Chapter> chapterNamed(std::string_view name) {
    if (name == values::One) return Chapter::One;
    if (name == values::Two) return Chapter::Two;
    return std::nullopt;
}

}  // namespace

// The later members read options_, since the parameter has been moved from by then; options_ is
// declared before peakHeap_, so it is filled in time.
Soak::Soak(Engine& engine, Options options, Relaunch relaunch)
    : engine_(&engine),
      options_(std::move(options)),
      relaunch_(std::move(relaunch)),
      player_(engine, report_),
      peakHeap_(options_.peakMemoryKiB ? options_.peakMemoryKiB : processPeakMemoryKiB, options_.memoryMarkSeconds,
                options_.memoryGrowthLimit) {
    report_.seed = engine.options().seed;
    peakHeap_.setRunSeconds(options_.seconds);
}

// The engine is the caller's and may outlive the soak, so no listener is left on its log.
Soak::~Soak() {
    if (engine_) engine_->log().setListener(nullptr);
}

void Soak::boot() {
    if (booted_) return;
    booted_ = true;
    checks_.attach(*engine_);
    if (const auto chapter = chapterNamed(options_.startChapter)) {
        // As the chapter selection and the level button would have left the store.
        PreferenceStore& prefs = engine_->prefs();
        prefs.setString(keys::Chapter, options_.startChapter);
        // A stored level below 1 becomes 1, while a stored 3 stays 3. The flags are read after
        // these writes, so the checks start from the store as this setup left it.
        levelflags::select(prefs, *chapter, std::max(1, levelflags::current(prefs, *chapter)));
        checks_.readFlags(prefs);
        engine_->loadNow(*chapter == Chapter::One ? scenes::chapterOneIndex : scenes::chapterTwoIndex);
        return;
    }
    checks_.readFlags(engine_->prefs());
    engine_->loadNow(scenes::startIndex);
}

bool Soak::run() {
    boot();
    while (step()) {
    }
    return !failed();
}

bool Soak::step() {
    if (!booted_) boot();
    if (over_) return false;

    if (!scene_ && engine_->hasScene()) {
        sceneChanged();
        WriteContext start;
        start.sceneStart = true;
        if (!check(start)) return false;
    }

    const double frameTime = engine_->fixedFrameTime();
    // Time comes from the frame count, so rounding does not add up; the small margin keeps a
    // product just under the limit from costing one more frame. At 0.02 s a frame, 120 s end after
    // 6000 frames.
    if (static_cast<double>(report_.frames) * frameTime + 1e-9 >= options_.seconds) {
        finish();
        return false;
    }

    // The player's move for this frame.
    context_.clear();
    if (engine_->hasScene()) {
        const bool stuck = static_cast<double>(framesInScene_) * frameTime > options_.stuckSeconds;
        if (Button* pressed = player_.play(stuck)) {
            // The path and the level buttons are read before the click, which may replace the
            // scene the button belongs to.
            context_ = "pressing \"" + pressed->gameObject().path() + "\"";
            WriteContext where;
            where.levelButtons = levelButtonsOf(*pressed);
            pressed->click();
            if (!check(where) || !quitHandled()) {
                finish();
                return false;
            }
            // Done before the frame below, so that the frame is counted for the new scene.
            if (engine_->hasScene() && &engine_->scene() != scene_) sceneChanged();
        }
    }

    // The frame.
    WriteContext where;
    where.frame = true;
    where.sceneStart = true;
    where.buildIndex = engine_->activeBuildIndex();
    // Looked up before the step, which may change the scene: the check and countPanels need what
    // the frame began with.
    if (engine_->hasScene()) {
        where.levelController = !engine_->scene().findAll<raycastscript>().empty();
        where.finishLine = !engine_->scene().findAll<finishpoint>().empty();
    }
    context_ = "in scene \"" + engine_->activeSceneName() + "\"";
    engine_->step();
    ++report_.frames;
    ++framesInScene_;
    if (sceneFrames_) ++*sceneFrames_;
    report_.seconds = static_cast<double>(report_.frames) * frameTime;
    countPanels(where.levelController);

    if (!check(where) || !quitHandled()) {
        finish();
        return false;
    }
    if (engine_->hasScene() && &engine_->scene() != scene_) sceneChanged();
    peakHeap_.afterFrame(report_);
    return true;
}

bool Soak::check(const WriteContext& where) {
    const std::string broken = checks_.after(*engine_, where, report_);
    if (broken.empty()) return true;
    report_.failure = broken + (context_.empty() ? "" : " (" + context_ + ")");
    report_.failureFrame = report_.frames;
    over_ = true;
    return false;
}

void Soak::sceneChanged() {
    scene_ = engine_->hasScene() ? &engine_->scene() : nullptr;
    framesInScene_ = 0;
    screens_.clear();
    panelsShown_.clear();
    player_.sceneChanged();
    sceneFrames_ = nullptr;
    peakHeap_.sceneChanged(*engine_, report_);
    if (!scene_) return;
    const std::string& name = engine_->activeSceneName();
    ++report_.scenesVisited[name];
    // A pointer to a std::map's value stays valid as other scenes are added.
    sceneFrames_ = &report_.framesIn[name];
    noteAction(report_, "scene \"" + name + "\"");
    for (const auto& object : engine_->scene().objects())
        for (const auto& component : object->components())
            if (auto* screen = componentCast<uiscript>(component.get())) {
                screens_.push_back(screen->ref<uiscript>());
                panelsShown_.emplace_back(false, false);
            }
}

// True means the run goes on. Without relaunch_ it ends here, which is not a failure in itself.
bool Soak::quitHandled() {
    if (!engine_->quitRequested()) return true;
    if (!relaunch_) {
        over_ = true;
        return false;
    }
    // Drawn from the old engine's generator, so the restarts follow from the first seed.
    const auto seed = static_cast<uint32_t>(engine_->random().range(0, std::numeric_limits<int32_t>::max()));
    noteAction(report_, "the game quit; started again");
    engine_->log().setListener(nullptr);
    engine_ = &relaunch_(seed);
    ++report_.relaunches;
    // Null makes step take the restarted game's scene as new, even at the same address.
    scene_ = nullptr;
    checks_.attach(*engine_);
    player_.rebind(*engine_);
    player_.liftFingers();
    // Nothing of the game runs between the quit and the start: the flags
    // must come back as they were saved.
    context_ = "starting the game again";
    if (!check(WriteContext{})) return false;
    engine_->loadNow(scenes::startIndex);
    WriteContext start;
    start.sceneStart = true;
    return check(start);
}

// Counts a panel when it goes from hidden to shown: one that stays up for 50 frames counts once,
// one that closes and opens again counts twice.
void Soak::countPanels(bool inHouse) {
    for (std::size_t i = 0; i < screens_.size(); ++i) {
        uiscript* screen = screens_[i].get();
        if (!screen) continue;
        const bool complete = screen->complete && screen->complete->activeInHierarchy();
        const bool failed = screen->fail && screen->fail->activeInHierarchy();
        if (complete && !panelsShown_[i].first) {
            if (inHouse) ++report_.levelsWon;
            else ++report_.drivesFinished;
            noteAction(report_, inHouse ? "level won" : "drive finished");
        }
        if (failed && !panelsShown_[i].second && inHouse) {
            ++report_.levelsLost;
            noteAction(report_, "level lost");
        }
        panelsShown_[i] = {complete, failed};
    }
}

void Soak::finish() {
    over_ = true;
    peakHeap_.finish(report_);
}

}  // namespace fk
