#pragma once
// The game's build of scenes for menu tests: the scene catalogue's names at
// their build positions, each a marker object named after the scene unless a
// test gives the scene content of its own.
#include <map>
#include <memory>
#include <string>

#include "support/game_fixture.hpp"

namespace fk::test {

// Build order: 0 "start", 1 "main", 2 "Chapter Selection", 3 "levelselection",
// 4 "levelselection 1", 5 "stage", 6 "Chapter2 Scene", 7 "grid".
inline std::unique_ptr<TestGame> menuGame(std::map<int, std::string> content = {}) {
    auto scene = [&](int index, const char* name) {
        auto it = content.find(index);
        return SceneFile(name, it != content.end() ? it->second : emptyScene(std::string("In ") + name));
    };
    return std::make_unique<TestGame>(std::initializer_list<SceneFile>{
        scene(0, "start"), scene(1, "main"), scene(2, "Chapter Selection"), scene(3, "levelselection"),
        scene(4, "levelselection 1"), scene(5, "stage"), scene(6, "Chapter2 Scene"), scene(7, "grid")});
}

}  // namespace fk::test
