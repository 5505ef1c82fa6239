#include "level/chapter_end_panel.hpp"

#include "platform/engine/reflection.hpp"

namespace fk {

void ChapterEndPanel::describe(TypeBuilder<ChapterEndPanel>& t) {
    t.field("endView", &ChapterEndPanel::endView);
    t.field("levelWords", &ChapterEndPanel::levelWords);
    t.field("chapterWords", &ChapterEndPanel::chapterWords);
}

// From the moment the panel is shown: it is drawn in the frame it is shown.
void ChapterEndPanel::awake() { showWords(); }
void ChapterEndPanel::start() { showWords(); }
void ChapterEndPanel::update() { showWords(); }

void ChapterEndPanel::showWords() {
    GameObject* view = endView.get();
    const bool chapterOver = view && view->activeInHierarchy();
    if (GameObject* words = chapterWords.get()) words->setActive(chapterOver);
    else reportMissing("chapterWords");
    if (GameObject* words = levelWords.get()) words->setActive(!chapterOver);
    else reportMissing("levelWords");
}

FK_REGISTER_COMPONENT(ChapterEndPanel);

}  // namespace fk
