#pragma once
// A small game for one test: a content folder holding the given scenes in
// build order, and an engine over it. The preferences stay in memory unless
// a data folder is given.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {

struct SceneFile {
    SceneFile(std::string name_, std::string json_) : name(std::move(name_)), json(std::move(json_)) {}
    std::string name;
    std::string json;  // the scene's content
};

class TestGame {
public:
    // Scenes go into the build in the order given; nothing is loaded yet.
    explicit TestGame(std::initializer_list<SceneFile> scenes, std::optional<std::filesystem::path> dataDir = std::nullopt,
                      uint32_t seed = 1);

    Engine& engine() { return *engine_; }
    Engine* operator->() { return engine_.get(); }
    const std::filesystem::path& contentDir() const { return content_.path(); }

    // Loads a scene of the build at once and fails the test if it cannot.
    void load(int buildIndex);
    void load(std::string_view name);

    // The live object of that name in the active scene; fails the test when missing.
    GameObject& object(std::string_view name);

private:
    TempDir content_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Scene> spare_;
};

// A scene of placeholder objects, one per name, for builds whose other
// scenes do not matter to a test.
std::string emptyScene(const std::string& objectName = "Placeholder");

}  // namespace fk::test
