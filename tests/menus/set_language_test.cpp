// The language buttons: an available language becomes the game's and closes the panel.
#include <fstream>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/services/localization.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// Refusals come first, while the panel is still open and the language still English, and the
// accepted choice comes last because it closes the panel. Spanish and Klingon are pressed through
// their Button, whose onClick names the object by its path; Japanese has no Button and gets the
// ApplyLanguage message directly.
TEST(LanguageButtons, AnAvailableLanguageIsChosenAndClosesThePanelAnUnknownOneChangesNothing) {
    TestGame game({{"main", R"({"objects": [
      {"name": "UI", "components": [{"type": "uiscript", "LanguagePanel": "LanguagePanel"}]},
      {"name": "LanguagePanel", "children": [
        {"name": "Spanish", "components": [{"type": "SetLanguage", "_Language": "Spanish"},
          {"type": "Button", "onClick": [{"target": "LanguagePanel/Spanish", "handler": "OnClick"}]}]},
        {"name": "Klingon", "components": [{"type": "SetLanguage", "_Language": "Klingon"},
          {"type": "Button", "onClick": [{"target": "LanguagePanel/Klingon", "handler": "OnClick"}]}]},
        {"name": "Japanese", "components": [{"type": "SetLanguage", "_Language": "Japanese"}]}]}
    ]})"}});
    // Two ways of being unavailable are set up here: Klingon is missing from the list, while
    // Japanese is listed but has "enabled" set to false. The file is written before the load so
    // that it is in place when the scene starts.
    std::ofstream(game.contentDir() / "languages.json")
        << R"json({"languages": [{"name": "English", "code": "en"}, {"name": "Spanish", "code": "es"},
                                 {"name": "Japanese", "code": "ja", "enabled": false}]})json";
    game.load(0);
    // A click counts as handled even when the language behind it is refused, so the result speaks
    // for the button and not for the choice.
    EXPECT_TRUE(game.object("Klingon").getComponent<Button>()->click());
    game.object("Japanese").sendMessage("ApplyLanguage");
    EXPECT_TRUE(game->find("LanguagePanel"));
    EXPECT_EQ(game->localization().currentLanguage(), "English");
    // Japanese was asked for after Klingon, so the last log line is about Japanese. It names the
    // object by its full path and also the language that stays.
    EXPECT_EQ(game->log().last(),
              "warning: SetLanguage on \"LanguagePanel/Japanese\": language \"Japanese\" is not available; the "
              "language stays \"English\"");
    EXPECT_TRUE(game.object("Spanish").getComponent<Button>()->click());
    EXPECT_EQ(game->localization().currentLanguage(), "Spanish");
    // An inactive object is not found by find, so an empty result here means the panel was closed.
    EXPECT_FALSE(game->find("LanguagePanel"));
}


// The texts on screen follow the chosen language, at once and from the next
// start on; a text the language's table lacks stays in English; the kit's
// hints take the language's index.
TEST(LanguageButtons, TheChosenLanguageChangesTheTextsOnScreenAndAtTheNextStart) {
    // Each text covers one case: "PLAY" has a Spanish entry, "EXIT" has none, and "Paused" sits on
    // an object that stays inactive throughout. In the kit component, hints and language codes are
    // paired by position, so "es" and "Recoger" are both at index 2.
    const std::string scene = R"({"objects": [
      {"name": "UI", "components": [{"type": "uiscript", "LanguagePanel": "LanguagePanel"}]},
      {"name": "Title", "components": [{"type": "Text", "text": "PLAY"}]},
      {"name": "Untranslated", "components": [{"type": "Text", "text": "EXIT"}]},
      {"name": "Hidden", "active": false, "components": [{"type": "Text", "text": "Paused"}]},
      {"name": "Kit", "components": [{"type": "KitLanguage", "pickUpHints": ["Pick up", "Aufheben", "Recoger"],
        "languageCodes": ["en", "de", "es"]}]},
      {"name": "LanguagePanel", "children": [
        {"name": "Spanish", "components": [{"type": "SetLanguage", "_Language": "Spanish"}]},
        {"name": "English", "components": [{"type": "SetLanguage", "_Language": "English"}]}]}
    ]})";
    // Both games in this test have a content directory of their own, so the same files are written
    // twice. The English table is a plain list of texts, while the Spanish one maps each English
    // text to its translation.
    const auto writeContent = [](const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir / "texts");
        std::ofstream(dir / "languages.json")
            << R"json({"languages": [{"name": "English", "code": "en"}, {"name": "Spanish", "code": "es"}]})json";
        std::ofstream(dir / "texts" / "en.json") << R"json({"texts": ["PLAY", "EXIT", "Paused"]})json";
        std::ofstream(dir / "texts" / "es.json") << R"json({"texts": {"PLAY": "JUGAR", "Paused": "En pausa"}})json";
    };
    // The panel closes after each choice: open it again for the next.
    const auto choose = [](TestGame& game, const char* language) {
        // matchPath also reaches inactive objects, which is needed here because the previous
        // choice has closed the panel.
        game->scene().matchPath("LanguagePanel").front()->setActive(true);
        game.object(language).sendMessage("ApplyLanguage");
    };
    // Looked up by matchPath as well, since "Hidden" is never activated and must still be
    // readable.
    const auto text = [](TestGame& game, std::string_view name) {
        return game->scene().matchPath(name).front()->getComponent<Text>()->text;
    };
    TestGame game({{"main", scene}});
    writeContent(game.contentDir());
    game.load(0);
    EXPECT_EQ(text(game, "Title"), "PLAY");
    // Index 0 is "en" in the kit's own list of codes.
    EXPECT_EQ(game.object("Kit").getComponent<KitLanguage>()->language, 0);

    choose(game, "Spanish");
    EXPECT_EQ(text(game, "Title"), "JUGAR");
    EXPECT_EQ(text(game, "Hidden"), "En pausa") << "panels not shown yet change too";
    EXPECT_EQ(text(game, "Untranslated"), "EXIT") << "English where the table has no text";
    // Going back shows that the English original survives a translation: the Spanish table leads
    // from "PLAY" to "JUGAR" and holds no way back.
    choose(game, "English");
    EXPECT_EQ(text(game, "Title"), "PLAY");
    EXPECT_EQ(text(game, "Hidden"), "Paused");
    // Spanish has to be the last choice, because the stored value is what the second game starts
    // from.
    choose(game, "Spanish");

    // The next start, over the same store.
    TestGame next({{"main", scene}});
    writeContent(next.contentDir());
    // Only the language key is carried over, and before the load, so whatever Spanish appears in
    // the second game comes from that one stored value and not from a button press.
    next->prefs().setString(Localization::storedKey, game->prefs().getString(Localization::storedKey));
    next.load(0);
    EXPECT_EQ(text(next, "Title"), "JUGAR");
    EXPECT_EQ(text(next, "Untranslated"), "EXIT");
    // The kit counts in its own list "en", "de", "es", which puts Spanish at 2, although it is at
    // position 1 in languages.json.
    EXPECT_EQ(next.object("Kit").getComponent<KitLanguage>()->language, 2) << "the kit's hints in Spanish";
}

// A language whose table is missing or malformed is shown in English, with one clear message.
TEST(LanguageButtons, ALanguageWithoutAGoodTableIsShownInEnglish) {
    // The cases are a table that is not there, valid JSON whose "texts" is a list instead of an
    // object, and text that is not JSON at all.
    for (const char* table : {"", "{\"texts\": [\"PLAY\"]}", "not json"}) {
        SCOPED_TRACE(table);
        TestGame game({{"main", R"({"objects": [{"name": "Title", "components": [{"type": "Text", "text": "PLAY"}]},
          {"name": "Spanish", "components": [{"type": "SetLanguage", "_Language": "Spanish"}]}]})"}});
        std::filesystem::create_directories(game.contentDir() / "texts");
        std::ofstream(game.contentDir() / "languages.json")
            << R"json({"languages": [{"name": "English", "code": "en"}, {"name": "Spanish", "code": "es"}]})json";
        // A case with no characters writes no file, which gives the "cannot be read" message; the
        // other two share the message about the expected form.
        if (*table) std::ofstream(game.contentDir() / "texts" / "es.json") << table;
        game.load(0);
        // This scene has no uiscript and no panel, so the choice is also made here without
        // anything to close.
        game.object("Spanish").sendMessage("ApplyLanguage");
        EXPECT_EQ(game.object("Title").getComponent<Text>()->text, "PLAY");
        // The message begins with the full path of the table, and a count of exactly one rules out
        // a repeat for the same choice.
        EXPECT_EQ(game->log().count("error: " + (game.contentDir() / "texts" / "es.json").string() +
                                    (*table ? ": expected {\"texts\": {English text: text, ...}}; its language is shown in English"
                                            : ": cannot be read; its language is shown in English")),
                  1u);
    }
}

}  // namespace
}  // namespace fk::test
