/*
 * Passes a button press on to the text viewer that the kit's language manager holds, with
 * buttonType choosing between turning a page back, turning one forward and closing.
 */
#include "components/TextPageButtons.hpp"

#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void TextPageButtons::describe(TypeBuilder<TextPageButtons>& t) {
    t.enumField("buttonType", &TextPageButtons::buttonType, {"Back", "Next", "Exit"});
    t.handler("HandleButtonUp", &TextPageButtons::HandleButtonUp);
}

void TextPageButtons::HandleButtonUp() {
    // The viewer is looked up anew for every press.
    const KitLanguage* language = KitLanguage::find(engine());
    // A missing manager and a manager without a viewer both end as null, so the one check below
    // covers both.
    TextPageViewer* viewer = language ? language->viewer() : nullptr;
    if (!viewer) {
        reportMissing("the language manager's text viewer");
        return;
    }
    switch (buttonType) {
        case ButtonEnum::Back: viewer->previousPage(); break;
        case ButtonEnum::Next: viewer->nextPage(); break;
        case ButtonEnum::Exit: viewer->close(); break;
    }
}

FK_REGISTER_COMPONENT(TextPageButtons);

}  // namespace fk
