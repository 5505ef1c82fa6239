// The kit's main-menu button that opens a scene by its name.
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/kits/kit_objects.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// Presses menu buttons that each hold a LoadSceneButton beside a Button whose click calls the
// LoadScene handler on the same object. Drive names a scene the build holds, Nowhere one it lacks,
// and Blank names none. A press can only ask for a load, and the next step carries it out, so the
// tests look at the engine both before and after that step.
const char* menuScene = R"({"objects": [
  {"name": "Drive", "components": [{"type": "LoadSceneButton", "sceneName": "garage"},
    {"type": "Button", "onClick": [{"target": "Drive", "handler": "LoadScene"}]}]},
  {"name": "Nowhere", "components": [{"type": "LoadSceneButton", "sceneName": "attic"},
    {"type": "Button", "onClick": [{"target": "Nowhere", "handler": "LoadScene"}]}]},
  {"name": "Blank", "components": [{"type": "LoadSceneButton"},
    {"type": "Button", "onClick": [{"target": "Blank", "handler": "LoadScene"}]}]}
]})";

// GoogleTest builds a new fixture for each test, so the error count and the warnings already given
// start afresh.
struct LoadSceneButtonTest : ::testing::Test {
    TestGame game{{"menu", menuScene}, {"garage", emptyScene("In garage")}};
    void SetUp() override { game.load("menu"); }
    Button& button(const char* name) { return *game.object(name).getComponent<Button>(); }
};

TEST_F(LoadSceneButtonTest, APressOpensTheNamedSceneAfterTheFrame) {
    ASSERT_TRUE(button("Drive").click());
    EXPECT_EQ(game->activeSceneName(), "menu") << "the load waits for the end of the frame";
    EXPECT_TRUE(game->loadPending());
    game->step();
    EXPECT_EQ(game->activeSceneName(), "garage");
    EXPECT_NE(game->find("In garage"), nullptr);
    EXPECT_EQ(game->errorCount(), 0);
}

// The refusal counts as one error and names the scene that was asked for.
TEST_F(LoadSceneButtonTest, ASceneTheBuildLacksIsRefusedAndTheMenuStays) {
    button("Nowhere").click();
    game->step();
    EXPECT_EQ(game->activeSceneName(), "menu");
    EXPECT_EQ(game->errorCount(), 1);
    EXPECT_NE(game->log().last().find("\"attic\""), std::string::npos) << game->log().last();
}

// A missing name is a warning and not an error. It is caught at the press, so no load is pending
// even before the frame, and the second press adds no second line.
TEST_F(LoadSceneButtonTest, AButtonWithoutASceneLoadsNothingAndSaysSoOnce) {
    button("Blank").click();
    button("Blank").click();
    EXPECT_FALSE(game->loadPending());
    game->step();
    EXPECT_EQ(game->activeSceneName(), "menu");
    EXPECT_EQ(game->errorCount(), 0);
    const std::string warning = "warning: LoadSceneButton on \"Blank\": sceneName is not set; skipped";
    EXPECT_EQ(game->log().count(warning), 1u);
}

}  // namespace
}  // namespace fk::test
