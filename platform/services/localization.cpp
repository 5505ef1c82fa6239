/*
 * Keeps the list of languages and the current choice, and translates texts that are keyed by their
 * English wording. The list is read on first need: the getters, setCurrentLanguage and text all
 * pass through initialize, while hasLanguage does so only on request. The choice is an index into
 * languages_ and is stored in the preferences by name. text and englishOf both rely on table,
 * which loads a language's texts once and builds the reverse map alongside.
 */
#include "platform/services/localization.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/log.hpp"
#include "platform/services/preference_store.hpp"

namespace fk {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// "Portuguese (Brazil)" -> "Portuguese", "pt-BR" -> "pt", "English" -> "English".
std::string_view withoutRegion(std::string_view language) {
    // The bracket is tried first, so a dash inside or before it does not cut the name short.
    if (auto bracket = language.find('('); bracket != std::string_view::npos) return trimmed(language.substr(0, bracket));
    if (auto dash = language.find_first_of("-_"); dash != std::string_view::npos) return trimmed(language.substr(0, dash));
    return trimmed(language);
}

}  // namespace

Localization::Localization(std::filesystem::path file, PreferenceStore& prefs, Log& log,
                           std::function<void(std::string_view)> reportError)
    : file_(std::move(file)), prefs_(prefs), log_(log), reportError_(std::move(reportError)) {}

void Localization::read() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        reportError_(file_.string() + ": cannot be read; no languages known");
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The false turns exceptions off: broken JSON gives a discarded value, which is no object and
    // so ends in the shape error below.
    const auto root = nlohmann::json::parse(bytes.str(), nullptr, false);
    const std::string shape = ": expected {\"languages\": [{\"name\": text, \"code\": text, \"enabled\": true or false}, ...]}";
    if (!root.is_object() || !root.contains("languages") || !root["languages"].is_array()) {
        reportError_(file_.string() + shape);
        return;
    }
    // Collected apart and moved in only at the end, so one bad entry rejects the whole file and
    // leaves languages_ as it was.
    std::vector<Language> languages;
    for (const auto& entry : root["languages"]) {
        // The optional fields are checked for type as well, because value() below throws when a
        // field is there with another type.
        const bool good = entry.is_object() && entry.contains("name") && entry["name"].is_string() &&
                          !entry["name"].get<std::string>().empty() &&
                          (!entry.contains("code") || entry["code"].is_string()) &&
                          (!entry.contains("enabled") || entry["enabled"].is_boolean());
        if (!good) {
            // All earlier entries were added, so the size is the index of the bad one, counted
            // from 0.
            reportError_(file_.string() + ": language " + std::to_string(languages.size()) + shape);
            return;
        }
        languages.push_back({entry["name"].get<std::string>(), entry.value("code", std::string{}), entry.value("enabled", true)});
    }
    languages_ = std::move(languages);
}

void Localization::initialize() {
    if (initialized_) return;
    // Set before reading, so a file that fails is reported once and not tried again at each call.
    initialized_ = true;
    read();
    // The stored choice, when it is still on offer; else the first language that is.
    const Language* chosen = nullptr;
    // The region must match here: setCurrentLanguage stores the full name, and a language since
    // disabled is passed over.
    if (const std::string& stored = prefs_.getString(storedKey); !stored.empty()) chosen = match(stored, false, true);
    if (!chosen)
        for (const auto& language : languages_)
            if (language.enabled) {
                chosen = &language;
                break;
            }
    // The distance from the start of the list is the index; -1 stands for no language at all.
    current_ = chosen ? static_cast<int>(chosen - languages_.data()) : -1;
}

// Goes through the whole list for a full match of name or code before it compares without regions,
// so an exact entry wins wherever it stands. With "Portuguese (Portugal)" listed before
// "Portuguese (Brazil)", asking for the latter finds it, while "Portuguese (Angola)" falls to the
// first of the two. The result points into languages_.
const Localization::Language* Localization::match(std::string_view language, bool allowDiscardRegion,
                                                  bool skipDisabled) const {
    language = trimmed(language);
    if (language.empty()) return nullptr;
    for (const auto& known : languages_) {
        if (skipDisabled && !known.enabled) continue;
        if (equalsIgnoringCase(known.name, language) || (!known.code.empty() && equalsIgnoringCase(known.code, language)))
            return &known;
    }
    if (!allowDiscardRegion) return nullptr;
    const std::string_view base = withoutRegion(language);
    if (base.empty()) return nullptr;
    for (const auto& known : languages_) {
        if (skipDisabled && !known.enabled) continue;
        if (equalsIgnoringCase(withoutRegion(known.name), base) ||
            (!known.code.empty() && equalsIgnoringCase(withoutRegion(known.code), base)))
            return &known;
    }
    return nullptr;
}

bool Localization::hasLanguage(std::string_view language, bool allowDiscardRegion, bool initialize, bool skipDisabled) {
    // The parameter hides the method's name, hence this->. Without initializing, a list not yet
    // read is empty and the answer is false.
    if (initialize) this->initialize();
    return match(language, allowDiscardRegion, skipDisabled) != nullptr;
}

bool Localization::setCurrentLanguage(std::string_view language) {
    initialize();
    const Language* chosen = match(language, true, true);
    // An unknown or disabled language leaves both the current and the stored choice untouched.
    if (!chosen) return false;
    current_ = static_cast<int>(chosen - languages_.data());
    // Stores the listed name rather than the caller's spelling, so that the strict match in
    // initialize finds it next time.
    prefs_.setString(storedKey, chosen->name);
    log_.write("language: " + chosen->name);
    return true;
}

const std::string& Localization::currentLanguage() {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    initialize();
    return current_ < 0 ? none : languages_[static_cast<std::size_t>(current_)].name;
}

const std::string& Localization::currentCode() {
    static const std::string none;
    initialize();
    return current_ < 0 ? none : languages_[static_cast<std::size_t>(current_)].code;
}

const std::vector<Localization::Language>& Localization::languages() {
    initialize();
    return languages_;
}

std::map<std::string, std::string, std::less<>> Localization::readTable(std::string_view code) {
    std::map<std::string, std::string, std::less<>> texts;
    // With the list in "data/languages.json", the code "de" leads to "data/texts/de.json".
    const std::filesystem::path path = file_.parent_path() / "texts" / (std::string(code) + ".json");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reportError_(path.string() + ": cannot be read; its language is shown in English");
        return texts;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto root = nlohmann::json::parse(bytes.str(), nullptr, false);
    const auto* list = root.is_object() && root.contains("texts") ? &root["texts"] : nullptr;
    // The fallback language's file is a plain array, and each text maps to itself; other files map
    // English to the translation.
    const bool english = code == fallbackCode;
    const bool good = list && (english ? list->is_array() : list->is_object());
    if (good && english) {
        for (const auto& text : *list)
            if (text.is_string()) texts.emplace(text.get<std::string>(), text.get<std::string>());
    } else if (good) {
        for (const auto& [from, to] : list->items())
            if (to.is_string()) texts.emplace(from, to.get<std::string>());
    }
    // Entries that are not strings were skipped, so they show as a difference in size: three
    // entries with one number among them give 2 against 3. Testing good first also keeps a null
    // list from being read.
    if (!good || texts.size() != list->size()) {
        reportError_(path.string() + (english ? ": expected {\"texts\": [text, ...]}"
                                              : ": expected {\"texts\": {English text: text, ...}}") +
                     (good ? "; the texts that are not texts are left out" : "; its language is shown in English"));
    }
    return texts;
}

const std::map<std::string, std::string, std::less<>>& Localization::table(std::string_view code) {
    auto found = tables_.find(code);
    if (found == tables_.end()) {
        // A table that could not be read is kept too, empty, so its error is reported once and its
        // texts stay English.
        found = tables_.emplace(std::string(code), readTable(code)).first;
        auto& back = reverse_[std::string(code)];
        // emplace keeps the first entry, so when two English texts share a translation, the one
        // earlier in the map's order is given back.
        for (const auto& [from, to] : found->second) back.emplace(to, from);
    }
    return found->second;
}

// Falls back to the argument itself when there is no translation, so the caller must keep that
// string alive as long as the result is used.
const std::string& Localization::text(const std::string& english) {
    const std::string& code = currentCode();
    if (code.empty() || code == fallbackCode) return english;
    const auto& texts = table(code);
    const auto found = texts.find(english);
    return found == texts.end() ? english : found->second;
}

const std::string& Localization::englishOf(const std::string& shown, std::string_view code) {
    if (code.empty() || code == fallbackCode) return shown;
    // Called for its side effect: it makes sure reverse_ has an entry for this code, without which
    // the find below could not be dereferenced.
    table(code);
    const auto& back = reverse_.find(code)->second;
    const auto found = back.find(shown);
    return found == back.end() ? shown : found->second;
}

}  // namespace fk
