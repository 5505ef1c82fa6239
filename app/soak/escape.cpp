/*
 * Builds a fresh engine per call, fills its preference store as a game that has come as far as the
 * wanted level would have it, and loads that chapter's stage. Two measurements start from there:
 * one steps frames with no input until "dead" is written, the other hands the engine to an
 * EscapePlayer and copies out its result. Nothing carries over between calls except the content
 * directory.
 */
#include "app/soak/escape.hpp"

#include "app/soak/escape_player.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {
// Every preference is written before the load, so the stage starts with them in place. A chapter
// other than 1 counts as chapter two; a failed load gives null, which both callers check.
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
    // The tools the chapter's earlier levels gave: the hammer in level 2, the
    // padlock broken for the screwdriver in level 3, the screw lock opened in level 4.
    if (start.level > 2) prefs.setString(keys::Hammer, values::Pick);
    if (start.level > 3) {
        prefs.setString(keys::Lock, values::Broke);
        prefs.setString(keys::Screw, values::Find);
    }
    // The tool steps add up: level 5 passes all three tests, so Screw is first set to Find and
    // then overwritten with Broke here. This line must stay last.
    if (start.level > 4) prefs.setString(keys::Screw, values::Broke);
    if (!engine->loadNow(chapter == Chapter::One ? scenes::stage : scenes::chapterTwoStage)) return nullptr;
    return engine;
}
}  // namespace

double stillCaughtSeconds(const std::filesystem::path& contentDir, const LevelStart& start, double limit) {
    auto engine = startLevel(contentDir, start);
    // A failed load reads as 0 seconds, not as `limit`.
    if (!engine) return 0;
    const double begin = engine->unscaledTime();
    while (engine->unscaledTime() - begin < limit) {
        engine->stepFrames(1);
        if (engine->prefs().getInt(keys::dead) == 1) return engine->unscaledTime() - begin;
    }
    return limit;
}

LevelPlay playLevel(const std::filesystem::path& contentDir, const LevelStart& start, double limit,
                    const std::function<void(const std::string&)>& told) {
    auto engine = startLevel(contentDir, start);
    if (!engine) return {};
    static const char* const objectives[5] = {"k1", "Hammer", "Screw", "k4", "k5"};
    // Declared after the engine it refers to, so it is destroyed first.
    EscapePlayer player(*engine);
    // The trace says where the monster was and what it was about, for the
    // reader of a lost level; the player itself never learns it.
    Engine* e = engine.get();
    if (told)
        player.told = [told, e](const std::string& line) {
            std::string monster;
            if (const GameObject* m = e->find("vEnemyAI_Mobile"))
                if (const Enemy* enemy = m->getComponent<Enemy>()) {
                    // Indexed by the routine's enum value, so the order must match that enum.
                    static const char* const routines[] = {"patrols", "idles", "chases"};
                    char at[96];
                    std::snprintf(at, sizeof at, "   [monster %s at %.1f, %.1f%s]", routines[static_cast<int>(enemy->routine())],
                                  m->position().x, m->position().z, enemy->knowsTarget() ? ", knows" : "");
                    monster = at;
                }
            told(line + monster);
        };
    const EscapePlayer::Result r = player.play(objectives[std::clamp(start.level, 1, 5) - 1], limit);
    // Filled by position: the order follows LevelPlay's fields.
    return {r.won, r.caught, r.seconds, r.flights, r.hides};
}

}  // namespace fk
