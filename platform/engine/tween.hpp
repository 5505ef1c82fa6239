#pragma once
// Fire-and-forget tweens of an object's transform in scaled game time.
// Each tween takes its start value when its start delay is over, then eases
// to its end value with the one easing of the game (ease-out quadratic).
#include <memory>
#include <vector>

#include "platform/engine/math.hpp"

namespace fk {

class GameObject;

float defaultEase(float t);

class Tweens {
public:
    enum class Kind { Position, LocalPosition, LocalAxis, LocalRotation, Rotation, Scale };

    // Scaled time of the current frame; tweens created now count from it.
    double now() const { return now_; }
    void setNow(double now) { now_ = now; }

    void move(GameObject& object, Vec3 worldTarget, float duration, float delay = 0);
    void moveLocal(GameObject& object, Vec3 localTarget, float duration, float delay = 0);
    // One local coordinate: axis 0 = x, 1 = y, 2 = z.
    void moveLocalAxis(GameObject& object, int axis, float target, float duration, float delay = 0);
    void moveLocalX(GameObject& o, float v, float d, float delay = 0) { moveLocalAxis(o, 0, v, d, delay); }
    void moveLocalY(GameObject& o, float v, float d, float delay = 0) { moveLocalAxis(o, 1, v, d, delay); }
    void moveLocalZ(GameObject& o, float v, float d, float delay = 0) { moveLocalAxis(o, 2, v, d, delay); }
    // Rotations to Euler angles in degrees, the shortest way.
    void rotateLocal(GameObject& object, Vec3 eulerTarget, float duration, float delay = 0);
    void rotate(GameObject& object, Vec3 eulerTarget, float duration, float delay = 0);
    void scale(GameObject& object, Vec3 target, float duration, float delay = 0);

    // Moves every tween on; drops those that ended or whose object is gone.
    void advance();
    void clear() { tweens_.clear(); }
    // Drops the tweens of objects that did not survive a scene load.
    void dropOrphans();
    std::size_t running() const { return tweens_.size(); }

private:
    struct Tween {
        std::weak_ptr<GameObject> target;
        Kind kind;
        int axis = 0;
        Vec3 to{};
        Quat toRotation{};
        Vec3 from{};
        Quat fromRotation{};
        float duration = 0;
        float delay = 0;
        double createdAt = 0;
        bool started = false;
    };
    void add(GameObject& object, Kind kind, int axis, Vec3 to, float duration, float delay);
    static bool apply(Tween& tween, GameObject& object, double now);

    std::vector<Tween> tweens_;
    double now_ = 0;
};

}  // namespace fk
