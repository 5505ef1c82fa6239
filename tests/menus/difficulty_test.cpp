// The difficulty: chosen on the settings panel or before a new game, kept in
// the store across a restart, and read by each level's monster, which is all
// it changes.
#include <memory>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "state/difficulty.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {
namespace {

std::unique_ptr<Engine> game(const std::filesystem::path& data) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    options.dataDir = data;
    return std::make_unique<Engine>(options);
}

Enemy& levelMonster(Engine& e, Chapter chapter, int level) {
    e.prefs().setString(keys::Chapter, chapter == Chapter::One ? values::One : values::Two);
    levelflags::select(e.prefs(), chapter, level);
    EXPECT_TRUE(e.loadNow(chapter == Chapter::One ? scenes::stage : scenes::chapterTwoStage));
    e.stepFrames(1);
    GameObject* monster = e.find("vEnemyAI_Mobile");
    if (!monster) throw std::runtime_error("no live monster");
    return *monster->getComponent<Enemy>();
}

TEST(Difficulty, TheSettingsButtonGoesRoundTheThreeAndTheChoiceSurvivesARestart) {
    TempDir data;
    {
        auto e = game(data.path());
        ASSERT_TRUE(e->loadNow(scenes::mainMenu));
        e->stepFrames(1);
        ASSERT_TRUE(e->find("Settings")->getComponent<Button>()->click());
        GameObject* label = e->find("SettingsDifficultyLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getComponent<Text>()->text, "Difficulty: Normal") << "a store without a choice reads Normal";
        ASSERT_TRUE(e->find("SettingsDifficulty")->getComponent<Button>()->click());
        EXPECT_EQ(label->getComponent<Text>()->text, "Difficulty: Hard");
        EXPECT_EQ(e->prefs().getString(keys::difficulty), "Hard");
        ASSERT_TRUE(e->find("SettingsDifficulty")->getComponent<Button>()->click());
        EXPECT_EQ(label->getComponent<Text>()->text, "Difficulty: Easy");
    }
    auto e = game(data.path());
    EXPECT_EQ(difficulty::stored(e->prefs()), Difficulty::Easy);
    ASSERT_TRUE(e->loadNow(scenes::chapterSelection));
    e->stepFrames(1);
    EXPECT_EQ(e->find("DifficultyLabel")->getComponent<Text>()->text, "Difficulty: Easy");
    ASSERT_TRUE(e->find("Difficulty")->getComponent<Button>()->click());
    EXPECT_EQ(difficulty::stored(e->prefs()), Difficulty::Normal);
}

// A save from before the choice existed: its progress is kept and its
// monsters hunt as on Normal, and nothing is written for the choice until
// the player makes one.
TEST(Difficulty, AnExistingSaveWithoutTheChoiceStartsOnNormal) {
    TempDir data;
    {
        auto e = game(data.path());
        e->prefs().setString(keys::Chapter, values::Two);
        levelflags::select(e->prefs(), Chapter::Two, 3);
        ASSERT_TRUE(e->prefs().getString(keys::difficulty).empty());
    }
    TempDir normalData;
    float normalChase = 0;
    {
        auto e = game(normalData.path());
        e->prefs().setString(keys::difficulty, "Normal");
        normalChase = levelMonster(*e, Chapter::Two, 3).chaseSpeed;
    }
    auto e = game(data.path());
    EXPECT_EQ(e->prefs().getString(keys::Chapter), values::Two) << "the save's progress is kept";
    EXPECT_EQ(levelflags::current(e->prefs(), Chapter::Two), 3);
    EXPECT_EQ(difficulty::stored(e->prefs()), Difficulty::Normal);
    EXPECT_EQ(levelMonster(*e, Chapter::Two, 3).chaseSpeed, normalChase);
    EXPECT_TRUE(e->prefs().getString(keys::difficulty).empty()) << "nothing written until the player chooses";
}

// Normal is the monster as the house gives it; Easy slows it and dulls its
// senses and gives the player longer before the catch; Hard makes it faster
// and hear further. Nothing but the monster changes.
TEST(Difficulty, OnlyTheMonstersValuesChange) {
    TempDir data;
    struct Seen {
        float chase, walk, sight, hearing, maxStrafe;
        int32_t chapterLevelFlag;
    };
    auto seen = [&](const char* stored) {
        auto e = game(data.path());
        if (stored) e->prefs().setString(keys::difficulty, stored);
        Enemy& m = levelMonster(*e, Chapter::Two, 3);
        return Seen{m.chaseSpeed, m.walkSpeed, m.sightDistance, m.hearingDistance, m.maxStrafeSwapTime,
                    levelflags::current(e->prefs(), Chapter::Two)};
    };
    const Seen none = seen(nullptr), normal = seen("Normal"), odd = seen("Nightmare"), easy = seen("Easy"), hard = seen("Hard");
    for (const Seen& s : {normal, odd}) {
        EXPECT_EQ(s.chase, none.chase);
        EXPECT_EQ(s.sight, none.sight);
        EXPECT_EQ(s.hearing, none.hearing);
    }
    EXPECT_LT(easy.chase, normal.chase);
    EXPECT_LT(easy.walk, normal.walk);
    EXPECT_LT(easy.sight, normal.sight);
    EXPECT_LT(easy.hearing, normal.hearing);
    EXPECT_GT(easy.maxStrafe, normal.maxStrafe);
    EXPECT_GT(hard.chase, normal.chase);
    EXPECT_GT(hard.hearing, normal.hearing);
    EXPECT_FLOAT_EQ(hard.chase, 3.0f) << "as fast as the monster ever was";
    for (const Seen& s : {easy, hard}) EXPECT_EQ(s.chapterLevelFlag, 3);
}

}  // namespace
}  // namespace fk::test
