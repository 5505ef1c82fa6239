/*
 * Switches the game to the language named in _Language, has the texts shown again and hides the
 * menu's language panel. A language that is not available is logged, and both the language and the
 * panel stay as they were.
 */
#include "menus/SetLanguage.hpp"

#include "menus/uiscript.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"
#include "platform/engine/reflection.hpp"

namespace fk {

void SetLanguage::describe(TypeBuilder<SetLanguage>& t) {
    t.field("_Language", &SetLanguage::_Language);
    t.handler("OnClick", &SetLanguage::OnClick);
    t.handler("ApplyLanguage", &SetLanguage::ApplyLanguage);
}

void SetLanguage::OnClick() { ApplyLanguage(); }

void SetLanguage::ApplyLanguage() {
    Localization& localization = engine().localization();
    if (!localization.hasLanguage(_Language, /*allowDiscardRegion=*/true, /*initialize=*/true, /*skipDisabled=*/true)) {
        engine().log().warn("SetLanguage on \"" + gameObject().path() + "\": language \"" + _Language +
                            "\" is not available; the language stays \"" + localization.currentLanguage() + "\"");
        return;
    }
    // The old code has to be read before the switch; afterwards currentCode would no longer tell
    // showTexts which language was left.
    const std::string before = localization.currentCode();
    localization.setCurrentLanguage(_Language);
    engine().showTexts(before);
    // The switch is complete by now, so a missing menu or panel is reported and costs only the
    // closing.
    uiscript* menu = uiscript::Instance.get();
    if (!menu) return reportMissing("uiscript.Instance");
    if (!menu->LanguagePanel) return reportMissing("uiscript.Instance.LanguagePanel");
    menu->LanguagePanel->setActive(false);
}

FK_REGISTER_COMPONENT(SetLanguage);

}  // namespace fk
