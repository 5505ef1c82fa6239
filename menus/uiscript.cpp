#include "menus/uiscript.hpp"

#include "platform/reflection.hpp"

namespace fk {

Ref<uiscript> uiscript::Instance;

void uiscript::describe(TypeBuilder<uiscript>& t) {
    t.field("complete", &uiscript::complete);
    t.field("fail", &uiscript::fail);
    t.field("notes", &uiscript::notes);
    t.field("page01", &uiscript::page01);
    t.field("page02", &uiscript::page02);
    t.field("loading", &uiscript::loading);
    t.field("ExitPanel", &uiscript::ExitPanel);
    t.field("PausePanel", &uiscript::PausePanel);
    t.field("EnergyPanel", &uiscript::EnergyPanel);
    t.field("LanguagePanel", &uiscript::LanguagePanel);
    t.field("Particle1", &uiscript::Particle1);
    t.field("Particle2", &uiscript::Particle2);
    t.field("Particle3", &uiscript::Particle3);
    t.field("Particle4", &uiscript::Particle4);
    t.field("Particle5", &uiscript::Particle5);
    t.field("Particle6", &uiscript::Particle6);
}

FK_REGISTER_COMPONENT(uiscript);

}  // namespace fk
