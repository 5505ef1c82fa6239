#include "components/RotDisk.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

void RotDisk::describe(TypeBuilder<RotDisk>& t) {
    t.field("sensitivity", &RotDisk::sensitivity);
    t.enumField("rotAxis", &RotDisk::rotAxis, {"X", "Y", "Z"});
}

void RotDisk::update() {
    if (touch::pointerWentDownOn(engine(), gameObject())) grabbed_ = true;
    if (grabbed_ && !engine().input().held(touch::pointer)) grabbed_ = false;
    if (grabbed_) drag();
}

void RotDisk::drag() {
    // 1. Up turns it back: the negated product. The finger's own movement:
    // the touch layer gives "Mouse Y" to the look area only while that is
    // held, and a finger on the disk is not on the look area.
    const float a = -(sensitivity * engine().input().axis("Mouse Y"));
    // 2. About its own axis.
    switch (rotAxis) {
        case RotAxisEnum::X: gameObject().rotateLocal({a, 0, 0}); break;
        case RotAxisEnum::Y: gameObject().rotateLocal({0, a, 0}); break;
        case RotAxisEnum::Z: gameObject().rotateLocal({0, 0, a}); break;
    }
}

FK_REGISTER_COMPONENT(RotDisk);

}  // namespace fk
