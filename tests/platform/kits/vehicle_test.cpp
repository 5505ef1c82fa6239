// The vehicle controller: pedals and speed limit, the three ways of
// steering chosen by the scene's shared settings, walls, the ground, and a
// paused game.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/components.hpp"
#include "platform/kits/vehicle.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// A flat track with a low kerb across it, a wall across it `wall` units
// ahead, a car facing the wall and its on-screen steering controls.
std::string trackScene(bool accelerometer = false, bool wheel = false, int wall = 60) {
    return std::string(R"({"objects": [
  {"name": "Settings", "components": [{"type": "VehicleSettings", "useAccelerometer": )") +
           (accelerometer ? "true" : "false") + R"(, "useSteeringWheel": )" + (wheel ? "true" : "false") + R"(}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
  {"name": "Wall", "position": [0, 1, )" + std::to_string(wall) + R"(], "components": [{"type": "BoxCollider", "size": [400, 2, 1]}]},
  {"name": "Kerb", "position": [0, 0.1, 10], "components": [{"type": "BoxCollider", "size": [400, 0.2, 1]}]},
  {"name": "Car", "tag": "Player", "position": [0, 0.5, 0], "components": [
    {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [2, 1, 4]},
    {"type": "VehicleController", "wheelGraphic": "WheelPicture"}]},
  {"name": "SteerLeft", "components": [{"type": "RectTransform"}]},
  {"name": "SteerRight", "components": [{"type": "RectTransform"}]},
  {"name": "SteeringWheel", "components": [{"type": "RectTransform"}], "children": [
    {"name": "WheelPicture", "components": [{"type": "RectTransform"}]}]}
]})";
}

// Loads the scene and keeps a borrowed pointer to the controller of the object named Car. The
// scene owns that controller, so the pointer holds only while this scene stays loaded. Every scene
// passed in must contain a Car, because the constructor uses the result of `find` without checking
// it.
struct Drive {
    explicit Drive(const std::string& scene) : game({{"track", scene}}) {
        game.load(0);
        car = game->find("Car")->getComponent<VehicleController>();
    }
    GameObject& body() { return car->gameObject(); }
    TestGame game;
    VehicleController* car = nullptr;
};

TEST(Vehicle, TheThrottleSpeedsUpToTheLimitAndTheBrakeStopsThenReverses) {
    Drive d(trackScene());
    Input& input = d.game->input();
    input.press("Throttle");
    d.game->stepSeconds(2);
    // 6 units/s² for 2 s gives 12, still short of the limit of 20 that the next test reaches.
    EXPECT_NEAR(d.car->speed(), 12, 1e-3);
    // The tolerance leaves room for frame steps: adding up 1/60 s frames with the speed raised
    // first gives about 12.1 instead of 12.
    EXPECT_NEAR(d.body().position().z, 12, 0.15);  // half of 6 units/s² over 2 s squared
    EXPECT_NEAR(d.body().position().x, 0, 1e-4);
    // At z = 12 the 4 long body covers 10 to 14 and still overlaps the kerb, which ends at 10.5.
    // An unchanged height shows that so low an edge neither stops the car nor lifts it.
    EXPECT_NEAR(d.body().position().y, 0.5, 1e-4);  // on the ground, over the kerb
    input.release("Throttle");
    d.game->stepSeconds(1);
    EXPECT_NEAR(d.car->speed(), 10, 1e-3);  // rolling resistance
    input.press("Brake");
    d.game->stepSeconds(1);
    // Going from 10 to 0 or below within one second needs a braking rate of at least 10 units/s²,
    // far more than the 2 that rolling resistance takes off.
    EXPECT_LE(d.car->speed(), 0);
    d.game->stepSeconds(3);
    EXPECT_FLOAT_EQ(d.car->speed(), -5);  // the reverse limit
    input.release("Brake");
    d.game->stepSeconds(3);
    // At 2 units/s² the car needs 2.5 s to lose its 5 units/s of reverse speed. Exactly 0 after 3
    // s shows that resistance ends at rest and does not push the car forward.
    EXPECT_FLOAT_EQ(d.car->speed(), 0);
}

TEST(Vehicle, ItNeverGoesFasterThanItsLimitAndStopsAtTheWall) {
    Drive d(trackScene());
    d.game->input().press("Throttle");
    float fastest = 0;
    // 600 frames are 10 s. The car needs about 3.3 s to reach 20 and about 1.2 s more to reach the
    // wall, so it spends the rest pressed against it with the throttle held. The top speed has to
    // be gathered on the way, since the final speed is 0.
    for (int frame = 0; frame < 600; ++frame) {
        d.game->step();
        fastest = std::max(fastest, d.car->speed());
    }
    EXPECT_FLOAT_EQ(fastest, 20);
    EXPECT_TRUE(d.car->blocked());
    EXPECT_FLOAT_EQ(d.car->speed(), 0);
    // The front bumper touches the wall and is not in it.
    EXPECT_LE(d.body().position().z + 2, 59.5f + 1e-4f);
    // The 2 added to z is half the car's length. The car may stop up to half a unit short of the
    // wall, but no further away.
    EXPECT_GT(d.body().position().z + 2, 59.0f);
}

TEST(Vehicle, TheSettingsChooseHowItIsSteered) {
    struct Case {
        const char* name;
        bool accelerometer, wheel;
        float tilt;          // the device's tilt axis
        float drag;          // the wheel dragged this much every frame while touched
        const char* button;  // an on-screen steering button held, or null
        float side;          // expected: +1 ends up right, -1 left, 0 straight
    };
    // The inputs that a row's settings should ignore mostly pull the other way, so reading the
    // wrong one ends on the wrong side. "tilt right" holds the left button, for instance, and
    // "nothing held" tilts by 0.8 yet must run straight. The second row sets both flags and shows
    // that tilt wins over the wheel.
    const Case cases[] = {
        {"tilt right", true, false, 0.5f, 0, "SteerLeft", 1},
        {"tilt left, the wheel flag too", true, true, -0.3f, 90, nullptr, -1},
        {"wheel dragged left", false, true, 0.5f, -4, "SteerRight", -1},
        {"right button", false, false, -0.5f, 4, "SteerRight", 1},
        {"left button", false, false, 0, 0, "SteerLeft", -1},
        {"nothing held", false, false, 0.8f, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive d(trackScene(c.accelerometer, c.wheel));
        Input& input = d.game->input();
        input.setAxis("Tilt", c.tilt);
        // The wheel is touched in every case, so its drag would count wherever the settings
        // wrongly let it steer.
        input.press("SteeringWheel");
        if (c.button) input.press(c.button);
        // The lambda refers to `c`, which outlives the `Drive` made inside the loop body.
        d.game->setInputSource([&](Input& in) { in.setDelta("SteeringWheel Drag", c.drag); });
        input.press("Throttle");
        d.game->stepSeconds(1.5);
        const float x = d.body().position().x;
        // Multiplying by the expected side lets one comparison serve both directions: x = -3 with
        // side -1 gives 3, which passes, while x = 3 gives -3 and fails.
        if (c.side == 0) EXPECT_NEAR(x, 0, 1e-4);
        else EXPECT_GT(x * c.side, 1.0f) << x;
        // It turned about its up axis only.
        EXPECT_NEAR(d.body().forward().y, 0, 1e-4);
    }
}

TEST(Vehicle, TheOnScreenWheelTurnsWithTheDragAndReturnsWhenLetGo) {
    Drive d(trackScene(false, true));
    Input& input = d.game->input();
    input.press("SteeringWheel");
    d.game->setInputSource([](Input& in) { in.setDelta("SteeringWheel Drag", 30); });
    // Three frames of 30 make 90 degrees, which is half of the 180 degree lock and so a steer of
    // 0.5. The picture turns by minus that angle, and -90 reads back as 270.
    d.game->stepFrames(3);
    EXPECT_FLOAT_EQ(d.car->wheelAngle(), 90);
    EXPECT_FLOAT_EQ(d.car->steer(), 0.5f);
    EXPECT_NEAR(d.game->find("WheelPicture")->localEulerAngles().z, 270, 1e-3);  // clockwise
    d.game->stepFrames(10);
    // Thirteen frames of 30 would make 390, so the angle is held at the lock.
    EXPECT_FLOAT_EQ(d.car->wheelAngle(), 180);  // full lock
    input.release("SteeringWheel");
    // Losing 90 degrees in 0.25 s means a return of 360 degrees per second, so the remaining 90
    // are gone well within the following second. The input source still supplies a drag of 30,
    // which must not count once the wheel is released.
    d.game->stepSeconds(0.25);
    EXPECT_NEAR(d.car->wheelAngle(), 90, 1e-3);
    d.game->stepSeconds(1);
    EXPECT_FLOAT_EQ(d.car->wheelAngle(), 0);
}

TEST(Vehicle, AWallAtAnAngleIsSlidAlongAndAPausedGameHoldsTheCar) {
    Drive d(trackScene(false, false, 20));
    d.body().setLocalEulerAngles({0, 45, 0});
    Input& input = d.game->input();
    input.press("Throttle");
    d.game->stepSeconds(4);
    // The sliding measured below means something only once the car has reached the wall.
    ASSERT_TRUE(d.car->blocked());
    const float reached = d.body().position().x;
    d.game->stepSeconds(1);
    // Along the wall to the right, never into it.
    EXPECT_GT(d.body().position().x, reached + 3);
    Vec3 min, max;
    // The turned car reaches forward by more than half its length: (1 + 2) × 0.707, about 2.12.
    // The world bounds give its real front edge, which the z + 2 of the head-on test would not.
    d.body().getComponent<BoxCollider>()->worldBounds(min, max);
    EXPECT_LE(max.z, 19.5f + 1e-4f);
    EXPECT_GT(max.z, 19.0f);

    const Vec3 held = d.body().position();
    d.game->setTimeScale(0);
    d.game->stepSeconds(2);
    // The throttle is still held, so only the time scale of 0 keeps the car in place, and it must
    // not move even slightly.
    EXPECT_EQ(d.body().position(), held);
    d.game->setTimeScale(1);
}

TEST(Vehicle, WithoutSettingsItIsSteeredWithTheButtons) {
    Drive d(R"({"objects": [
      {"name": "Car", "components": [{"type": "VehicleController"}]}
    ]})");
    EXPECT_EQ(d.car->steering(), VehicleController::Steering::Buttons);
    d.game->input().press("Throttle");
    d.game->input().press("SteerRight");
    // Full left tilt works against the right button, so ending up on the right proves that tilt is
    // ignored.
    d.game->input().setAxis("Tilt", -1);
    d.game->stepSeconds(1.5);
    EXPECT_GT(d.body().position().x, 0.5f);
}

TEST(Vehicle, TiltChosenOnADeviceWithoutASensorSteersWithTheButtonsAndSaysSo) {
    Drive d(trackScene(true));
    // The sensor is taken away after the scene has loaded, so the steering mode has to follow the
    // sensor's state and not just the scene's flag.
    d.game->runState<TiltSensor>().present = false;
    EXPECT_EQ(d.car->steering(), VehicleController::Steering::Buttons);
    Input& input = d.game->input();
    input.setAxis("Tilt", -1);  // a stale axis turns nothing
    input.press("Throttle");
    input.press("SteerRight");
    d.game->stepSeconds(1.5);
    EXPECT_GT(d.body().position().x, 0.5f);
    int told = 0;
    // Each matching line adds 1. The mode is asked for directly and the car is then driven for 1.5
    // s, yet the message may appear only once.
    for (const auto& line : d.game->log().lines()) told += line == "no tilt sensor: steer with the on-screen buttons";
    EXPECT_EQ(told, 1);
}

// Only the steering of the scheme in use is on the screen: a wheel or arrows
// that steer nothing are not offered to the thumb.
TEST(Vehicle, OnlyTheSteeringControlsOfTheSchemeInUseAreShown) {
    struct Case {
        const char* name;
        bool accelerometer, wheel, sensor;
        bool arrows, wheelShown;
    } cases[] = {
        {"buttons", false, false, true, true, false},
        {"wheel", false, true, true, false, true},
        {"tilt", true, false, true, false, false},
        {"tilt without a sensor: the arrows instead", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        Drive d(trackScene(c.accelerometer, c.wheel));
        GameObject* left = d.game->find("SteerLeft");
        GameObject* right = d.game->find("SteerRight");
        GameObject* wheel = d.game->find("SteeringWheel");
        ASSERT_TRUE(left && right && wheel);
        d.game->runState<TiltSensor>().present = c.sensor;
        d.game->stepFrames(1);
        EXPECT_EQ(left->activeSelf(), c.arrows) << c.name;
        EXPECT_EQ(right->activeSelf(), c.arrows) << c.name;
        EXPECT_EQ(wheel->activeSelf(), c.wheelShown) << c.name;
        // The page's tilt sensor answers only after the first touch: the arrows go then.
        if (c.accelerometer && !c.sensor) {
            d.game->runState<TiltSensor>().present = true;
            d.game->stepFrames(1);
            EXPECT_FALSE(left->activeSelf()) << c.name << ", the sensor found";
            EXPECT_FALSE(right->activeSelf()) << c.name << ", the sensor found";
            EXPECT_FALSE(wheel->activeSelf()) << c.name << ", the sensor found";
        }
    }
}

}  // namespace
}  // namespace fk::test
