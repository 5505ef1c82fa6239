// Fingers by identifier on the shipped game: taps press the button under
// them, a thumb on the joystick and another on the look area walk and turn at
// once, and a control held by two fingers is let go with the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/kits/fingers.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/screen_taps.hpp"

namespace fk {
namespace {

constexpr int screenW = 960, screenH = 540;

struct FingersOnTheGame : ::testing::Test {
    Engine engine{[] {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return options;
    }()};
    Fingers fingers{engine};

    FingersOnTheGame() { engine.setScreenSize(screenW, screenH); }

    // A layout point (1920 by 1080 from the bottom left) on the screen.
    static float sx(float layoutX) { return layoutX / layoutWidth * screenW; }
    static float sy(float layoutY) { return (1 - layoutY / layoutHeight) * screenH; }

    void tap(int64_t id, float layoutX, float layoutY) {
        fingers.down(id, sx(layoutX), sy(layoutY));
        engine.step();
        fingers.up(id, sx(layoutX), sy(layoutY));
    }
    FirstPersonController& walker() {
        FirstPersonController* found = nullptr;
        engine.scene().forEachEnabled<FirstPersonController>([&](FirstPersonController& c) {
            if (!found) found = &c;
        });
        if (!found) throw std::runtime_error("no first-person player in \"" + engine.activeSceneName() + "\"");
        return *found;
    }
};

TEST_F(FingersOnTheGame, ScreenPointsMapOntoTheWholeLayout) {
    const struct {
        float x, y;
        float layoutX, layoutY;
    } cases[] = {{0, 0, 0, 1080}, {960, 540, 1920, 0}, {480, 270, 960, 540}, {240, 405, 480, 270}};
    for (const auto& c : cases) {
        const LayoutPoint p = screenToLayout(c.x, c.y, screenW, screenH);
        EXPECT_FLOAT_EQ(p.x, c.layoutX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.y, c.layoutY) << c.x << "," << c.y;
    }
}

TEST_F(FingersOnTheGame, ATapOnPlayReachesTheChapterSelection) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    tap(7, 960, 650);  // Play
    engine.stepSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), "Chapter Selection");
}

TEST_F(FingersOnTheGame, AFingerThatSlidesOffAButtonPressesNothing) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    fingers.down(1, sx(960), sy(650));  // on Play
    engine.step();
    fingers.move(1, sx(960), sy(60));   // off every button
    fingers.up(1, sx(960), sy(60));
    engine.stepSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), "main");
    EXPECT_EQ(fingers.count(), 0u);
}

TEST_F(FingersOnTheGame, OneThumbWalksWhileTheOtherTurnsTheView) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(1);
    FirstPersonController& body = walker();
    const Vec3 from = body.gameObject().position();
    const float yawFrom = body.gameObject().localEulerAngles().y;

    // The joystick's centre is at (260, 260), 300 across: its top edge is a full push.
    fingers.down(10, sx(260), sy(260));
    fingers.move(10, sx(260), sy(410));
    EXPECT_NEAR(engine.input().axis("Joystick Y"), 1, 1e-4);
    EXPECT_NEAR(engine.input().axis("Joystick X"), 0, 1e-4);
    fingers.down(11, sx(1000), sy(540));  // the look area, away from its buttons
    for (int frame = 0; frame < 30; ++frame) {
        fingers.move(11, sx(1000 + 4.0f * (frame + 1)), sy(540));
        engine.step();
    }
    const Vec3 to = body.gameObject().position();
    const float walked = std::hypot(to.x - from.x, to.z - from.z);
    EXPECT_GT(walked, 0.5f);
    EXPECT_GT(std::abs(body.gameObject().localEulerAngles().y - yawFrom), 5.0f);

    fingers.up(10, sx(260), sy(410));
    EXPECT_EQ(engine.input().axis("Joystick Y"), 0);
    EXPECT_TRUE(engine.input().held("look")) << "the other finger still holds the look area";
    fingers.up(11, sx(1120), sy(540));
    EXPECT_FALSE(engine.input().held("look"));
}

TEST_F(FingersOnTheGame, AControlHeldByTwoFingersIsLetGoWithTheLast) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.step();
    fingers.down(1, sx(1840), sy(820));  // flashlight
    fingers.down(2, sx(1850), sy(830));
    EXPECT_TRUE(engine.input().held("flashlight"));
    fingers.up(1, sx(1840), sy(820));
    EXPECT_TRUE(engine.input().held("flashlight"));
    fingers.cancel(2);
    EXPECT_FALSE(engine.input().held("flashlight"));
}

TEST_F(FingersOnTheGame, AFingerOnTheViewIsThePointer) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    fingers.down(3, 100, 40);  // above the title: nothing of the menu there
    EXPECT_TRUE(engine.input().held("Pointer"));
    EXPECT_FLOAT_EQ(engine.input().axis("Pointer X"), 100);
    EXPECT_FLOAT_EQ(engine.input().axis("Pointer Y"), screenH - 40);
    fingers.cancelAll();
    EXPECT_FALSE(engine.input().held("Pointer"));
    EXPECT_EQ(fingers.count(), 0u);
}

TEST_F(FingersOnTheGame, TheLitButtonsAreWhatAFingerCanPressAsItShows) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    const auto names = [&] {
        std::vector<std::string> out;
        for (GameObject* o : litButtons(engine)) out.push_back(o->name());
        return out;
    };
    const std::vector<std::string> menu{"Play", "Drive", "Controls", "Monster", "Exit", "Settings", "Language", "Energy", "Rate", "More"};
    EXPECT_EQ(names(), menu);
    tap(1, 960, 240);  // Exit: the dialog covers the menu
    engine.step();
    const auto dialog = names();
    EXPECT_NE(std::find(dialog.begin(), dialog.end(), "Yes"), dialog.end());
    EXPECT_NE(std::find(dialog.begin(), dialog.end(), "No"), dialog.end());

    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(1);
    const auto level = names();
    EXPECT_NE(std::find(level.begin(), level.end(), "pause"), level.end());
    EXPECT_NE(std::find(level.begin(), level.end(), "Joystick"), level.end());
    EXPECT_EQ(std::find(level.begin(), level.end(), "LookArea"), level.end()) << "the look area shows nothing";
}

}  // namespace
}  // namespace fk
