/*
 * Writes each scene to its own file, lists them in build.json and only then starts an engine on
 * that folder; loading and lookup go through this engine and report failures to the running test.
 */
#include "support/game_fixture.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fk::test {

TestGame::TestGame(std::initializer_list<SceneFile> list, std::optional<std::filesystem::path> dataDir, uint32_t seed) {
    const std::vector<SceneFile> scenes(list);
    nlohmann::json build;
    build["scenes"] = nlohmann::json::array();
    std::filesystem::create_directories(content_.path() / "scenes");
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string file = "scenes/scene" + std::to_string(i) + ".json";
        std::ofstream(content_.path() / file) << scenes[i].json;
        build["scenes"].push_back({{"name", scenes[i].name}, {"file", file}});
    }
    // The unnamed stream closes at the end of this statement, so the list is on disk before the
    // engine starts.
    std::ofstream(content_.path() / "build.json") << build.dump(2);

    Engine::Options options;
    options.contentDir = content_.path();
    options.dataDir = std::move(dataDir);
    options.seed = seed;
    engine_ = std::make_unique<Engine>(std::move(options));
}

void TestGame::load(int buildIndex) {
    // A failed assertion returns from this method only; the calling test runs on.
    ASSERT_TRUE(engine_->loadNow(buildIndex)) << engine_->log().last();
}

void TestGame::load(std::string_view name) {
    ASSERT_TRUE(engine_->loadNow(name)) << engine_->log().last();
}

GameObject& TestGame::object(std::string_view name) {
    GameObject* found = engine_->find(name);
    if (!found) {
        ADD_FAILURE() << "no live object \"" << name << "\" in scene \"" << engine_->activeSceneName() << "\"";
        // A stand-in keeps the failing test running without touching the scene.
        if (!spare_) spare_ = std::make_unique<Scene>(*engine_, "stand-ins", -1);
        // Each miss, even for a repeated name, adds another object to the one spare scene.
        return spare_->createObject(std::string(name));
    }
    return *found;
}

std::string emptyScene(const std::string& objectName) {
    // "Box" gives {"objects": [{"name": "Box"}]}; the name goes in unescaped, so it must hold no
    // quotes or backslashes.
    return R"({"objects": [{"name": ")" + objectName + R"("}]})";
}

}  // namespace fk::test
