#pragma once
// The one button-handler component of every screen: the main menu, the
// level selections and the in-level panels each carry one and bind the
// fields and handlers they use.
#include <cstdint>

#include "platform/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class uiscript : public Component {
public:
    static void describe(TypeBuilder<uiscript>& t);

    // The registered instance (read by the language buttons).
    static Ref<uiscript> Instance;

    Ref<GameObject> complete;  // level-complete panel
    Ref<GameObject> fail;      // level-failed panel
    Ref<GameObject> notes;
    Ref<GameObject> page01;
    Ref<GameObject> page02;
    Ref<GameObject> loading;
    Ref<GameObject> ExitPanel;
    Ref<GameObject> PausePanel;
    Ref<GameObject> EnergyPanel;
    Ref<GameObject> LanguagePanel;
    Ref<GameObject> Particle1;
    Ref<GameObject> Particle2;
    Ref<GameObject> Particle3;
    Ref<GameObject> Particle4;
    Ref<GameObject> Particle5;
    Ref<GameObject> Particle6;

private:
    int32_t i = 0;     // the energy panel toggle
    int32_t Name = 0;  // build index of the active scene, from the start step
};

}  // namespace fk
