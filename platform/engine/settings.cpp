/*
 * Answers lookups of named texts from one JSON object, which the first lookup loads and later ones
 * find in memory. A bad file or a mistyped entry is reported once, while a missing name is
 * reported at each lookup.
 */
#include "platform/engine/settings.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fk {

Settings::Settings(std::filesystem::path file, std::function<void(std::string_view)> reportError)
    : file_(std::move(file)), reportError_(std::move(reportError)) {}

void Settings::read() {
    // Set before the early returns, so a failed read is not tried again.
    read_ = true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        reportError_(file_.string() + ": cannot be read; no settings");
        unreadable_ = true;
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // With exceptions off, malformed text gives a discarded value, which is no object either, so
    // the next check catches both faults.
    const auto root = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (!root.is_object()) {
        reportError_(file_.string() + ": expected {\"name\": text, ...}");
        unreadable_ = true;
        return;
    }
    for (const auto& [name, value] : root.items()) {
        if (!value.is_string()) {
            reportError_(file_.string() + ": \"" + name + "\": expected a text");
            faulty_.insert(name);
            continue;
        }
        texts_.emplace(name, value.get<std::string>());
    }
}

std::optional<std::string> Settings::text(std::string_view name) {
    if (!read_) read();
    if (auto it = texts_.find(name); it != texts_.end()) return it->second;
    // A file that could not be read, or a setting of the wrong kind, has been reported already.
    if (!unreadable_ && !faulty_.contains(name)) reportError_(file_.string() + ": no setting \"" + std::string(name) + "\"");
    return std::nullopt;
}

}  // namespace fk
