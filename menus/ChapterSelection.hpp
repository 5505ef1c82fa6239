#pragma once
// The chapter selection: a chapter chosen is stored and its level selection opens.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class ChapterSelection : public Component {
public:
    static void describe(TypeBuilder<ChapterSelection>& t);

    static Ref<ChapterSelection> Instance;

    void awake() override;

    void Ch1();
    void Ch2();
    void Back();
};

}  // namespace fk
