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
#include <filesystem>
#include <functional>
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

private:
    const Language* match(std::string_view language, bool allowDiscardRegion, bool skipDisabled) const;
    void read();

    std::filesystem::path file_;
    PreferenceStore& prefs_;
    Log& log_;
    std::function<void(std::string_view)> reportError_;
    std::vector<Language> languages_;
    int current_ = -1;
    bool initialized_ = false;
};

}  // namespace fk
