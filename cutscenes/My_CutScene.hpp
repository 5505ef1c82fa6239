#pragma once
// The monster cutscene: the monster goes through its chain of animations, a
// skip button shows after 5 s, and 80.7 s in the main menu takes over.
#include <string_view>

#include "platform/engine/object.hpp"
#include "platform/engine/sequence.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class My_CutScene : public Component {
public:
    static void describe(TypeBuilder<My_CutScene>& t);

    Ref<GameObject> skipBtn;

    void start() override;

    void SkipBtn();

private:
    Sequence delay1();
    void play(const char* state);
};

}  // namespace fk
