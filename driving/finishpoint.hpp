#pragma once
// The finish line of a drive: when the player's vehicle enters its trigger
// volume, the level-complete panel shows, the driving controls go and
// chapter one starts over from its first level.
#include "menus/uiscript.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class finishpoint : public Component {
public:
    static void describe(TypeBuilder<finishpoint>& t);

    Ref<uiscript> script;     // its complete panel shows at the finish
    Ref<GameObject> gamepad;  // the on-screen driving controls

    void onTriggerEnter(Collider& other) override;
};

}  // namespace fk
