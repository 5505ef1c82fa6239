#pragma once
// The difficulty button of the settings panel and of the chapter selection:
// each press moves the stored difficulty on (Easy, Normal, Hard, and round
// again) and the label shows the choice in the player's language. The
// monster of the next level started reads it; nothing else does.
#include <string>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Text;

class DifficultyChoice : public Component {
public:
    static void describe(TypeBuilder<DifficultyChoice>& t);

    Ref<Text> label;  // "Difficulty: Normal"

    void start() override;
    // A language chosen while the label is up (the main menu's language
    // panel) shows it at once in the new one.
    void update() override;
    void NextDifficulty();

private:
    void show();
    std::string shownIn_;  // the language code the label was last written in
};

}  // namespace fk
