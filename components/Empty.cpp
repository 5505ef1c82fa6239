#include "components/Empty.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

Ref<Empty> Empty::Instance;

void Empty::awake() {
    if (Instance) {
        // Switched off at once so that nothing of the copy starts or runs,
        // nor answers a lookup, before it goes at the end of the frame.
        gameObject().setActive(false);
        engine().destroy(gameObject());
        return;
    }
    Instance = ref<Empty>();
    engine().dontDestroyOnLoad(gameObject());
}

FK_REGISTER_COMPONENT(Empty);

}  // namespace fk
