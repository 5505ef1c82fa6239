#pragma once
// The level-complete panel as the end of a chapter shows it: over the view
// the chapter ends on, the panel says that the chapter is over instead of
// that a level is. Only what the panel shows changes; what its buttons do
// and what the chapter's end stores stay the same.
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class ChapterEndPanel : public Component {
public:
    static void describe(TypeBuilder<ChapterEndPanel>& t);

    Ref<GameObject> endView;       // the view the chapter ends on (the level controller's `Empty`)
    Ref<GameObject> levelWords;    // what the panel says at the end of a level
    Ref<GameObject> chapterWords;  // what it says at the end of a chapter

    void awake() override;
    void start() override;
    void update() override;

private:
    void showWords();
};

}  // namespace fk
