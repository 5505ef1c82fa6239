#pragma once
// A button of the language panel: it makes its language the game's language
// and closes the panel.
#include <string>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class SetLanguage : public Component {
public:
    static void describe(TypeBuilder<SetLanguage>& t);

    std::string _Language;  // one of the languages the localisation layer knows

    void OnClick();
    void ApplyLanguage();
};

}  // namespace fk
