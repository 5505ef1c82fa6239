// What the player is told about their saved progress: in every language on
// offer, while saves fail and gone once they work again; a damaged save said
// once, for a while after the start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/save_notice.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"
#include "support/temp_dir.hpp"

namespace fk {
namespace {

// Boots the shipped content with its saves in `folder` and loads "main" at once, so a test can
// step it straight away. A second call on the same folder acts as a restart: it finds what the
// earlier engine left there.
std::unique_ptr<Engine> gameIn(const std::filesystem::path& folder) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    options.dataDir = folder;
    auto engine = std::make_unique<Engine>(options);
    engine->loadNow("main");
    return engine;
}

TEST(SaveNotice, SaysInEveryLanguageThatProgressIsNotKeptUntilSavingWorksAgain) {
    test::TempDir data;
    // A path inside the temporary directory, not the directory itself, so that a plain file can
    // take its place and make saving fail until it is removed.
    const std::filesystem::path folder = data.path() / "five-keys";
    { std::ofstream(folder) << "a file where the folder should be"; }
    auto engine = gameIn(folder);
    EXPECT_EQ(saveNoticeLine(*engine), "") << "nothing tried, nothing to tell";
    engine->prefs().setInt("level3", 1);
    // Nothing here asks for a save: the engine tries one by itself as the time is stepped.
    engine->stepSeconds(2.2);
    // Stops the test here if no save failed, since the lines compared below would then be empty.
    ASSERT_NE(engine->saveProblem(), "");
    const std::string english = saveNoticeLine(*engine);
    EXPECT_NE(english.find("not being saved"), std::string::npos) << english;
    for (const Localization::Language& language : engine->localization().languages()) {
        if (!language.enabled) continue;
        SCOPED_TRACE(language.name);
        ASSERT_TRUE(engine->localization().setCurrentLanguage(language.code));
        const std::string line = saveNoticeLine(*engine);
        EXPECT_FALSE(line.empty());
        if (language.code != "en") {
            EXPECT_NE(line, english) << "shown in English";
        }
    }
    // With the file out of the way the folder can be made, and the new value gives the engine
    // something to save.
    std::filesystem::remove(folder);
    engine->prefs().setInt("level3", 2);
    engine->stepSeconds(2.2);
    EXPECT_EQ(engine->saveProblem(), "");
    EXPECT_EQ(saveNoticeLine(*engine), "") << "saving works again: the notice goes";
}

// The page's words for why the browser keeps nothing, read from the page's
// own script so that a reason it gains is not left out of the languages.
std::vector<std::string> pageReasons() {
    std::ifstream in(Engine::defaultContentDir().parent_path() / "platform" / "web" / "page.js");
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    std::vector<std::string> reasons;
    // If the function is gone from the script, find gives npos and substr throws, so the test
    // fails instead of reading the wrong text.
    const std::string from = script.substr(script.find("function describe("));
    // The body ends at the first closing brace indented by exactly two spaces; braces of inner
    // blocks sit deeper and do not match.
    const std::string body = from.substr(0, from.find("\n  }\n"));
    for (std::size_t at = body.find("return '"); at != std::string::npos; at = body.find("return '", at + 1)) {
        // Skips the 8 characters of "return '". With a match at 10 the words start at 18, and a
        // closing quote at 21 gives 3 characters. Only returns of single-quoted text are gathered.
        const std::size_t start = at + 8;
        reasons.push_back(body.substr(start, body.find('\'', start) - start));
    }
    return reasons;
}

TEST(SaveNotice, ThePageSaysWhyItsStorageRefusesInEveryLanguage) {
    test::TempDir data;
    auto engine = gameIn(data.path());
    const std::vector<std::string> reasons = pageReasons();
    // Guards the loop below, which would pass without checking anything if no reasons were read.
    ASSERT_GE(reasons.size(), 5u);
    for (const std::string& why : reasons) {
        SCOPED_TRACE(why);
        // Set again for each reason, because the inner loop leaves another language chosen.
        ASSERT_TRUE(engine->localization().setCurrentLanguage("en"));
        const std::string english = saveNoticeLine(*engine, true, why);
        // The notice, then why as a sentence of its own.
        EXPECT_EQ(english.find("This browser keeps no progress for this page"), 0u) << english;
        EXPECT_NE(english.find(pageRefusalSentence(why)), std::string::npos) << english;
        EXPECT_EQ(english.back(), '.');
        for (const Localization::Language& language : engine->localization().languages()) {
            if (!language.enabled || language.code == "en") continue;
            SCOPED_TRACE(language.name);
            ASSERT_TRUE(engine->localization().setCurrentLanguage(language.code));
            const std::string line = saveNoticeLine(*engine, true, why);
            EXPECT_EQ(line.find(pageRefusalSentence(why)), std::string::npos) << "why is said in English: " << line;
            EXPECT_EQ(line.find("This browser"), std::string::npos) << line;
        }
    }
    // A reason the languages do not know is still said, in the page's words.
    ASSERT_TRUE(engine->localization().setCurrentLanguage("en"));
    EXPECT_NE(saveNoticeLine(*engine, true, "a new kind of refusal").find("A new kind of refusal."), std::string::npos);
    // The flag decides: a reason passed along with false is not shown.
    EXPECT_EQ(saveNoticeLine(*engine, false, "its storage for pages is full"), "") << "kept: nothing to tell";
}

TEST(SaveNotice, ADamagedSaveIsToldForAWhileAfterTheStart) {
    const struct {
        // Whether the copy from the save before, "preferences.store.1", is left whole.
        bool copyBefore;
        const char* words;
    } cases[] = {{true, "went back to the save before it"}, {false, "starts afresh"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        test::TempDir data;
        {
            // Two saves with a change between them, so that there is an earlier one to go back to.
            // The scope ends this engine before its files are overwritten.
            auto first = gameIn(data.path());
            first->prefs().setInt("level2", 1);
            first->savePreferences();
            first->prefs().setInt("level3", 1);
            first->savePreferences();
        }
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            const std::string name = entry.path().filename().string();
            // The newest save is damaged in both cases, the copy only when there should be nothing
            // to go back to. Opening the stream empties the file first.
            if (name == "preferences.store" || (!c.copyBefore && name == "preferences.store.1"))
                std::ofstream(entry.path()) << "damaged";
        }
        auto engine = gameIn(data.path());
        // Checked before any time is stepped, as the notice runs out.
        EXPECT_NE(saveNoticeLine(*engine).find(c.words), std::string::npos) << saveNoticeLine(*engine);
        engine->stepSeconds(damagedSaveNoticeSeconds + 1);
        EXPECT_EQ(saveNoticeLine(*engine), "");
    }
}

}  // namespace
}  // namespace fk
