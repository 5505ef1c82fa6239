#pragma once
// The game's settings: texts under names, from one content file read on
// first use, such as the store-page addresses.
//
//   {"gameStorePage": "https://...", "makerStorePage": "https://..."}
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace fk {

class Settings {
public:
    // `reportError` takes the faults of the file and the settings asked for but missing.
    Settings(std::filesystem::path file, std::function<void(std::string_view)> reportError);

    // The text under `name`; nothing, reported, when the file holds none.
    std::optional<std::string> text(std::string_view name);

private:
    void read();

    std::filesystem::path file_;
    std::function<void(std::string_view)> reportError_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::set<std::string, std::less<>> faulty_;
    bool read_ = false;
    bool unreadable_ = false;
};

}  // namespace fk
