/*
 * Turns what the player faces and presses into messages to objects and switches in one run-wide
 * KitState. The ray casts each frame, sorts the object hit by its tag, updates the pointer and
 * hint, then messages the object when the matching control is released. The control manager flips
 * the view and pause flags, and the inventory manager reads the view flags to show or hide its
 * objects. Both go through the functions in `kit`, which change the slot indexes, the player's
 * control and the time scale together.
 */
#include "platform/kits/interaction_kit.hpp"

#include "platform/services/localization.hpp"

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

// ---- the run's state ---------------------------------------------------------

bool KitState::dialogRunning() const {
    // A set reference alone does not mean a dialog is running: its own playing() decides, and an
    // empty reference counts as not running.
    const Dialog* dialog = playingDialog.get();
    return dialog && dialog->playing();
}

namespace kit {

KitState& state(Engine& engine) { return engine.runState<KitState>(); }

// The entry is taken by value, so a caller that moved its item in does not get it back when the
// answer is false. With 12 slots, the twelfth item goes in and the thirteenth is refused.
bool obtain(Engine& engine, InventoryEntry entry) {
    KitState& s = state(engine);
    if (static_cast<int32_t>(s.items.size()) >= s.slotCount) return false;
    s.items.push_back(std::move(entry));
    return true;
}

void emptyInventory(Engine& engine) {
    KitState& s = state(engine);
    s.items.clear();
    // The selected and equipped slots are indexes into `items`, so they must not outlive its
    // contents.
    clearEquip(engine);
}

void clearEquip(Engine& engine) {
    KitState& s = state(engine);
    s.selectedSlot = -1;
    s.equippedName.clear();
    s.equippedSlot = -1;
}

// `open` has to be one of the two flags inside KitState itself: the function flips it through the
// reference, then reads both flags again to see whether any view is open.
void toggleView(Engine& engine, bool& open) {
    KitState& s = state(engine);
    const bool wasOpen = s.listViewOpen || s.spriteViewOpen;
    open = !open;
    s.screenLocked = !s.screenLocked;
    s.playerControl = !s.playerControl;
    clearEquip(engine);
    const bool isOpen = s.listViewOpen || s.spriteViewOpen;
    // Only the first view to open saves the time scale, and only the last to shut restores it. At
    // scale 1, opening the list saves 1 and sets 0; opening the sprite view on top saves nothing,
    // otherwise the stored value would become 0 and the game would stay frozen.
    if (isOpen && !wasOpen) {
        s.timeScaleBeforeViews = engine.timeScale();
        engine.setTimeScale(0);
    } else if (wasOpen && !isOpen) {
        engine.setTimeScale(s.timeScaleBeforeViews);
    }
}

// Goes through toggleView instead of clearing the flags, so that control, screen lock and time
// scale turn back too. The checks matter, since toggling a shut view would open it.
void closeViews(Engine& engine) {
    KitState& s = state(engine);
    if (s.spriteViewOpen) toggleView(engine, s.spriteViewOpen);
    if (s.listViewOpen) toggleView(engine, s.listViewOpen);
}

void equipSelected(Engine& engine) {
    KitState& s = state(engine);
    // Without a valid selection the earlier equipment stays as it was.
    if (s.selectedSlot < 0 || s.selectedSlot >= static_cast<int32_t>(s.items.size())) return;
    s.equippedSlot = s.selectedSlot;
    s.equippedName = s.items[static_cast<std::size_t>(s.selectedSlot)].name;
}

}  // namespace kit

// ---- KitLanguage -------------------------------------------------------------

void KitLanguage::describe(TypeBuilder<KitLanguage>& t) {
    t.field("language", &KitLanguage::language);
    t.field("textViewer", &KitLanguage::textViewer);
    t.field("pickUpHints", &KitLanguage::pickUpHints);
    t.field("observeHints", &KitLanguage::observeHints);
    t.field("useHints", &KitLanguage::useHints);
    t.field("changeLevelHints", &KitLanguage::changeLevelHints);
    t.field("talkHints", &KitLanguage::talkHints);
    t.field("readHints", &KitLanguage::readHints);
    t.field("openHints", &KitLanguage::openHints);
    t.field("languageCodes", &KitLanguage::languageCodes);
}

void KitLanguage::awake() {
    // With no codes listed, the index set on the component stands.
    if (languageCodes.empty()) return;
    const std::string& current = engine().localization().currentCode();
    const auto indexOf = [&](std::string_view code) -> int32_t {
        for (std::size_t i = 0; i < languageCodes.size(); ++i)
            if (languageCodes[i] == code) return static_cast<int32_t>(i);
        return -1;
    };
    // Tries the full code, then the part before the hyphen, then the fallback. With codes "en" and
    // "pt", a current "pt-BR" misses at first and then gives index 1. A code without a hyphen is
    // just searched twice. If all three miss, `language` keeps its value.
    int32_t found = indexOf(current);
    if (found < 0) found = indexOf(current.substr(0, current.find('-')));  // "pt-BR" -> "pt"
    if (found < 0) found = indexOf(Localization::fallbackCode);
    if (found >= 0) language = found;
}

KitLanguage* KitLanguage::find(Engine& engine) {
    if (!engine.hasScene()) return nullptr;
    KitLanguage* first = nullptr;
    engine.scene().forEachEnabled<KitLanguage>([&](KitLanguage& language) {
        // The visit runs over all enabled managers, so this check keeps the first and ignores
        // later ones.
        if (!first) first = &language;
    });
    return first;
}

TextPageViewer* KitLanguage::viewer() const {
    GameObject* object = textViewer.get();
    return object ? object->getComponent<TextPageViewer>() : nullptr;
}

FK_REGISTER_COMPONENT(KitLanguage);

// ---- the ray -------------------------------------------------------------------

Interaction interactionOf(const GameObject& object) {
    static const std::pair<const char*, Interaction> tags[] = {
        {"InventoryObject", Interaction::Inventory}, {"ObserveObject", Interaction::Observe},
        {"InteractObject", Interaction::Interact},   {"ChangeLevelObject", Interaction::ChangeLevel},
        {"DialogObject", Interaction::Dialog},       {"ShowTextObject", Interaction::ShowText},
        {"BatteryObject", Interaction::Battery},     {"DoorObject1", Interaction::Door1},
        {"DoorObject2", Interaction::Door2},         {"DoorObject", Interaction::Door}};
    // The first matching row wins; an object with none of these tags is left to onNoInteraction.
    for (const auto& [tag, kind] : tags)
        if (object.compareTag(tag)) return kind;
    return Interaction::None;
}

void InteractionRay::describe(TypeBuilder<InteractionRay>& t) { describeRay(t); }

void InteractionRay::update() {
    KitState& kit = kit::state(engine());
    // Cleared every frame before anything else, because only deliver() sets it again; otherwise
    // the view would stay still after the door is let go.
    kit.draggingDoor = false;
    const GameObject& self = gameObject();
    const Ray ray{self.position(), normalized(self.forward())};
    engine().debugLines().ray(ray.origin, ray.direction * reach, Color{0, 1, 0, 1});
    const auto hit = engine().raycast(ray, reach);
    if (!hit || !kit.playerControl) {
        // The hook runs before the reset, so it can still read last frame's target(), but any
        // pointer icon or hint text it sets is overwritten by resetPointer().
        onNothing();
        resetPointer();
        target_.reset();
        kind_ = Interaction::None;
        return;
    }
    GameObject& object = *hit->object;
    onLookAt(object);
    const Interaction kind = interactionOf(object);
    if (kind == Interaction::None) {
        target_.reset();
        kind_ = Interaction::None;
        // Here the target is already empty when the hook runs. An override that does not call
        // resetPointer() leaves the previous object's icon and hint on screen.
        onNoInteraction();
        return;
    }
    // During this hook target() still gives the previous frame's object; the new one is the
    // argument. handOver() must come before deliver(), which switches on the `kind_` it stores.
    onInteraction(kind, object);
    handOver(kind, object);
    deliver(object);
}

void InteractionRay::resetPointer() {
    if (Image* image = pointer.get()) image->sprite = standardIcon;
    if (Text* text = hint.get()) text->text.clear();
}

void InteractionRay::handOver(Interaction kind, GameObject& object) {
    target_ = object.ref();
    kind_ = kind;
    if (Image* image = pointer.get()) image->sprite = interactIcon;
    Text* text = hint.get();
    if (!text) return;
    // Emptied first, so that a missing language manager or hint list leaves no text from the
    // object seen before.
    text->text.clear();
    const KitLanguage* language = KitLanguage::find(engine());
    if (!language) return;
    const std::vector<std::string>* hints = nullptr;
    switch (kind) {
        case Interaction::Inventory:
        case Interaction::Battery: hints = &language->pickUpHints; break;
        case Interaction::Observe: hints = &language->observeHints; break;
        case Interaction::Interact: hints = &language->useHints; break;
        case Interaction::ChangeLevel: hints = &language->changeLevelHints; break;
        case Interaction::Dialog: hints = &language->talkHints; break;
        case Interaction::ShowText: hints = &language->readHints; break;
        case Interaction::Door1:
        case Interaction::Door2:
        case Interaction::Door: hints = &language->openHints; break;
        case Interaction::None: break;
    }
    // An index outside the list leaves the hint blank: language 2 with only two hints shows
    // nothing.
    if (hints && language->language >= 0 && language->language < static_cast<int32_t>(hints->size()))
        text->text = (*hints)[static_cast<std::size_t>(language->language)];
}

void InteractionRay::deliver(GameObject& object) {
    Engine& e = engine();
    const bool observable = object.getComponent<Observable>() != nullptr;
    auto send = [&](std::string_view control, std::string_view message) {
        if (touch::released(e, control)) object.sendMessage(message);
    };
    // A second action beside the main one, offered only if the object carries an Observable.
    // Objects tagged for observing get the message without that check.
    auto observe = [&] {
        if (observable) send("observe", "Observe");
    };
    switch (kind_) {
        case Interaction::Inventory:
        case Interaction::Battery:
            send("pickup", "ObtainObj");
            observe();
            break;
        case Interaction::Observe: send("observe", "Observe"); break;
        case Interaction::Interact:
            send("opendoor", "Interact");
            observe();
            break;
        case Interaction::ChangeLevel:
            send("stairmenu", "ShowChangeLevel");
            observe();
            break;
        case Interaction::Dialog: send("dialogs", "Talk"); break;
        case Interaction::ShowText: send("dialogs", "ShowText"); break;
        case Interaction::Door:
            if (object.getComponent<Door>()) {
                send("opendoor", "OpenDoor");
            } else if (DragDoor* drag = object.getComponent<DragDoor>(); drag && touch::held(e, "look")) {
                // Tells FirstPersonController to skip its look step, as the same "Mouse X" drag
                // would otherwise turn the view along with the door.
                kit::state(e).draggingDoor = true;
                drag->drag(touch::axis(e, "Mouse X"));
            }
            observe();
            break;
        // These two kinds get the icon and the open hint from handOver() but no message here; a
        // derived ray can act on them in onInteraction().
        case Interaction::Door1:
        case Interaction::Door2:
        case Interaction::None: break;
    }
}

FK_REGISTER_COMPONENT(InteractionRay);

// ---- the control manager -------------------------------------------------------

void KitControlManager::describe(TypeBuilder<KitControlManager>& t) { describeControls(t); }

void KitControlManager::start() {
    // KitState outlives the scene, so a pause or an open view from the previous scene would carry
    // over without these resets.
    KitState& kit = kit::state(engine());
    kit.playerControl = true;
    kit.screenLocked = true;
    kit.kitPaused = false;
    kit.listViewOpen = false;
    kit.spriteViewOpen = false;
}

void KitControlManager::update() {
    Engine& e = engine();
    KitState& kit = kit::state(e);
    // 1-2. The two inventory views.
    if (touch::released(e, "inventoryList")) kit::toggleView(e, kit.listViewOpen);
    if (touch::released(e, "inventorySprite")) kit::toggleView(e, kit.spriteViewOpen);

    // 3. The pause key.
    if (touch::released(e, "pause")) {
        // Pausing needs the player in control, and resuming needs a pause made here. With only an
        // inventory view open, control is off and kitPaused is false, so neither holds and the key
        // does nothing.
        const bool pause = kit.playerControl && !kit.kitPaused;
        const bool resume = !kit.playerControl && kit.kitPaused;
        if (pause || resume) {
            kit.kitPaused = pause;
            kit.playerControl = resume;
            kit.screenLocked = resume;
            if (GameObject* panel = pausePanel.get()) panel->setActive(pause);
            if (GameObject* pad = gamePad.get()) pad->setActive(resume);
            if (GameObject* mark = marker.get()) mark->setActive(resume);
            // Called last, so the hook sees the new state and the panels already switched.
            onKitPause(pause);
        }
    }

    // 4. The pointer follows the screen lock.
    kit.pointerLocked = kit.screenLocked;
    kit.pointerVisible = !kit.screenLocked;
}

void KitControlManager::CloseInventory() { kit::closeViews(engine()); }

FK_REGISTER_COMPONENT(KitControlManager);

// ---- the inventory manager -------------------------------------------------------

void KitInventoryManager::describe(TypeBuilder<KitInventoryManager>& t) { describeInventory(t); }

void KitInventoryManager::update() {
    Engine& e = engine();
    KitState& kit = kit::state(e);
    // Acts on every frame the key is down; emptying an empty inventory changes nothing further.
    if (touch::keyHeld(e, "G")) kit::emptyInventory(e);
    if (GameObject* list = listView.get()) list->setActive(kit.listViewOpen);
    if (kit.spriteViewOpen) {
        whileViewOpen();
        showSelectedItem();
    } else {
        whileViewShut();
    }
}

void KitInventoryManager::SelectSlot(int32_t slot) {
    KitState& kit = kit::state(engine());
    // An index without an item clears the selection: with three items, slot 2 is selected and slot
    // 3 gives -1. The equipped item is not touched.
    kit.selectedSlot = slot >= 0 && slot < static_cast<int32_t>(kit.items.size()) ? slot : -1;
}

// An override that still wants the view shown has to call this one or activate the view itself.
void KitInventoryManager::whileViewOpen() {
    if (GameObject* view = inventoryView.get()) view->setActive(true);
}

void KitInventoryManager::whileViewShut() {
    if (GameObject* view = inventoryView.get()) view->setActive(false);
}

void KitInventoryManager::showSelectedItem() {
    const KitState& kit = kit::state(engine());
    // The index is checked again on each call, so a selection beyond the end of the list shows an
    // empty view instead of reading past the items.
    const bool valid = kit.selectedSlot >= 0 && kit.selectedSlot < static_cast<int32_t>(kit.items.size());
    const InventoryEntry* item = valid ? &kit.items[static_cast<std::size_t>(kit.selectedSlot)] : nullptr;
    if (Image* image = itemPicture.get()) {
        image->enabled = item != nullptr;
        image->sprite = item ? item->picture : Sprite{};
    }
    if (Text* text = itemDescription.get()) text->text = item ? item->description : std::string();
}

FK_REGISTER_COMPONENT(KitInventoryManager);

}  // namespace fk
