/*
 * Sends "Play" to the referenced dialog's object at start and records in the kit's state who is
 * talking.
 */
#include "components/PlayDialogOnStart.hpp"

#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"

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
    // The talker recorded is this component's own object, not the dialog's.
    kit::state(engine()).currentDialog = gameObject().ref();
}

FK_REGISTER_COMPONENT(PlayDialogOnStart);

}  // namespace fk
