#pragma once
// The Back, Next and Exit buttons of the kit's text-page viewer.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class TextPageButtons : public Component {
public:
    static void describe(TypeBuilder<TextPageButtons>& t);

    enum class ButtonEnum { Back = 0, Next = 1, Exit = 2 };
    ButtonEnum buttonType = ButtonEnum::Back;

    void HandleButtonUp();
};

}  // namespace fk
