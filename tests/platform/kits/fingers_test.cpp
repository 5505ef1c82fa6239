// Fingers by identifier on the shipped game, on a 16:9 screen and on a
// longer phone's: taps press the button under them as it is drawn there, a
// thumb on the joystick and another on the look area walk and turn at once,
// and a control held by two fingers is let go with the last.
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

struct Point {
    float x, y;  // screen pixels from the top left, as a browser gives them
};

struct FingersOnTheGame : ::testing::TestWithParam<std::pair<int, int>> {
    Engine engine{[] {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        return options;
    }()};
    Fingers fingers{engine};
    int w = GetParam().first, h = GetParam().second;

    FingersOnTheGame() { engine.setScreenSize(w, h); }

    // Where a layout rectangle's point (fractions of its width and height from
    // its bottom left) shows on this screen.
    Point on(const std::string& name, float fx = 0.5f, float fy = 0.5f) {
        GameObject* object = engine.find(name);
        if (!object) throw std::runtime_error("no \"" + name + "\" in \"" + engine.activeSceneName() + "\"");
        const Rect r = CanvasLayout{static_cast<float>(w), static_cast<float>(h)}.place(*rectOf(*object));
        return {r.x0 + (r.x1 - r.x0) * fx, static_cast<float>(h) - (r.y0 + (r.y1 - r.y0) * fy)};
    }
    void tap(int64_t id, Point p) {
        fingers.down(id, p.x, p.y);
        engine.step();
        fingers.up(id, p.x, p.y);
    }
    FirstPersonController& walker() {
        FirstPersonController* found = nullptr;
        engine.scene().forEachEnabled<FirstPersonController>([&](FirstPersonController& c) {
            if (!found) found = &c;
        });
        if (!found) throw std::runtime_error("no first-person player in \"" + engine.activeSceneName() + "\"");
        return *found;
    }
    std::vector<std::string> lit() {
        std::vector<std::string> out;
        for (GameObject* o : litButtons(engine)) out.push_back(o->name());
        return out;
    }
    static bool has(const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, FingersOnTheGame,
                         ::testing::Values(std::pair{960, 540}, std::pair{1200, 540}, std::pair{2400, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(FingersOnTheGame, ATapOnPlayReachesTheChapterSelection) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    tap(7, on("Play"));
    engine.stepSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), "Chapter Selection");
}

TEST_P(FingersOnTheGame, AFingerThatSlidesOffAButtonPressesNothing) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    const Point play = on("Play");
    fingers.down(1, play.x, play.y);
    engine.step();
    const Point away{play.x, static_cast<float>(h) - 2};  // the bottom edge, below every button
    fingers.move(1, away.x, away.y);
    fingers.up(1, away.x, away.y);
    engine.stepSeconds(3);
    EXPECT_EQ(engine.activeSceneName(), "main");
    EXPECT_EQ(fingers.count(), 0u);
}

TEST_P(FingersOnTheGame, OneThumbWalksWhileTheOtherTurnsTheView) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(1);
    FirstPersonController& body = walker();
    const Vec3 from = body.gameObject().position();
    const float yawFrom = body.gameObject().localEulerAngles().y;

    // The stick's top edge is a full push forward.
    const Point centre = on("Joystick"), top = on("Joystick", 0.5f, 1.0f);
    fingers.down(10, centre.x, centre.y);
    fingers.move(10, top.x, top.y);
    EXPECT_NEAR(engine.input().axis("Joystick Y"), 1, 1e-3);
    EXPECT_NEAR(engine.input().axis("Joystick X"), 0, 1e-3);
    // The look area, left of its buttons: a drag of a fifth of the screen.
    const Point look = on("LookArea", 0.2f, 0.5f);
    fingers.down(11, look.x, look.y);
    const float step = static_cast<float>(w) / 5 / 30;
    for (int frame = 0; frame < 30; ++frame) {
        fingers.move(11, look.x + step * static_cast<float>(frame + 1), look.y);
        engine.step();
    }
    const Vec3 to = body.gameObject().position();
    EXPECT_GT(std::hypot(to.x - from.x, to.z - from.z), 0.5f);
    // A fifth of the screen turns the view about as far on any screen.
    const float turned = std::abs(std::remainder(body.gameObject().localEulerAngles().y - yawFrom, 360.0f));
    EXPECT_GT(turned, 20.0f);
    EXPECT_LT(turned, 70.0f);

    fingers.up(10, top.x, top.y);
    EXPECT_EQ(engine.input().axis("Joystick Y"), 0);
    EXPECT_TRUE(engine.input().held("look")) << "the other finger still holds the look area";
    fingers.up(11, look.x, look.y);
    EXPECT_FALSE(engine.input().held("look"));
}

TEST_P(FingersOnTheGame, AControlHeldByTwoFingersIsLetGoWithTheLast) {
    ASSERT_TRUE(engine.loadNow("stage"));
    engine.step();
    const Point a = on("flashlight", 0.4f, 0.4f), b = on("flashlight", 0.6f, 0.6f);
    fingers.down(1, a.x, a.y);
    fingers.down(2, b.x, b.y);
    EXPECT_TRUE(engine.input().held("flashlight"));
    fingers.up(1, a.x, a.y);
    EXPECT_TRUE(engine.input().held("flashlight"));
    fingers.cancel(2);
    EXPECT_FALSE(engine.input().held("flashlight"));
}

TEST_P(FingersOnTheGame, AFingerOnTheViewIsThePointer) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    fingers.down(3, 4, 4);  // the top left corner: nothing of the menu there
    EXPECT_TRUE(engine.input().held("Pointer"));
    EXPECT_FLOAT_EQ(engine.input().axis("Pointer X"), 4);
    EXPECT_FLOAT_EQ(engine.input().axis("Pointer Y"), static_cast<float>(h) - 4);
    fingers.cancelAll();
    EXPECT_FALSE(engine.input().held("Pointer"));
    EXPECT_EQ(fingers.count(), 0u);
}

TEST_P(FingersOnTheGame, TheLitButtonsAreWhatAFingerCanPressAsItShows) {
    ASSERT_TRUE(engine.loadNow("main"));
    engine.step();
    const std::vector<std::string> menu{"Play", "Drive", "Controls", "Monster", "Exit", "Settings", "Language", "Energy", "Rate", "More"};
    EXPECT_EQ(lit(), menu);
    tap(1, on("Exit"));
    engine.step();
    EXPECT_TRUE(has(lit(), "Yes"));
    EXPECT_TRUE(has(lit(), "No"));

    ASSERT_TRUE(engine.loadNow("stage"));
    engine.stepSeconds(1);
    EXPECT_TRUE(has(lit(), "pause"));
    EXPECT_TRUE(has(lit(), "Joystick"));
    EXPECT_FALSE(has(lit(), "LookArea")) << "the look area shows nothing";
}

}  // namespace
}  // namespace fk
