#pragma once
// A paged grid of numbered level buttons: the stored count of unlocked levels
// opens the first buttons, and a button opens its level by build index with
// the truck driving across the loading overlay.
#include <cstdint>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/sequence.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Button;

class Exc_LevelSelection : public Component {
public:
    static void describe(TypeBuilder<Exc_LevelSelection>& t);

    static Ref<Exc_LevelSelection> Instance;

    Ref<GameObject> Levelpage1;
    Ref<GameObject> Levelpage2;
    int32_t totalLevels = 0;  // the most buttons the stored count may open, less one

private:
    int32_t unlockedLevels = 0;  // index of the highest open button

public:
    Ref<GameObject> loading;
    Sprite newImage;  // the picture of an open level button
    std::vector<Ref<Button>> levels;
    int32_t R = 0;  // build index that delay1 loads

    void awake() override;
    void start() override;

    void OpenLevel(int32_t a);
    void ButtonBack();
    void RightButton();
    void LeftButton();

private:
    Sequence delay1();

    void showLoading();
    void setActive(Ref<GameObject>& object, const char* field, bool active);
};

}  // namespace fk
