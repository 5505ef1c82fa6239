// The language buttons: an available language becomes the game's and closes the panel.
#include <fstream>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/services/localization.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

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
    std::ofstream(game.contentDir() / "languages.json")
        << R"json({"languages": [{"name": "English", "code": "en"}, {"name": "Spanish", "code": "es"},
                                 {"name": "Japanese", "code": "ja", "enabled": false}]})json";
    game.load(0);
    EXPECT_TRUE(game.object("Klingon").getComponent<Button>()->click());
    game.object("Japanese").sendMessage("ApplyLanguage");
    EXPECT_TRUE(game->find("LanguagePanel"));
    EXPECT_EQ(game->localization().currentLanguage(), "English");
    EXPECT_EQ(game->log().last(),
              "warning: SetLanguage on \"LanguagePanel/Japanese\": language \"Japanese\" is not available; the "
              "language stays \"English\"");
    EXPECT_TRUE(game.object("Spanish").getComponent<Button>()->click());
    EXPECT_EQ(game->localization().currentLanguage(), "Spanish");
    EXPECT_FALSE(game->find("LanguagePanel"));
}

}  // namespace
}  // namespace fk::test
