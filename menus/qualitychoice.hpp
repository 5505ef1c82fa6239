#pragma once
// The quality button of the settings panel: each press moves the stored
// picture quality on (Auto, Low, Medium, High, and round again) and the
// label shows the choice in the player's language. The front ends' renderer
// reads it; no rule of the game does.
#include <string>

#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Text;

class QualityChoice : public Component {
public:
    static void describe(TypeBuilder<QualityChoice>& t);

    Ref<Text> label;  // "Quality: Auto"

    void start() override;
    // A language chosen while the label is up (the main menu's language
    // panel) shows it at once in the new one.
    void update() override;
    void NextQuality();

private:
    void show();
    std::string shownIn_;  // the language code the label was last written in
};

}  // namespace fk
