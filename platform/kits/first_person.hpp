#pragma once
// The first-person player: walks with "Horizontal" and "Vertical", turns with
// "Mouse X" (the body) and "Mouse Y" (the camera's pitch), while the
// interaction kit gives the player control. The body is an upright box of
// `radius` and `height` standing on the object's position; it slides along
// the solid box colliders of the scene instead of passing through them.
// Boxes no higher than `stepHeight` above the feet are floors and steps.
//
// Scene content: this component on the object tagged "Player", with the
// camera "First Person Camera" as a child, set as `camera`. What the player
// holds in view (the hand with the flashlight, a child of the camera) may be
// set as `carried`: it swings with the walk, `sway` metres at most, and
// settles back where the scene put it when the player stands still.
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
    Ref<GameObject> carried;
    float sway = 0.012f;    // metres the carried thing swings aside at most
    float stride = 1.3f;    // metres of walk to a swing there and back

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
    // Swings the carried thing by how far the body went this frame.
    void swing(float moved);

    float yaw_ = 0;
    float pitch_ = 0;
    Vec3 carriedRest_{};
    bool carriedKnown_ = false;
    float swingPhase_ = 0;  // radians along the stride
    float swingAmount_ = 0; // 0 standing, 1 in full stride
};

}  // namespace fk
