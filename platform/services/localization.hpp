#pragma once
// The localisation layer: the languages the game knows, which of them is
// current, and the choice kept across runs.
//
// The languages come from a content file, read on first use:
//
//   {"languages": [{"name": "English", "code": "en"},
//                  {"name": "Portuguese (Brazil)", "code": "pt-BR"},
//                  {"name": "Japanese", "code": "ja", "enabled": false}]}
//
// A language is named by its name or its code. The region is the part of a
// name in brackets, or of a code after the dash; a match that ignores it
// lets "Portuguese" find "Portuguese (Brazil)" and "en-GB" find "English".
// Disabled languages are known but not offered.
//
// The texts a player reads come from one table per language beside that
// file, texts/<code>.json. English's table lists the texts; every other
// language's maps each English text to its own:
//
//   texts/en.json  {"texts": ["PLAY", "Pick up"]}
//   texts/de.json  {"texts": {"PLAY": "SPIELEN", "Pick up": "Aufheben"}}
//
// A text a table lacks is shown in English.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fk {

class Log;
class PreferenceStore;

class Localization {
public:
    struct Language {
        std::string name;
        std::string code;
        bool enabled = true;
    };

    // The layer's own stored entry: the name of the chosen language.
    static constexpr std::string_view storedKey = "Localization.CurrentLanguage";

    // `reportError` takes the faults of the languages file.
    Localization(std::filesystem::path file, PreferenceStore& prefs, Log& log,
                 std::function<void(std::string_view)> reportError);

    // Reads the languages (once) and takes up the stored choice, or else the
    // first enabled language.
    void initialize();
    bool initialized() const { return initialized_; }

    // Whether a language is available. `initialize` reads the languages first
    // when that has not happened yet; otherwise an uninitialised layer knows none.
    bool hasLanguage(std::string_view language, bool allowDiscardRegion = true, bool initialize = true,
                     bool skipDisabled = true);

    // Makes an available language current and stores the choice. False, with
    // nothing changed, when no enabled language matches.
    bool setCurrentLanguage(std::string_view language);

    // The current language's name and code; empty when none is known.
    const std::string& currentLanguage();
    const std::string& currentCode();

    const std::vector<Language>& languages();

    // The language every table is written against, and the one shown where a table has no text.
    static constexpr std::string_view fallbackCode = "en";

    // An English text in the current language (the English text itself when
    // the language's table lacks it).
    const std::string& text(const std::string& english);
    // The English text that `shown` is in the language of that code (`shown` itself when none).
    const std::string& englishOf(const std::string& shown, std::string_view code);

    // A language's table: English text -> its text; for English, each text to itself.
    // Empty, reported once, when its file is missing or malformed.
    const std::map<std::string, std::string, std::less<>>& table(std::string_view code);

private:
    const Language* match(std::string_view language, bool allowDiscardRegion, bool skipDisabled) const;
    void read();
    std::map<std::string, std::string, std::less<>> readTable(std::string_view code);

    std::filesystem::path file_;
    PreferenceStore& prefs_;
    Log& log_;
    std::function<void(std::string_view)> reportError_;
    std::vector<Language> languages_;
    int current_ = -1;
    bool initialized_ = false;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tables_;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> reverse_;
};

}  // namespace fk
