// The texts a player reads: every language's table against English's, and
// every text of the scenes in English's table, so that none is left out of
// the translations unnoticed.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"

namespace fk {
namespace {

nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}


std::set<std::string> englishTexts() {
    const std::filesystem::path content = Engine::defaultContentDir();
    std::set<std::string> texts;
    const nlohmann::json table = readJson(content / "texts" / "en.json");
    for (const auto& text : table.value("texts", nlohmann::json::array())) texts.insert(text.get<std::string>());
    return texts;
}

// Whether a text is only figures and signs ("100%", "3"): the same in every language.
bool figures(const std::string& text) {
    return text.find_first_not_of("0123456789 %.:/+-") == std::string::npos;
}

// The texts of a scene's objects; a language button's names its language in
// that language and is left as it is.
void collectTexts(const nlohmann::json& object, bool languageButton, std::vector<std::string>& out) {
    for (const auto& component : object.value("components", nlohmann::json::array()))
        if (component.value("type", "") == "SetLanguage") languageButton = true;
    for (const auto& component : object.value("components", nlohmann::json::array()))
        if (component.value("type", "") == "Text" && !languageButton) {
            const std::string text = component.value("text", "");
            if (!figures(text)) out.push_back(text);
        }
    for (const auto& child : object.value("children", nlohmann::json::array())) collectTexts(child, languageButton, out);
}

TEST(Texts, EveryLanguageOnOfferHasEveryEnglishTextAndNoOther) {
    const std::filesystem::path content = Engine::defaultContentDir();
    const std::set<std::string> english = englishTexts();
    ASSERT_FALSE(english.empty());
    const nlohmann::json languages = readJson(content / "languages.json");
    for (const auto& language : languages["languages"]) {
        const std::string code = language.value("code", "");
        if (!language.value("enabled", true) || code == "en") continue;
        SCOPED_TRACE(code);
        const auto table = readJson(content / "texts" / (code + ".json"));
        ASSERT_TRUE(table.is_object() && table.contains("texts") && table["texts"].is_object()) << "texts/" << code << ".json";
        std::vector<std::string> missing, unknown, empty;
        for (const std::string& text : english)
            if (!table["texts"].contains(text)) missing.push_back(text);
        for (const auto& [from, to] : table["texts"].items()) {
            if (!english.count(from)) unknown.push_back(from);
            if (!to.is_string() || to.get<std::string>().empty()) empty.push_back(from);
        }
        EXPECT_THAT(missing, ::testing::IsEmpty()) << "shown in English in " << code;
        EXPECT_THAT(unknown, ::testing::IsEmpty()) << "not English texts of the game";
        EXPECT_THAT(empty, ::testing::IsEmpty());
        // A text on screen is shown again in another language by finding its
        // English: two texts with one translation, or a translation that is
        // another English text, would be taken for the wrong one.
        std::set<std::string> translations;
        std::vector<std::string> ambiguous;
        for (const auto& [from, to] : table["texts"].items()) {
            if (!to.is_string()) continue;
            const std::string text = to.get<std::string>();
            if (!translations.insert(text).second || (text != from && english.count(text))) ambiguous.push_back(text);
        }
        EXPECT_THAT(ambiguous, ::testing::IsEmpty());
    }
}

TEST(Texts, EveryTextOfTheScenesIsInEnglishsTable) {
    const std::filesystem::path content = Engine::defaultContentDir();
    const std::set<std::string> english = englishTexts();
    ASSERT_FALSE(english.empty());
    for (const auto& entry : std::filesystem::directory_iterator(content / "scenes")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<std::string> texts, untranslatable;
        const nlohmann::json scene = readJson(entry.path());
        for (const auto& object : scene["objects"]) collectTexts(object, false, texts);
        for (const std::string& text : texts)
            if (!english.count(text)) untranslatable.push_back(text);
        EXPECT_THAT(untranslatable, ::testing::IsEmpty()) << "add them to content/texts/en.json and translate them";
    }
}

// The shipped main menu, started with Spanish chosen.
TEST(Texts, TheShippedMenusChangeWithTheLanguage) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    Engine engine(options);
    engine.prefs().setString("Localization.CurrentLanguage", "Spanish");
    ASSERT_TRUE(engine.loadNow("main"));
    std::set<std::string> shown;
    for (const auto& object : engine.scene().objects())
        if (const Text* text = object->getComponent<Text>()) shown.insert(text->text);
    EXPECT_TRUE(shown.count("JUGAR"));
    EXPECT_FALSE(shown.count("PLAY"));

    // The showroom's price of the free vehicle is written by its component.
    ASSERT_TRUE(engine.loadNow("showroom"));
    engine.stepFrames(1);
    shown.clear();
    for (const auto& object : engine.scene().objects())
        if (const Text* text = object->getComponent<Text>()) shown.insert(text->text);
    EXPECT_TRUE(shown.count("Gratis"));
    EXPECT_FALSE(shown.count("Free"));
}

// The kit's hints in the houses have a text in every language on offer, and
// a house started with a language chosen shows its hints in that language.
TEST(Texts, TheHousesHintsFollowEveryLanguageOnOffer) {
    const nlohmann::json languages = readJson(Engine::defaultContentDir() / "languages.json");
    for (const char* house : {"stage", "Chapter2 Scene"}) {
        for (const auto& language : languages["languages"]) {
            if (!language.value("enabled", true)) continue;
            const std::string code = language.value("code", "");
            SCOPED_TRACE(std::string(house) + " " + code);
            Engine::Options options;
            options.contentDir = Engine::defaultContentDir();
            Engine engine(options);
            engine.prefs().setString("Localization.CurrentLanguage", language.value("name", ""));
            ASSERT_TRUE(engine.loadNow(house));
            const KitLanguage* kit = KitLanguage::find(engine);
            ASSERT_TRUE(kit);
            ASSERT_GE(kit->language, 0);
            ASSERT_LT(static_cast<std::size_t>(kit->language), kit->languageCodes.size());
            EXPECT_EQ(kit->languageCodes[static_cast<std::size_t>(kit->language)], code.substr(0, code.find('-')));
            for (const auto* hints : {&kit->pickUpHints, &kit->observeHints, &kit->useHints, &kit->changeLevelHints,
                                      &kit->talkHints, &kit->readHints, &kit->openHints})
                EXPECT_EQ(hints->size(), kit->languageCodes.size());
        }
    }
}

}  // namespace
}  // namespace fk
