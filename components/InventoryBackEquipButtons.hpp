#pragma once
// The Back and Equip buttons of the kit's inventory view.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class InventoryBackEquipButtons : public Component {
public:
    static void describe(TypeBuilder<InventoryBackEquipButtons>& t);

    enum class ButtonEnum { Back = 0, Equip = 1 };
    ButtonEnum buttonType = ButtonEnum::Back;

    void HandleButtonUp();
};

}  // namespace fk
