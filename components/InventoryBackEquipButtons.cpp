/*
 * Carries out a press of an inventory button: buttonType decides whether the kit clears what is
 * equipped or equips the selected item, and the log notes which.
 */
#include "components/InventoryBackEquipButtons.hpp"

#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void InventoryBackEquipButtons::describe(TypeBuilder<InventoryBackEquipButtons>& t) {
    // The labels follow the enumerators' order, Back 0 and Equip 1; change both lists together.
    t.enumField("buttonType", &InventoryBackEquipButtons::buttonType, {"Back", "Equip"});
    t.handler("HandleButtonUp", &InventoryBackEquipButtons::HandleButtonUp);
}

void InventoryBackEquipButtons::HandleButtonUp() {
    // 1. Back: nothing selected, nothing equipped; the view stays open.
    if (buttonType == ButtonEnum::Back) {
        kit::clearEquip(engine());
        engine().log().write("inventory back");
    }
    // 2. Equip: the selected item.
    if (buttonType == ButtonEnum::Equip) {
        kit::equipSelected(engine());
        engine().log().write("inventory");
    }
}

FK_REGISTER_COMPONENT(InventoryBackEquipButtons);

}  // namespace fk
