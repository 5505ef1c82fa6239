#pragma once
// The first-person player: walks with "Horizontal" and "Vertical", turns with
// "Mouse X" (the body) and "Mouse Y" (the camera's pitch), while the
// interaction kit gives the player control. The body is an upright box of
// `radius` and `height` standing on the object's position; it slides along
// the solid box colliders of the scene instead of passing through them.
// Boxes no higher than `stepHeight` above the feet are floors and steps.
//
// Scene content: this component on the object tagged "Player", with the
// camera "First Person Camera" as a child, set as `camera`.
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class FirstPersonController : public Component {
public:
    static void describe(TypeBuilder<FirstPersonController>& t);

    Ref<GameObject> camera;
    float walkSpeed = 2.5f;  // units per second at full stick
    float lookSpeed = 2;     // degrees per unit of the look axes
    float radius = 0.3f;
    float height = 1.8f;
    float stepHeight = 0.35f;
    float pitchLimit = 80;  // degrees up and down

    void awake() override;
    void update() override;

    float pitch() const { return pitch_; }
    float yaw() const { return yaw_; }
    // Faces the body to `yaw` and tips the camera to `pitch` (degrees, down
    // positive, held within the pitch limit), as if the player had turned
    // there; the next turns go on from here.
    void setView(float yaw, float pitch);

private:
    void look();
    void walk();
    // How far the body may go from `from` along one axis before it touches a wall.
    float clearance(Vec3 from, int axis, float move) const;

    float yaw_ = 0;
    float pitch_ = 0;
};

}  // namespace fk
