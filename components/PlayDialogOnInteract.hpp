#pragma once
// Starts a kit dialog when the player talks to the object ("Talk" from the
// kit's ray), unless one is running.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Dialog;

class PlayDialogOnInteract : public Component {
public:
    static void describe(TypeBuilder<PlayDialogOnInteract>& t);

    Ref<Dialog> dialog;

    void Talk();
};

}  // namespace fk
