/*
 * Drives a vehicle one frame at a time from held controls and input axes, and keeps it out of the
 * solid boxes of its scene. Each update first shows the on-screen controls of the current steering
 * scheme. If time has passed, it then turns input into a steering share, the pedals into a signed
 * speed, and both into a turn and a move. That order matters, because the move uses the steering
 * and speed worked out in the same frame. The shared settings object chooses the scheme, and it is
 * asked again on each frame, so a change takes effect without any reset.
 */
#include "platform/kits/vehicle.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

namespace {

constexpr float degreesToRadians = 3.14159265358979f / 180.0f;

using Box = VehicleController::Box;

// Side faces that only touch do not block; the height test lets the vehicle
// stand on the ground and roll over kerbs.
bool blocks(const Box& obstacle, const Box& vehicle, float stepHeight) {
    // All six tests are strict and all must hold, so an obstacle wholly above the vehicle's top
    // does not block. With the bottom at 0 and a stepHeight of 0.3, a kerb with its top at 0.2 is
    // ignored, while one with its top at 0.5 blocks if it overlaps on the ground plane.
    return obstacle.min.x < vehicle.max.x && vehicle.min.x < obstacle.max.x && obstacle.min.z < vehicle.max.z &&
           vehicle.min.z < obstacle.max.z && obstacle.max.y > vehicle.min.y + stepHeight &&
           obstacle.min.y < vehicle.max.y;
}

// The root counts as part of itself, so colliders on the vehicle's own object are matched as well
// as those on its children at any depth.
bool isPartOf(const GameObject& object, const GameObject& root) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// Lands exactly on the target instead of overshooting it, which is why a coasting vehicle reaches
// a speed of exactly 0. From 0.05 towards 0 with a step of 0.2 the result is 0, not -0.15. The
// step must not be negative, or the value would move away from the target.
float moveTowards(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

// The vehicle's own solid boxes, as one bound; without any it is a point.
Box ownBounds(const GameObject& self, const std::vector<BoxCollider*>& colliders) {
    bool any = false;
    // Both corners start at the object's position. This zero-sized box still works in blocks(),
    // which then asks whether the point lies inside an obstacle.
    Box bounds{self.position(), self.position()};
    for (BoxCollider* c : colliders) {
        // Triggers are left out because they do not stop anything, so a large trigger volume on
        // the vehicle must not widen its bounds.
        if (c->isTrigger || !isPartOf(c->gameObject(), self)) continue;
        Box b;
        c->worldBounds(b.min, b.max);
        // The first box replaces the starting point. Merging with the point instead would stretch
        // the bounds whenever the object's position lies outside its colliders.
        if (!any) bounds = b;
        bounds = {{std::min(bounds.min.x, b.min.x), std::min(bounds.min.y, b.min.y), std::min(bounds.min.z, b.min.z)},
                  {std::max(bounds.max.x, b.max.x), std::max(bounds.max.y, b.max.y), std::max(bounds.max.z, b.max.z)}};
        any = true;
    }
    return bounds;
}

}  // namespace

// ---- VehicleSettings -------------------------------------------------------------

Ref<VehicleSettings> VehicleSettings::Instance;

void VehicleSettings::describe(TypeBuilder<VehicleSettings>& t) {
    t.field("useAccelerometer", &VehicleSettings::useAccelerometer);
    t.field("useSteeringWheel", &VehicleSettings::useSteeringWheel);
}

void VehicleSettings::awake() {
    // A second settings object that wakes while the first is live changes nothing, and its flags
    // are not the ones current() gives.
    if (!Instance) Instance = ref<VehicleSettings>();
}

FK_REGISTER_COMPONENT(VehicleSettings);

// ---- VehicleController -------------------------------------------------------------

void VehicleController::describe(TypeBuilder<VehicleController>& t) {
    t.field("maxSpeed", &VehicleController::maxSpeed);
    t.field("maxReverseSpeed", &VehicleController::maxReverseSpeed);
    t.field("acceleration", &VehicleController::acceleration);
    t.field("brakeDeceleration", &VehicleController::brakeDeceleration);
    t.field("coastDeceleration", &VehicleController::coastDeceleration);
    t.field("wheelbase", &VehicleController::wheelbase);
    t.field("maxSteerAngle", &VehicleController::maxSteerAngle);
    t.field("buttonSteerRate", &VehicleController::buttonSteerRate);
    t.field("tiltForFullLock", &VehicleController::tiltForFullLock);
    t.field("wheelLockAngle", &VehicleController::wheelLockAngle);
    t.field("wheelReturnRate", &VehicleController::wheelReturnRate);
    t.field("stepHeight", &VehicleController::stepHeight);
    t.field("throttleControl", &VehicleController::throttleControl);
    t.field("brakeControl", &VehicleController::brakeControl);
    t.field("leftControl", &VehicleController::leftControl);
    t.field("rightControl", &VehicleController::rightControl);
    t.field("tiltAxis", &VehicleController::tiltAxis);
    t.field("wheelControl", &VehicleController::wheelControl);
    t.field("wheelDragAxis", &VehicleController::wheelDragAxis);
    t.field("wheelGraphic", &VehicleController::wheelGraphic);
}

// The accelerometer flag is tested first and wins when both flags are on. Without a sensor it
// falls back to the buttons even if the steering-wheel flag is also set.
VehicleController::Steering VehicleController::steering() const {
    const VehicleSettings* settings = VehicleSettings::current();
    if (!settings) return Steering::Buttons;
    if (settings->useAccelerometer)
        return engine().runState<TiltSensor>().present ? Steering::Tilt : Steering::Buttons;
    if (settings->useSteeringWheel) return Steering::Wheel;
    return Steering::Buttons;
}

void VehicleController::showSteering() {
    // The lookup happens once, whether or not it finds anything, so a control that appears under
    // its name later is not picked up. An empty name skips the search and leaves an expired
    // pointer, which show() passes over.
    if (!controlsFound_) {
        controlsFound_ = true;
        auto weak = [&](const std::string& name) {
            GameObject* o = name.empty() ? nullptr : engine().find(name);
            return o ? o->weak_from_this() : std::weak_ptr<GameObject>();
        };
        leftObject_ = weak(leftControl);
        rightObject_ = weak(rightControl);
        wheelObject_ = weak(wheelControl);
    }
    const Steering now = steering();
    // shownSteering_ starts at -1, which equals no scheme, so the first call always applies the
    // visibility. After that the objects are touched only when the scheme changes, and their
    // active state can be set from elsewhere in between.
    if (static_cast<int>(now) == shownSteering_) return;
    shownSteering_ = static_cast<int>(now);
    auto show = [](const std::weak_ptr<GameObject>& w, bool on) {
        if (auto o = w.lock()) o->setActive(on);
    };
    show(leftObject_, now == Steering::Buttons);
    show(rightObject_, now == Steering::Buttons);
    show(wheelObject_, now == Steering::Wheel);
}

void VehicleController::update() {
    // Comes before the time test so that a scheme changed during a pause is shown at once.
    showSteering();
    // Scaled time: a paused game holds the vehicle where it is.
    const float dt = engine().deltaTime();
    if (dt <= 0) return;
    readSteering(dt);
    drive(dt);
    turnAndMove(dt);
}

void VehicleController::readSteering(float dt) {
    const Input& input = engine().input();
    const VehicleSettings* settings = VehicleSettings::current();
    // With the accelerometer flag on, steering() gives Buttons only when the sensor is absent. The
    // flag toldNoSensor_ limits the message to once per controller instead of once per frame.
    if (settings && settings->useAccelerometer && steering() == Steering::Buttons && !toldNoSensor_) {
        toldNoSensor_ = true;
        engine().log().write("no tilt sensor: steer with the on-screen buttons");
    }
    switch (steering()) {
        case Steering::Tilt: {
            // A setting of zero or less is replaced by 1, which avoids a division by zero. With
            // the default 0.5, a tilt of 0.25 gives a steer_ of 0.5, and anything past 0.5 stays
            // at full lock.
            const float lock = tiltForFullLock > 0 ? tiltForFullLock : 1.0f;
            steer_ = std::clamp(input.axis(tiltAxis) / lock, -1.0f, 1.0f);
            // Levels the wheel picture, and makes a later switch to the wheel scheme start from
            // the centre.
            wheelAngle_ = 0;
            break;
        }
        case Steering::Wheel: {
            // The lock must be positive here for a second reason: it is also the clamp's upper
            // bound, and std::clamp needs its lower bound not to exceed the upper one.
            const float lock = wheelLockAngle > 0 ? wheelLockAngle : 1.0f;
            // The drag is already an amount for this frame, so it is not multiplied by dt, while
            // the return of a released wheel is a rate and is. Clamping the stored angle means
            // that dragging back from the lock responds at once, with no excess to unwind.
            if (input.held(wheelControl))
                wheelAngle_ = std::clamp(wheelAngle_ + input.axis(wheelDragAxis), -lock, lock);
            else
                wheelAngle_ = moveTowards(wheelAngle_, 0, wheelReturnRate * dt);
            // With a lock of 180 degrees, a wheel turned 90 degrees gives a steer_ of 0.5.
            steer_ = wheelAngle_ / lock;
            break;
        }
        case Steering::Buttons: {
            // Left and right held together cancel to 0, so the wheels swing back to the middle as
            // if neither were held. At the default rate of 3, going from the middle to full lock
            // takes a third of a second.
            const float target = (input.held(rightControl) ? 1.0f : 0.0f) - (input.held(leftControl) ? 1.0f : 0.0f);
            steer_ = moveTowards(steer_, target, buttonSteerRate * dt);
            wheelAngle_ = 0;
            break;
        }
    }
    // Turning right is clockwise on the screen.
    if (GameObject* picture = wheelGraphic.get()) picture->setLocalEulerAngles({0, 0, -wheelAngle_});
}

// Turns the two pedals into a change of speed_. A change of direction always stops at 0 for a
// frame: at -1 with the throttle held, a dt of 0.1 and a brakeDeceleration of 12, the sum is 0.2,
// which min() cuts to 0. Acceleration forwards begins on the next frame.
void VehicleController::drive(float dt) {
    const Input& input = engine().input();
    const bool throttle = input.held(throttleControl);
    const bool brake = input.held(brakeControl);
    // Each pedal counts only when the other is up. Both held together fall through to the last
    // branch, and the vehicle coasts.
    if (throttle && !brake) {
        // Throttle while rolling backwards brakes first.
        speed_ = speed_ < 0 ? std::min(0.0f, speed_ + brakeDeceleration * dt) : speed_ + acceleration * dt;
    } else if (brake && !throttle) {
        // Brake down to a standstill, then reverse.
        speed_ = speed_ > 0 ? std::max(0.0f, speed_ - brakeDeceleration * dt) : speed_ - acceleration * dt;
    } else {
        speed_ = moveTowards(speed_, 0, coastDeceleration * dt);
    }
    // The max() calls turn a negative limit into 0, which keeps the clamp's lower bound from
    // rising above its upper one. A maxReverseSpeed of 0 therefore means no reversing at all.
    speed_ = std::clamp(speed_, -std::max(0.0f, maxReverseSpeed), std::max(0.0f, maxSpeed));
}

// Tries the turn first and then the move, so the step follows the new heading. The transform is
// changed for the turn and put back if it does not fit, whereas the move is tested on shifted
// boxes and applied once at the end.
void VehicleController::turnAndMove(float dt) {
    GameObject& self = gameObject();
    // Cleared before the early return, so a vehicle at rest does not go on reporting an old
    // collision.
    blocked_ = false;
    if (auto* body = self.getComponent<Rigidbody>()) {
        // The body only falls; the vehicle moves itself over the ground.
        body->velocity.x = 0;
        body->velocity.z = 0;
    }
    // An exact comparison is enough because drive() stops precisely on 0. It also means a standing
    // vehicle cannot turn and does not gather any colliders.
    if (speed_ == 0) return;

    std::vector<BoxCollider*>& colliders = colliders_;
    // The list keeps its capacity but not its contents. The raw pointers are gathered again on
    // each moving frame, so they must not be read before this refill, as a collider may have gone
    // since.
    colliders.clear();
    self.scene().forEachEnabled<BoxCollider>([&](BoxCollider& c) { colliders.push_back(&c); });
    // Measured before anything moves, since it decides which obstacles the vehicle already
    // overlaps and may leave.
    const Box start = ownBounds(self, colliders);
    obstacles_.clear();
    for (BoxCollider* c : colliders) {
        if (c->isTrigger || isPartOf(c->gameObject(), self)) continue;
        Box b;
        c->worldBounds(b.min, b.max);
        // One the vehicle already stands in (placed there) does not hold it: it may drive out.
        if (!blocks(b, start, stepHeight)) obstacles_.push_back(b);
    }
    // Tests a candidate box against the obstacles kept for this frame. With none kept it is true,
    // so the vehicle moves freely.
    auto free = [&](const Box& at) {
        return std::none_of(obstacles_.begin(), obstacles_.end(), [&](const Box& o) { return blocks(o, at, stepHeight); });
    };

    // Bicycle model: the yaw rate follows from speed, steering angle and wheelbase.
    const float wheelAngle = steer_ * maxSteerAngle * degreesToRadians;
    // At speed 10 with 30 degrees of lock and a wheelbase of 2.5, this is 10 * 0.577 / 2.5, about
    // 2.31 radians per second. A negative speed flips the sign, so reversing turns the vehicle the
    // other way. The floor of 0.01 prevents a division by zero.
    const float yawRate = speed_ * std::tan(wheelAngle) / std::max(wheelbase, 0.01f);
    // Back to degrees for axisAngle: 2.31 radians per second over 0.02 seconds is about 2.65
    // degrees.
    const float yaw = yawRate * dt / degreesToRadians;
    if (yaw != 0) {
        const Quat before = self.rotation();
        self.setRotation(Quat::axisAngle({0, 1, 0}, yaw) * before);
        // The rotation has to be set before this test, because the bounds are read from the
        // colliders' world boxes. These are axis-aligned, so a long vehicle's bounds widen as it
        // turns away from an axis, and a turn beside a wall can be refused. The old rotation then
        // returns and the move continues along the old heading.
        if (!free(ownBounds(self, colliders))) {
            self.setRotation(before);
            blocked_ = true;
        }
    }

    Vec3 heading = self.forward();
    // Flattened and then normalized so that a pitched vehicle still covers its full speed over the
    // ground.
    heading.y = 0;
    heading = normalized(heading);
    const Vec3 wanted = heading * (speed_ * dt);
    // Each ground axis on its own, so that a vehicle meeting a wall at an
    // angle slides along it.
    const Box from = ownBounds(self, colliders);
    Vec3 moved{};
    // Index 0 is x and 2 is z. Height is skipped, so this step never lifts or lowers the vehicle.
    for (int axis : {0, 2}) {
        Vec3 step{};
        step[axis] = wanted[axis];
        // An axis with nothing to move is passed over, so it can neither be refused nor mark the
        // vehicle as blocked.
        if (step[axis] == 0) continue;
        // The z step is tested on top of an accepted x step, so the two together cannot end inside
        // a corner that each alone would miss. If 0.3 along x is refused and 0.4 along z is free,
        // the vehicle moves 0.4 along z, is marked blocked and keeps its speed_.
        if (free(from.moved(moved + step))) moved += step;
        else blocked_ = true;
    }
    // Head-on it stops dead; at an angle it scrapes along at the share of its
    // speed that runs along the wall.
    if (blocked_ && moved == Vec3{}) speed_ = 0;
    self.setPosition(self.position() + moved);
}

FK_REGISTER_COMPONENT(VehicleController);

}  // namespace fk
