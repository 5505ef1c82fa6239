#include "level/kit_prompts.hpp"

#include <algorithm>
#include <string>

#include "level/raycastscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"

namespace fk {

void PlayerRay::describe(TypeBuilder<PlayerRay>& t) {
    describeRay(t);
    t.handler("drawopen", &PlayerRay::drawopen);
}

// ---- the ray's steps -------------------------------------------------------------

void PlayerRay::update() {
    InteractionRay::update();
    // The hint says to tap the button: not while a panel over the game has
    // the buttons (the pause menu and its sound panel stop time, the
    // inventory holds the pause).
    const bool hintShown = kit::hidingPlace(engine()) != nullptr && engine().timeScale() > 0 && !paused();
    if (!hintLooked_) {
        hintLooked_ = true;
        const auto found = engine().scene().matchPath("HidingHint");
        if (!found.empty()) hidingHint_ = found.front()->ref();
    }
    if (GameObject* hint = hidingHint_.get(); hint && hint->activeSelf() != hintShown) hint->setActive(hintShown);
}

// Nothing in reach, or no control: everything but "pickup" goes, unless the
// level is over or interrupted.
void PlayerRay::onNothing() {
    // Hidden, the one thing to do is to come out.
    if (kit::hidingPlace(engine())) {
        offerSlide(true);
        return;
    }
    if (!paused()) {
        show("Opendoor1", Prompt::ImageAndButton, false);
        show("Opendoor2", Prompt::ImageAndButton, false);
        show("slide", Prompt::Slide, false);
        show("opendoor", Prompt::TouchButton, false);
        show("dialogs", Prompt::TouchButton, false);
        show("stairmenu", Prompt::TouchButton, false);
        show("openbox", Prompt::ActionButton, false);
    }
}

void PlayerRay::onLookAt(GameObject& object) {
    log(object.name());
    // A drawer: offered while any of the first four levels' objectives is still open.
    if (object.compareTag("Respawn")) {
        log("assign owi value ???");
        log(object.name());
        furniture_ = object.ref();
        const raycastscript* controller = raycastscript::Instance.get();
        for (int n = 1; n <= 4; ++n) {
            const bool current = engine().prefs().getInt(keys::level(n)) == 1;
            // Without a level controller there is no objective to wait for.
            const bool open = controller && !controller->objectiveDone(n);
            if (current || open) offerSlide(false);
        }
        furnitureKind_ = 1;
        log(std::to_string(furnitureKind_));
    }
    // A wardrobe: always offered.
    if (object.compareTag("elmari")) {
        log("assign owi value ???");
        offerSlide(true);
        log(object.name());
        furnitureKind_ = 2;
        furniture_ = object.ref();
        log(std::to_string(furnitureKind_));
    }
}

// The cases here only switch prompts on. Switching off is left to onNothing and onNoInteraction,
// and both leave "pickup" alone.
void PlayerRay::onInteraction(Interaction kind, GameObject& object) {
    switch (kind) {
        case Interaction::Inventory:
            log("key");
            show("pickup", Prompt::TouchButton, true);
            break;
        case Interaction::Observe: break;
        case Interaction::Interact:
            log("interactable object");
            show("opendoor", Prompt::TouchButton, true);
            break;
        case Interaction::ChangeLevel:
            log("change level");
            show("stairmenu", Prompt::TouchButton, true);
            break;
        case Interaction::Dialog:
            log("dialog button active karna hai ");
            show("dialogs", Prompt::TouchButton, true);
            break;
        case Interaction::ShowText:
            log("textfiles");
            show("dialogs", Prompt::TouchButton, true);
            break;
        case Interaction::Battery:
            log("batteries");
            show("pickup", Prompt::TouchButton, true);
            break;
        case Interaction::Door1: show("Opendoor1", Prompt::ImageAndButton, true); break;
        case Interaction::Door2: show("Opendoor2", Prompt::ImageAndButton, true); break;
        case Interaction::Door:
            log("open door");
            // An object with both Door and DragDoor gets the button, because Door is tested first;
            // a drag door without Door gets at most a log line.
            if (object.getComponent<Door>()) show("opendoor", Prompt::TouchButton, true);
            else if (object.getComponent<DragDoor>() && object.getComponent<Observable>()) log("drag door open");
            break;
        case Interaction::None: break;
    }
}

// Something in view that is none of the kit's (drawers and wardrobes too).
void PlayerRay::onNoInteraction() {
    if (paused()) return;
    if (kit::hidingPlace(engine())) offerSlide(true);
    show("Opendoor1", Prompt::ImageAndButton, false);
    show("Opendoor2", Prompt::ImageAndButton, false);
    log("har cheez bnd owi ");
    show("opendoor", Prompt::TouchButton, false);
    show("dialogs", Prompt::TouchButton, false);
    show("stairmenu", Prompt::TouchButton, false);
    resetPointer();
}

// ---- drawopen ----------------------------------------------------------------------

void PlayerRay::drawopen() {
    GameObject* object = furniture_.get();
    if (!object) {
        log("drawopen: no drawer or wardrobe looked at yet");
        return;
    }
    log(object->name());
    GameObject* parent = object->parent();
    GameObject* grandparent = parent ? parent->parent() : nullptr;
    Animator* animator = grandparent ? grandparent->getComponent<Animator>() : nullptr;
    if (animator) animator->play(furnitureKind_ == 1 ? "daraz" : "almarianim");
    else log("drawopen: \"" + object->path() + "\" has no animator two levels up");
    // A wardrobe (or a bed) is a hiding place: in through its doors, and out
    // again the same way. The button can stay lit while "pause" is 1 (the
    // prompts keep their state then), so a player without control, or one
    // who has walked away from the wardrobe, is not taken into it.
    if (furnitureKind_ == 2 && grandparent)
        if (GameObject* player = engine().findWithTag("Player")) {
            const KitState& kit = kit::state(engine());
            if (!kit.playerControl) log("drawopen: the player has no control; nobody hides");
            else if (kit::hidingPlace(engine())) kit::leaveHiding(engine(), *player);
            else if (distance(player->position(), object->position()) > reach + 1.5f)
                log("drawopen: \"" + object->path() + "\" is out of reach; nobody hides");
            else kit::hide(engine(), *player, *grandparent);
        }
    log(object->name());
}

// ---- prompts -------------------------------------------------------------------------

GameObject* PlayerRay::show(std::string_view name, Prompt prompt, bool shown) {
    GameObject* object = engine().find(name);
    bool found = object != nullptr;
    if (object) {
        Button* button = object->getComponent<Button>();
        Image* image = object->getComponent<Image>();
        switch (prompt) {
            case Prompt::TouchButton: found = touch::setShown(*object, shown); break;
            case Prompt::ImageAndButton:
                if (image) image->enabled = shown;
                if (button) button->enabled = shown;
                found = image && button;
                break;
            case Prompt::Slide:
            case Prompt::ActionButton:
                if (button) button->interactable = shown;
                if (image) image->enabled = shown;
                found = image && button;
                break;
        }
    }
    if (found || std::find(missing_.begin(), missing_.end(), name) != missing_.end()) return object;
    missing_.emplace_back(name);
    engine().log().warn("PlayerRay: the prompt \"" + std::string(name) +
                        "\" is missing from the scene or lacks its button or image; skipped");
    return object;
}

void PlayerRay::offerSlide(bool hiding) {
    if (GameObject* slide = show("slide", Prompt::Slide, true))
        if (Image* image = slide->getComponent<Image>()) image->sprite.name = hiding ? "ui/hide" : "ui/slide";
}

// Any value but 0 counts as paused. The pause key and the inventory view write it, and so do the
// raycastscript sequences that end a level or chapter.
bool PlayerRay::paused() { return engine().prefs().getInt(keys::pause) != 0; }

void PlayerRay::log(std::string_view line) { engine().log().write(line); }

FK_REGISTER_COMPONENT(PlayerRay);

}  // namespace fk
