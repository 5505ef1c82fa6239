#include "components/PlayDialogOnInteract.hpp"

#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void PlayDialogOnInteract::describe(TypeBuilder<PlayDialogOnInteract>& t) {
    t.field("dialog", &PlayDialogOnInteract::dialog);
    t.handler("Talk", &PlayDialogOnInteract::Talk);
}

void PlayDialogOnInteract::Talk() {
    // 1. Nothing to play.
    Dialog* d = dialog.get();
    if (!d) return;
    // 2. One dialog at a time.
    KitState& kit = kit::state(engine());
    if (kit.dialogRunning()) return;
    // 3. Play it, and mark this object as the one talking.
    d->gameObject().sendMessage("Play");
    kit.currentDialog = gameObject().ref();
}

FK_REGISTER_COMPONENT(PlayDialogOnInteract);

}  // namespace fk
