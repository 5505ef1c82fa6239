// The localisation layer: the languages it knows, matching and the stored choice.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {
namespace {

// The `json` delimiter is needed because "(Brazil)" followed by a quote would end a plain raw
// string. English has no "enabled" entry and still counts as on offer, so leaving it out means
// enabled.
const char* languages = R"json({"languages": [
  {"name": "English", "code": "en"},
  {"name": "Portuguese (Brazil)", "code": "pt-BR"},
  {"name": "Spanish", "code": "es", "enabled": true},
  {"name": "Japanese", "code": "ja", "enabled": false}
]})json";

void writeLanguages(TestGame& game, const std::string& text = languages) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it. Call this before the first use of the localisation layer that initialises
    // it, because that is when the file is read.
    std::ofstream(game.contentDir() / "languages.json") << text;
}

TEST(Localization, MatchesByNameOrCodeWithOrWithoutTheRegion) {
    struct Case {
        const char* asked;
        bool allowDiscardRegion;
        bool skipDisabled;
        bool available;
    };
    // Dropping the region works on both sides: "English (United States)" is cut to match
    // "English", and plain "Portuguese" finds "Portuguese (Brazil)". A code may use an underscore,
    // as in "pt_PT". "(Brazil)" has nothing left once its region is gone, and an empty name must
    // match no language.
    const Case cases[] = {
        {"English", false, true, true},
        {"english", false, true, true},
        {"en", false, true, true},
        {"English (United States)", true, true, true},
        {"English (United States)", false, true, false},
        {"en-US", true, true, true},
        {"en-US", false, true, false},
        {"Portuguese", true, true, true},
        {"Portuguese", false, true, false},
        {"Portuguese (Portugal)", true, true, true},
        {"pt_PT", true, true, true},
        {"pt-BR", false, true, true},
        {"Japanese", true, true, false},
        {"Japanese", true, false, true},
        {"ja-JP", true, false, true},
        {"Klingon", true, true, false},
        {"", true, true, false},
        {"(Brazil)", true, true, false},
    };
    TestGame game({{"s", emptyScene()}});
    writeLanguages(game);
    // All the cases share this one layer. The first query loads the list, and the later ones must
    // not be affected by those before them.
    Localization& layer = game->localization();
    for (const auto& c : cases)
        EXPECT_EQ(layer.hasLanguage(c.asked, c.allowDiscardRegion, true, c.skipDisabled), c.available)
            << '"' << c.asked << "\" region " << c.allowDiscardRegion << " skip disabled " << c.skipDisabled;
}

TEST(Localization, KnowsNoLanguageUntilItIsInitialised) {
    TestGame game({{"s", emptyScene()}});
    writeLanguages(game);
    Localization& layer = game->localization();
    // The order of these calls matters. The first must leave the layer untouched, the second loads
    // the list, and the third repeats the first and now succeeds because the list is there.
    EXPECT_FALSE(layer.hasLanguage("English", true, /*initialize=*/false));
    EXPECT_FALSE(layer.initialized());
    EXPECT_TRUE(layer.hasLanguage("English", true, /*initialize=*/true));
    EXPECT_TRUE(layer.hasLanguage("English", true, /*initialize=*/false));
    EXPECT_EQ(layer.currentLanguage(), "English");
}

TEST(Localization, TheChoiceIsStoredAndTakenUpInTheNextRunWhileItIsStillOnOffer) {
    TempDir data;
    {
        // The inner scope ends the game, which writes its preferences, before the next run opens
        // the same data folder. The languages file lies in the content folder and is written again
        // for each run.
        TestGame game({{"s", emptyScene()}}, data.path());
        writeLanguages(game);
        // A bare "pt" selects the Brazilian entry, and the entry's full name is what gets stored,
        // not the text that was asked for.
        EXPECT_TRUE(game->localization().setCurrentLanguage("pt"));
        EXPECT_EQ(game->localization().currentLanguage(), "Portuguese (Brazil)");
        EXPECT_EQ(game->localization().currentCode(), "pt-BR");
        // A disabled language and an unknown one are both refused, and a refusal leaves the
        // earlier choice standing.
        EXPECT_FALSE(game->localization().setCurrentLanguage("Japanese"));
        EXPECT_FALSE(game->localization().setCurrentLanguage("Klingon"));
        EXPECT_EQ(game->localization().currentLanguage(), "Portuguese (Brazil)");
    }
    {
        TestGame game({{"s", emptyScene()}}, data.path());
        writeLanguages(game);
        EXPECT_EQ(game->localization().currentLanguage(), "Portuguese (Brazil)");
        EXPECT_EQ(game->prefs().getString(Localization::storedKey), "Portuguese (Brazil)");
    }
    {
        // Taken off the offer since: the first language on offer instead.
        TestGame game({{"s", emptyScene()}}, data.path());
        // The stored name is still listed but disabled, so being found in the file is not enough
        // to be taken up again.
        writeLanguages(game, R"json({"languages": [{"name": "Portuguese (Brazil)", "enabled": false},
                                                  {"name": "Spanish", "code": "es"}]})json");
        EXPECT_EQ(game->localization().currentLanguage(), "Spanish");
    }
}

TEST(Localization, AFaultyLanguagesFileIsReportedOnceAndNoLanguageIsKnown) {
    struct Case {
        const char* text;  // null: no file
        const char* reported;
    };
    // Entries are numbered from 0, so "language 1" is the second one, which lacks a name. The last
    // row shows that "enabled" must be a JSON boolean, not a text.
    const Case cases[] = {
        {nullptr, "languages.json: cannot be read; no languages known"},
        {"{\"languages\": 3}", "languages.json: expected {\"languages\": [{\"name\": text"},
        {R"({"languages": [{"name": "English"}, {"code": "es"}]})", "languages.json: language 1: expected"},
        {R"({"languages": [{"name": "English", "enabled": "yes"}]})", "languages.json: language 0: expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        TestGame game({{"s", emptyScene()}});
        if (c.text) writeLanguages(game, c.text);
        EXPECT_FALSE(game->localization().hasLanguage("English"));
        // Asked a second time on purpose: a failed load is remembered, so the error count below
        // stays at 1 instead of growing with every query.
        EXPECT_FALSE(game->localization().hasLanguage("English"));
        EXPECT_EQ(game->localization().currentLanguage(), "");
        EXPECT_EQ(game->errorCount(), 1);
        EXPECT_THAT(game->log().last(), ::testing::HasSubstr(c.reported));
    }
}

}  // namespace
}  // namespace fk::test
