// The game's own content: every scene of the build loads and runs its first
// frames without a fault, its screens are laid out on their canvases, every
// button does something and every scene a button names is in the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/kit_objects.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk {
namespace {

Engine::Options contentOptions() {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    return options;
}

std::string sceneLabel(const Engine& engine, int index) {
    return "scene " + std::to_string(index) + " \"" + engine.build()[static_cast<std::size_t>(index)] + "\"";
}

// Every log line that tells of a fault: errors and warnings.
std::vector<std::string> faults(Engine& engine) {
    std::vector<std::string> found;
    for (const auto& line : engine.log().lines())
        if (line.starts_with("error: ") || line.starts_with("warning: ")) found.push_back(line);
    return found;
}

// Runs `check` on every scene of the build, loaded and one frame in.
template <class Check>
void forEveryScene(Check check) {
    Engine engine(contentOptions());
    ASSERT_FALSE(engine.build().empty()) << engine.log().last();
    for (int index = 0; index < static_cast<int>(engine.build().size()); ++index) {
        ASSERT_TRUE(engine.loadNow(index)) << sceneLabel(engine, index) << ": " << engine.log().last();
        engine.step();
        SCOPED_TRACE(sceneLabel(engine, index));
        check(engine);
    }
}

// Nothing but the build's scenes lives in the scenes folder: a stray file
// (a fuzzer's input, a scene left out of the build) is caught here.
TEST(BuildContent, EveryFileInTheScenesFolderIsASceneOfTheBuild) {
    const std::filesystem::path content = Engine::defaultContentDir();
    std::ifstream in(content / "build.json");
    const auto build = nlohmann::json::parse(in);
    std::set<std::filesystem::path> named;
    for (const auto& scene : build.at("scenes")) named.insert(content / scene.at("file").get<std::string>());
    for (const auto& entry : std::filesystem::directory_iterator(content / "scenes"))
        EXPECT_TRUE(named.contains(entry.path())) << entry.path() << " is not a scene named in build.json";
}

TEST(BuildContent, EverySceneOfTheBuildLoadsAndRunsWithoutAFault) {
    Engine engine(contentOptions());
    ASSERT_FALSE(engine.build().empty()) << engine.log().last();
    for (int index = 0; index < static_cast<int>(engine.build().size()); ++index) {
        EXPECT_TRUE(engine.loadNow(index)) << sceneLabel(engine, index) << ": " << engine.log().last();
        engine.stepFrames(3);
        for (const auto& line : faults(engine)) ADD_FAILURE() << sceneLabel(engine, index) << ": " << line;
        engine.log().clear();
    }
    EXPECT_EQ(engine.errorCount(), 0);
}

// An empty store sets up no level in the level scenes: here each level of
// both houses is chosen as the level selection stores it, and played for a
// while with its monster on the prowl.
TEST(BuildContent, EveryLevelOfBothHousesSetsUpAndRunsWithoutAFault) {
    const struct {
        int index;
        Chapter chapter;
        std::string_view chapterText;
    } houses[] = {{scenes::chapterOneIndex, Chapter::One, values::One}, {scenes::chapterTwoIndex, Chapter::Two, values::Two}};
    for (const auto& house : houses) {
        for (int level = 1; level <= 5; ++level) {
            Engine engine(contentOptions());
            engine.prefs().setString(keys::Chapter, house.chapterText);
            levelflags::select(engine.prefs(), house.chapter, level);
            const std::string label = sceneLabel(engine, house.index) + ", level " + std::to_string(level);
            EXPECT_TRUE(engine.loadNow(house.index)) << label << ": " << engine.log().last();
            engine.stepSeconds(20);
            for (const auto& line : faults(engine)) ADD_FAILURE() << label << ": " << line;
            EXPECT_EQ(engine.errorCount(), 0) << label;
        }
    }
}

struct Rect {
    float left, bottom, right, top;
    bool inside(const Rect& outer) const {
        return left >= outer.left && right <= outer.right && bottom >= outer.bottom && top <= outer.top;
    }
    bool overlaps(const Rect& other) const {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
};

// The anchored position is the element's centre in canvas pixels.
Rect rectOf(const RectTransform& r) {
    const float hw = r.size.x / 2, hh = r.size.y / 2;
    return {r.anchoredPosition.x - hw, r.anchoredPosition.y - hh, r.anchoredPosition.x + hw, r.anchoredPosition.y + hh};
}

void checkElements(const GameObject& parent, const Rect& canvas);

void checkElement(const GameObject& element, const Rect& canvas) {
    const auto* rect = element.getComponent<RectTransform>();
    if (!rect) {
        ADD_FAILURE() << "\"" << element.path() << "\" is on a canvas but has no RectTransform";
    } else {
        EXPECT_GT(rect->size.x, 0) << element.path();
        EXPECT_GT(rect->size.y, 0) << element.path();
        EXPECT_TRUE(rectOf(*rect).inside(canvas)) << "\"" << element.path() << "\" reaches past its canvas";
    }
    checkElements(element, canvas);
}

// The children of a canvas or of an element; buttons shown side by side must
// not cover one another.
void checkElements(const GameObject& parent, const Rect& canvas) {
    std::vector<const GameObject*> buttons;
    for (const GameObject* child : parent.children()) {
        checkElement(*child, canvas);
        if (child->activeSelf() && child->getComponent<Button>() && child->getComponent<RectTransform>())
            buttons.push_back(child);
    }
    for (std::size_t a = 0; a < buttons.size(); ++a)
        for (std::size_t b = a + 1; b < buttons.size(); ++b)
            EXPECT_FALSE(rectOf(*buttons[a]->getComponent<RectTransform>())
                             .overlaps(rectOf(*buttons[b]->getComponent<RectTransform>())))
                << "\"" << buttons[a]->path() << "\" and \"" << buttons[b]->path() << "\" overlap";
}

TEST(BuildContent, EveryUiElementHasARectangleInsideItsCanvas) {
    forEveryScene([](Engine& engine) {
        for (const auto& object : engine.scene().objects()) {
            if (!object->getComponent<Canvas>()) continue;
            const auto* rect = object->getComponent<RectTransform>();
            if (!rect) {
                ADD_FAILURE() << "canvas \"" << object->path() << "\" has no RectTransform giving its size";
                continue;
            }
            const Rect canvas = rectOf(*rect);
            checkElements(*object, canvas);
        }
    });
}

TEST(BuildContent, EveryButtonIsBoundToAHandler) {
    forEveryScene([](Engine& engine) {
        for (const auto& object : engine.scene().objects())
            if (const auto* button = object->getComponent<Button>()) {
                EXPECT_FALSE(button->onClick.empty()) << "button \"" << object->path() << "\" does nothing";
                for (const auto& binding : button->onClick)
                    EXPECT_TRUE(binding.target.get() && binding.handler) << "button \"" << object->path() << "\"";
            }
    });
}

TEST(BuildContent, EverySceneAButtonOrDoorwayNamesIsInTheBuild) {
    forEveryScene([](Engine& engine) {
        for (const auto& object : engine.scene().objects()) {
            for (const auto& component : object->components()) {
                std::string target;
                if (auto* button = dynamic_cast<LoadSceneButton*>(component.get())) target = button->sceneName;
                else if (auto* doorway = dynamic_cast<ChangeLevel*>(component.get())) target = doorway->sceneName;
                else continue;
                EXPECT_GE(engine.buildIndexOf(target), 0)
                    << "\"" << object->path() << "\" opens \"" << target << "\", which the build lacks";
            }
        }
    });
}

}  // namespace
}  // namespace fk
