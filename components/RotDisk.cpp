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
    // 1. Up turns it back: the negated product.
    const float a = -(sensitivity * touch::axis(engine(), "Mouse Y"));
    // 2. About its own axis.
    switch (rotAxis) {
        case RotAxisEnum::X: gameObject().rotateLocal({a, 0, 0}); break;
        case RotAxisEnum::Y: gameObject().rotateLocal({0, a, 0}); break;
        case RotAxisEnum::Z: gameObject().rotateLocal({0, 0, a}); break;
    }
}

FK_REGISTER_COMPONENT(RotDisk);

}  // namespace fk
