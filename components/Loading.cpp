/*
 * Turns the referenced element about its z axis a little on each update.
 */
#include "components/Loading.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void Loading::describe(TypeBuilder<Loading>& t) {
    t.field("rectComponent", &Loading::rectComponent);
    t.field("rotateSpeed", &Loading::rotateSpeed);
}

void Loading::update() {
    RectTransform* spinner = rectComponent.get();
    if (!spinner) {
        reportMissing("rectComponent");
        return;
    }
    // Scaled by the frame's time to keep the speed even: 200 degrees per second over 0.02 s gives
    // 4 degrees.
    spinner->gameObject().rotateLocal({0, 0, rotateSpeed * engine().deltaTime()});
}

FK_REGISTER_COMPONENT(Loading);

}  // namespace fk
