#pragma once
// Starts a kit dialog as soon as the scene starts.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Dialog;

class PlayDialogOnStart : public Component {
public:
    static void describe(TypeBuilder<PlayDialogOnStart>& t);

    Ref<Dialog> dialog;

    void start() override;
};

}  // namespace fk
