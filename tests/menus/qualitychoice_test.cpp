// The settings panel's quality button: round the four choices, stored under
// "quality" for the front ends' renderer, kept over a restart; a stored
// number from elsewhere reads Auto.
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "state/keys.hpp"
#include "state/scenes.hpp"
#include "support/temp_dir.hpp"

namespace fk {
namespace {

std::unique_ptr<Engine> game(const std::filesystem::path& data) {
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    options.dataDir = data;
    return std::make_unique<Engine>(options);
}

TEST(QualityChoice, TheSettingsButtonGoesRoundTheFourAndTheChoiceSurvivesARestart) {
    test::TempDir data;
    {
        auto e = game(data.path());
        ASSERT_TRUE(e->loadNow(scenes::mainMenu));
        e->stepFrames(1);
        ASSERT_TRUE(e->find("Settings")->getComponent<Button>()->click());
        GameObject* label = e->find("SettingsQualityLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getComponent<Text>()->text, "Quality: Auto") << "a store without a choice reads Auto";
        Button* button = e->find("SettingsQuality")->getComponent<Button>();
        const char* round[] = {"Quality: Low", "Quality: Medium", "Quality: High", "Quality: Auto", "Quality: Low"};
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(button->click());
            EXPECT_EQ(label->getComponent<Text>()->text, round[i]);
            EXPECT_EQ(e->prefs().getInt(keys::quality), (i + 1) % 4);
        }
    }
    auto e = game(data.path());
    EXPECT_EQ(e->prefs().getInt(keys::quality), 1);
    // A number the game never stores reads Auto, and the button goes on from there.
    e->prefs().setInt(keys::quality, 42);
    ASSERT_TRUE(e->loadNow(scenes::mainMenu));
    e->stepFrames(1);
    ASSERT_TRUE(e->find("Settings")->getComponent<Button>()->click());
    GameObject* label = e->find("SettingsQualityLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getComponent<Text>()->text, "Quality: Auto");
    ASSERT_TRUE(e->find("SettingsQuality")->getComponent<Button>()->click());
    EXPECT_EQ(e->prefs().getInt(keys::quality), 1);
}

}  // namespace
}  // namespace fk
