#pragma once
// The vehicle physics controller: a small, real drivable vehicle and the one
// settings object a driving scene shares between all its vehicles.
//
// The vehicle drives on the ground plane: throttle, brake (and reverse from a
// standstill), a speed limit, rolling resistance, front-wheel steering
// turning it about its up axis by its wheelbase, and the solid box colliders
// of the track standing in its way. Gravity is left to its rigidbody, when it
// has one; the body is also what lets trigger volumes (a finish line) see it.
//
// How the player steers comes from the scene's shared settings, read every
// frame, so a scene's start steps may still change them:
//   accelerometer flag on: the device's tilt, an input axis (the on-screen
//   buttons when the device has no tilt sensor, see TiltSensor);
//   steering-wheel flag on (accelerometer off): dragging the on-screen wheel;
//   both off: the on-screen left and right buttons.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object.hpp"

namespace fk {

class BoxCollider;

template <class T>
class TypeBuilder;

// Whether the device can tell its tilt: a run state the front end sets
// (engine.runState<TiltSensor>()). Headless runs and tests feed the tilt
// axis themselves, so it is there unless a front end says otherwise.
struct TiltSensor {
    bool present = true;
};

class VehicleSettings : public Component {
public:
    static void describe(TypeBuilder<VehicleSettings>& t);

    // The scene's shared settings: the first one to wake while none is live.
    static Ref<VehicleSettings> Instance;
    // The live shared settings, or null when the scene has none.
    static VehicleSettings* current() { return Instance.get(); }

    bool useAccelerometer = false;
    bool useSteeringWheel = false;

    // Every wake step runs before any start step, so the settings are in
    // place when the scene's components start.
    void awake() override;
};

class VehicleController : public Component {
public:
    static void describe(TypeBuilder<VehicleController>& t);

    // A box in the world, axis-aligned, as the vehicle meets the track's.
    struct Box {
        Vec3 min, max;
        Box moved(Vec3 by) const { return {min + by, max + by}; }
    };

    enum class Steering { Buttons, Tilt, Wheel };

    // Handling.
    float maxSpeed = 20;           // forward speed limit, units per second
    float maxReverseSpeed = 5;
    float acceleration = 6;        // with the throttle held, units per second squared
    float brakeDeceleration = 12;
    float coastDeceleration = 2;   // rolling resistance with neither pedal held
    float wheelbase = 2.5f;        // between the axles: the shorter, the tighter it turns
    float maxSteerAngle = 30;      // front wheels at full lock, degrees
    float buttonSteerRate = 3;     // full locks per second the buttons swing the wheels
    float tiltForFullLock = 0.5f;  // tilt axis value (sideways, in g) that gives full lock
    float wheelLockAngle = 180;    // on-screen wheel turn for full lock, degrees
    float wheelReturnRate = 360;   // degrees per second a released wheel turns back
    float stepHeight = 0.3f;       // colliders whose top is no higher than this above the bottom are driven over

    // Controls of the touch-controls layer, by name.
    std::string throttleControl = "Throttle";
    std::string brakeControl = "Brake";
    std::string leftControl = "SteerLeft";
    std::string rightControl = "SteerRight";
    std::string tiltAxis = "Tilt";
    std::string wheelControl = "SteeringWheel";          // held while the wheel is touched
    std::string wheelDragAxis = "SteeringWheel Drag";    // degrees the drag turned the wheel this frame
    // The on-screen wheel's picture, turned to the wheel's angle (optional).
    Ref<GameObject> wheelGraphic;

    void update() override;

    // Signed speed along the vehicle's forward direction (negative: reversing).
    float speed() const { return speed_; }
    // -1 full left ... 1 full right.
    float steer() const { return steer_; }
    float wheelAngle() const { return wheelAngle_; }
    // Whether the last move ran into a collider.
    bool blocked() const { return blocked_; }
    Steering steering() const;

private:
    void readSteering(float dt);
    // Shows only the on-screen steering of the scheme in use: the arrows for
    // the buttons, the wheel for the wheel, neither for the tilt.
    void showSteering();
    void drive(float dt);
    void turnAndMove(float dt);

    // Kept from frame to frame, so that driving allocates nothing once grown.
    std::vector<BoxCollider*> colliders_;
    std::vector<Box> obstacles_;

    float speed_ = 0;
    float steer_ = 0;
    float wheelAngle_ = 0;
    bool blocked_ = false;
    bool toldNoSensor_ = false;
    // The steering controls' objects, found on the first frame (a hidden one
    // is no longer found by name), and the scheme they were last shown for.
    bool controlsFound_ = false;
    std::weak_ptr<GameObject> leftObject_, rightObject_, wheelObject_;
    int shownSteering_ = -1;
};

}  // namespace fk
