// When the engine writes the stored preferences to their file.
#include <fstream>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {
namespace {

const char* sceneA = R"({"objects": [{"name": "A"}]})";
const char* sceneB = R"({"objects": [{"name": "B"}]})";

// What the file holds right now, read as a fresh store would be.
PreferenceStore onDisk(const std::filesystem::path& folder) {
    // A missing file gives empty bytes, which decode rejects without touching the store, so
    // callers read 0 and "" before the first write. Decoding here instead of calling load() keeps
    // this a pure read: load() would move a damaged file aside.
    PreferenceStore store;
    std::ifstream in(folder / PreferenceFile::fileName, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    PreferenceFile::decode(bytes.str(), store);
    return store;
}

TEST(PreferenceSaving, AChangeReachesTheFileWithinASecondEvenWhenPaused) {
    TempDir data;
    TestGame game({{"a", sceneA}}, data.path());
    game.load(0);
    // At time scale 0 the game's own clock stands still, so a save delay counted in scaled time
    // would keep the change off the disk for good.
    game->setTimeScale(0);
    game->stepFrames(5);
    game->prefs().setInt("level3", 1);
    int frames = 0;
    // An absent key reads 0, so the loop runs until the 1 lands in the file. The cap of 600
    // frames, ten seconds, turns a save that does not come into a failed expectation, not a hang.
    while (onDisk(data.path()).getInt("level3") != 1 && frames < 600) {
        game->step();
        ++frames;
    }
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 60);  // 60 frames of 1/60 s
    EXPECT_FALSE(game->prefs().dirty());
}

TEST(PreferenceSaving, ASceneLoadWritesUnsavedChangesAtOnce) {
    TempDir data;
    TestGame game({{"a", sceneA}, {"b", sceneB}}, data.path());
    game.load(0);
    game->prefs().setString("Chapter", "Two");
    game->loadScene("b");
    // One step is 1/60 s, far short of the one-second delay, so the text found on disk must come
    // from the scene change.
    game->step();
    EXPECT_EQ(onDisk(data.path()).getString("Chapter"), "Two");
}

TEST(PreferenceSaving, WhatWasWrittenIsThereAfterARestart) {
    TempDir data;
    {
        // The inner scope makes this game quit, and so save and let go of the folder, before the
        // next one opens the same data.
        TestGame game({{"a", sceneA}}, data.path());
        game.load(0);
        game->prefs().setInt("totalScore", -5);
        game->prefs().setString("Hammer", "Pick");
        game->step();  // no second has passed: only quitting writes it
    }
    TestGame again({{"a", sceneA}}, data.path());
    EXPECT_EQ(again->prefs().getInt("totalScore"), -5);
    EXPECT_EQ(again->prefs().getString("Hammer"), "Pick");
    EXPECT_FALSE(again->prefs().dirty());
}

TEST(PreferenceSaving, TheFrontEndHearsOfEachWriteAfterTheFileHoldsIt) {
    TempDir data;
    std::vector<int32_t> seenOnDisk;
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    options.dataDir = data.path();
    // Reading the file inside the callback dates the write: if the call came first, the old value
    // would be recorded. Both captured objects are declared before the engine and so outlive it.
    options.preferencesSaved = [&] { seenOnDisk.push_back(onDisk(data.path()).getInt("level3")); };
    Engine engine(options);
    ASSERT_TRUE(engine.loadNow("main"));
    engine.stepFrames(3);
    // Starting up may already have caused writes, so later counts are taken relative to this one.
    const std::size_t before = seenOnDisk.size();
    engine.prefs().setInt("level3", 1);
    engine.stepSeconds(1.1);
    ASSERT_EQ(seenOnDisk.size(), before + 1);
    EXPECT_EQ(seenOnDisk.back(), 1);
    engine.stepSeconds(2);  // nothing changed: nothing written
    EXPECT_EQ(seenOnDisk.size(), before + 1);
    engine.prefs().setInt("level3", 2);
    engine.quit();
    ASSERT_EQ(seenOnDisk.size(), before + 2);
    EXPECT_EQ(seenOnDisk.back(), 2);
}

TEST(PreferenceSaving, ADamagedFileIsSetAsideAndTheGameStartsFresh) {
    TempDir data;
    // The record is well formed, but without an end record the whole file is rejected, so level1
    // is not salvaged and the store below is empty.
    std::ofstream(data.path() / PreferenceFile::fileName) << "five-keys-preferences 1\ni 6:level1 1\n";  // cut short
    TestGame game({{"a", sceneA}}, data.path());
    EXPECT_EQ(game->prefs().size(), 0u);
    EXPECT_THAT(game->log().lines(), ::testing::Contains(::testing::StartsWith("warning: ")));
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1);
    game.load(0);
    EXPECT_EQ(game->errorCount(), 0);
}


// While saves fail the engine says progress is not being kept, for the screen
// to show; the log says why once, not at every try.
TEST(PreferenceSaving, WhileSavesFailTheEngineSaysSoAndTheLogSaysWhyOnce) {
    TempDir data;
    const std::filesystem::path folder = data.path() / "five-keys";
    { std::ofstream(folder) << "a file where the folder should be"; }
    TestGame game({{"a", sceneA}}, folder);
    game.load(0);
    EXPECT_EQ(game->saveProblem(), "");
    // Each round leaves an unsaved change for longer than a second, so saving is tried again and
    // again while the log count below must stay at 1.
    for (int second = 0; second < 5; ++second) {
        game->prefs().setInt("level3", second);
        game->stepSeconds(1.1);
    }
    EXPECT_NE(game->saveProblem(), "");
    EXPECT_EQ(game->log().count("warning: preferences: progress is not being kept: " + game->saveProblem()), 1u);
    std::filesystem::remove(folder);
    game->prefs().setInt("level3", 9);
    game->stepSeconds(2.1);
    EXPECT_EQ(game->saveProblem(), "");
    EXPECT_EQ(onDisk(folder).getInt("level3"), 9);
}

// Two games on one data folder: the second plays on without writing, says so
// once, and once the first quits it takes over from what the first left. The
// first game's level is never wiped by the second's later change.
TEST(PreferenceSaving, ASecondGameOnTheFolderWritesNothingUntilTheFirstLetsGo) {
    TempDir data;
    // Held by pointer so that it can quit in mid-test while the second game plays on. The list
    // type is spelled out because make_unique cannot deduce one from braces.
    auto first = std::make_unique<TestGame>(std::initializer_list<SceneFile>{{"a", sceneA}}, data.path());
    TestGame second({{"a", sceneA}}, data.path());
    first->load(0);
    second.load(0);
    EXPECT_EQ((*first)->saveProblem(), "");
    EXPECT_THAT(second->saveProblem(), ::testing::HasSubstr("another window of the game is keeping the progress"));

    (*first)->prefs().setInt("level4", 1);
    second->prefs().setInt("soundVolume", 3);
    for (int frame = 0; frame < 180; ++frame) {
        (*first)->step();
        second->step();
    }
    EXPECT_EQ(onDisk(data.path()).getInt("level4"), 1);
    EXPECT_FALSE(onDisk(data.path()).hasKey("soundVolume"));
    EXPECT_EQ(second->log().count("warning: preferences: progress is not being kept: " + second->saveProblem()), 1u);

    first.reset();  // it quits, saving
    second->stepSeconds(1.1);
    EXPECT_EQ(second->saveProblem(), "");
    EXPECT_EQ(second->prefs().getInt("level4"), 1) << "the second game read the latest progress";
    second->prefs().setInt("soundVolume", 7);
    second->stepSeconds(1.1);
    EXPECT_EQ(onDisk(data.path()).getInt("level4"), 1);
    EXPECT_EQ(onDisk(data.path()).getInt("soundVolume"), 7);
}

TEST(PreferenceSaving, ADamagedStoreStartsFromTheCopyBeforeItWithANotice) {
    TempDir data;
    {
        // Two saves give the newest file level3 = 0 and the copy before it level3 = 1. With the
        // newest cut short below, a 1 can come from the copy alone. Nothing is unsaved when this
        // game quits, so quitting must not push that copy out.
        TestGame game({{"a", sceneA}}, data.path());
        game->prefs().setInt("level3", 1);
        game->savePreferences();
        game->prefs().setInt("level3", 0);
        game->prefs().setInt("level4", 1);
        game->savePreferences();
    }
    { std::ofstream(data.path() / PreferenceFile::fileName) << "five-keys-preferences 1\ni 6:level4 1\n"; }
    TestGame game({{"a", sceneA}}, data.path());
    EXPECT_EQ(game->prefs().getInt("level3"), 1);
    EXPECT_NE(game->saveNotice(), "");
    EXPECT_EQ(game->saveProblem(), "");
    // No setter is called before this step, so the recovered entries have to be written without a
    // new change.
    game->stepSeconds(1.1);
    EXPECT_EQ(onDisk(data.path()).getInt("level3"), 1) << "written back as the newest";
}

}  // namespace
}  // namespace fk::test
