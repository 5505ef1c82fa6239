#pragma once
// The game's rules on the interaction kit's ray: the on-screen prompt buttons
// for what is in view, the greying of the level controller's action button
// when nothing is, and the drawer and wardrobe action `drawopen`.
//
// The prompts are found by name at every use: the touch buttons "pickup",
// "opendoor", "stairmenu", "dialogs"; "Opendoor1", "Opendoor2" and "slide"
// (an image and a button each); the action button "openbox"; and the hint
// "HidingHint", shown while the player hides.
#include <string>
#include <string_view>
#include <vector>

#include "platform/kits/interaction_kit.hpp"

namespace fk {

template <class T>
class TypeBuilder;

class PlayerRay : public InteractionRay {
public:
    static void describe(TypeBuilder<PlayerRay>& t);

    // Plays the opening of the drawer or wardrobe last looked at.
    void drawopen();

    // The kit's ray, then the hint shown while the player hides.
    void update() override;

    GameObject* furniture() const { return furniture_.get(); }
    int furnitureKind() const { return furnitureKind_; }

protected:
    void onNothing() override;
    void onLookAt(GameObject& object) override;
    void onInteraction(Interaction kind, GameObject& object) override;
    void onNoInteraction() override;

private:
    enum class Prompt { TouchButton, ImageAndButton, Slide, ActionButton };
    // Shows or hides a prompt; the prompt's object, if the scene has it.
    GameObject* show(std::string_view name, Prompt prompt, bool shown);
    // The slide action, lit, with the icon of what it does: a hiding place
    // to get into or out of, or a drawer to pull out.
    void offerSlide(bool hiding);
    bool paused();
    void log(std::string_view line);

    Ref<GameObject> furniture_;
    int furnitureKind_ = 0;  // 1 drawer, 2 wardrobe
    std::vector<std::string> missing_;
    Ref<GameObject> hidingHint_;
    bool hintLooked_ = false;
};

}  // namespace fk
