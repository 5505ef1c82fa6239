#include "components/PlayDialogOnStart.hpp"

#include "platform/engine.hpp"
#include "platform/interaction_kit.hpp"
#include "platform/kit_objects.hpp"
#include "platform/reflection.hpp"

namespace fk {

void PlayDialogOnStart::describe(TypeBuilder<PlayDialogOnStart>& t) {
    t.field("dialog", &PlayDialogOnStart::dialog);
}

void PlayDialogOnStart::start() {
    Dialog* d = dialog.get();
    if (!d) {
        reportMissing("dialog");
        return;
    }
    d->gameObject().sendMessage("Play");
    kit::state(engine()).currentDialog = gameObject().ref();
}

FK_REGISTER_COMPONENT(PlayDialogOnStart);

}  // namespace fk
