#include "app/soak/escape.hpp"

#include "platform/engine/engine.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {
std::unique_ptr<Engine> startLevel(const std::filesystem::path& contentDir, const LevelStart& start) {
    Engine::Options options;
    options.contentDir = contentDir;
    options.seed = start.seed;
    auto engine = std::make_unique<Engine>(options);
    PreferenceStore& prefs = engine->prefs();
    const Chapter chapter = start.chapter == 1 ? Chapter::One : Chapter::Two;
    prefs.setString(keys::Chapter, chapter == Chapter::One ? values::One : values::Two);
    levelflags::select(prefs, chapter, start.level);
    if (!start.difficulty.empty()) prefs.setString(keys::difficulty, start.difficulty);
    if (!engine->loadNow(chapter == Chapter::One ? scenes::stage : scenes::chapterTwoStage)) return nullptr;
    return engine;
}
}  // namespace

double stillCaughtSeconds(const std::filesystem::path& contentDir, const LevelStart& start, double limit) {
    auto engine = startLevel(contentDir, start);
    if (!engine) return 0;
    const double begin = engine->unscaledTime();
    while (engine->unscaledTime() - begin < limit) {
        engine->stepFrames(1);
        if (engine->prefs().getInt(keys::dead) == 1) return engine->unscaledTime() - begin;
    }
    return limit;
}

}  // namespace fk
