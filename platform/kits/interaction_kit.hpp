#pragma once
// The first-person interaction kit: the state it keeps for the whole run,
// its ray from the player's view, its control manager (pause and the two
// inventory views) and its inventory manager. The objects the ray acts on
// (doors, items, batteries, dialogs, text pages...) are in kit_objects.hpp.
//
// The game adds its own rules by deriving from the ray, the control manager
// and the inventory manager and filling in their hooks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/object.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Dialog;
class Image;
class Text;
class TextPageViewer;

struct InventoryEntry {
    std::string name;
    std::string description;
    Sprite picture;
};

// One copy for the application run (Engine::runState).
struct KitState {
    // The control manager's switches.
    bool playerControl = true;  // the player walks, looks and acts
    bool screenLocked = true;   // the pointer is captured by the view
    bool kitPaused = false;
    bool listViewOpen = false;
    bool spriteViewOpen = false;
    float timeScaleBeforeViews = 1;  // the game's time stands still while a view is open
    // What the window does with the pointer: locked and hidden while the screen is locked.
    bool pointerLocked = true;
    bool pointerVisible = false;
    // Set by the ray while the player drags a door, so the view holds still.
    bool draggingDoor = false;

    // The inventory.
    std::vector<InventoryEntry> items;
    int32_t slotCount = 12;
    int32_t selectedSlot = -1;
    std::string equippedName;
    int32_t equippedSlot = -1;

    // Hiding: the hiding place the player is in (a wardrobe or a bed; empty when not
    // hidden, and so after every scene load), where they stood before, and
    // whether their light was on then.
    // Inside, the view looks out along `hidLookYaw` and turns at most
    // `hidLookAround` degrees from it; the camera is lowered under a bed and
    // put back at `hidCameraHeight` on the way out.
    Ref<GameObject> hidingPlace;
    Vec3 hidFrom{};
    float hidFromYaw = 0;
    bool lightBeforeHiding = false;
    float hidLookYaw = 0;
    float hidLookAround = 180;
    Ref<GameObject> hidCamera;
    float hidCameraHeight = 0;

    // The flashlight: the charge in per cent, set once per run.
    int32_t batteryLife = 100;
    bool lightOn = true;
    int32_t batteryCount = 0;  // spare batteries carried

    // The dialog system: the dialog playing, and the object that started it.
    Ref<Dialog> playingDialog;
    Ref<GameObject> currentDialog;
    bool dialogRunning() const;
};

namespace kit {

// The kit's entry for the spare-battery count in the stored preferences.
inline constexpr std::string_view spareBatteriesKey = "keyBatteriesNum";

KitState& state(Engine& engine);

// Inventory operations. Adding fails when every slot is taken.
bool obtain(Engine& engine, InventoryEntry entry);
void emptyInventory(Engine& engine);
// Nothing selected, nothing equipped.
void clearEquip(Engine& engine);
// Equips the selected item; nothing happens when no slot with an item is selected.
void equipSelected(Engine& engine);
// Opens or shuts one of the two inventory views (KitState::listViewOpen or
// spriteViewOpen): the player's control and the screen lock turn over, the
// equip selection is cleared, and while a view is open the game's time
// stands still (the house does not go on around a player reading a list).
void toggleView(Engine& engine, bool& open);
// Shuts whichever inventory view is open.
void closeViews(Engine& engine);

}  // namespace kit

// The kit's language manager: the chosen language, the hint texts of the ray
// in every language, and the object that carries the text-page viewer.
class KitLanguage : public Component {
public:
    static void describe(TypeBuilder<KitLanguage>& t);

    int32_t language = 0;  // index into each list of hints
    // The language of each index of the hints, by code ("en", "de", ...):
    // the wake step takes the localisation layer's current language, or
    // English where the hints have none of it.
    std::vector<std::string> languageCodes;
    Ref<GameObject> textViewer;
    std::vector<std::string> pickUpHints;
    std::vector<std::string> observeHints;
    std::vector<std::string> useHints;
    std::vector<std::string> changeLevelHints;
    std::vector<std::string> talkHints;
    std::vector<std::string> readHints;
    std::vector<std::string> openHints;

    void awake() override;

    // The scene's language manager, or null.
    static KitLanguage* find(Engine& engine);
    TextPageViewer* viewer() const;
};

// What the ray found, by the tag of the object in view, tested in this order.
enum class Interaction { None, Inventory, Observe, Interact, ChangeLevel, Dialog, ShowText, Battery, Door1, Door2, Door };
Interaction interactionOf(const GameObject& object);

// The ray from the player's view. Every frame it casts from its object along
// that object's forward direction; the object in reach is handed to the kit
// by its tag (pointer icon, hint text), and releasing a prompt control sends
// the object its message:
//   "pickup"    -> "ObtainObj"        (inventory objects, batteries)
//   "opendoor"  -> "Interact"         (interactable objects), "OpenDoor" (doors)
//   "stairmenu" -> "ShowChangeLevel"  (change-level objects)
//   "dialogs"   -> "Talk" (dialog objects), "ShowText" (text objects)
//   "observe"   -> "Observe"          (anything carrying an Observable, and observe objects)
// A drag door turns with "Mouse X" while the look area is held on it.
class InteractionRay : public Component {
public:
    static void describe(TypeBuilder<InteractionRay>& t);

    float reach = 2.5f;
    Ref<Image> pointer;
    Sprite standardIcon;
    Sprite interactIcon;
    Ref<Text> hint;

    void update() override;

    // The object handed to the kit this frame, or null.
    GameObject* target() const { return target_.get(); }
    Interaction targetKind() const { return kind_; }

protected:
    template <class T>
    static void describeRay(TypeBuilder<T>& t);

    // Hooks, in the order the frame meets them.
    // Nothing in reach, or the player has no control.
    virtual void onNothing() {}
    // Something in reach, before it is classified.
    virtual void onLookAt(GameObject& /*object*/) {}
    // Its tag is one the kit acts on.
    virtual void onInteraction(Interaction /*kind*/, GameObject& /*object*/) {}
    // Its tag is none of the kit's.
    virtual void onNoInteraction() { resetPointer(); }

    void resetPointer();

private:
    void handOver(Interaction kind, GameObject& object);
    void deliver(GameObject& object);

    Ref<GameObject> target_;
    Interaction kind_ = Interaction::None;
};

// The control manager: the pause key and the two inventory views.
class KitControlManager : public Component {
public:
    static void describe(TypeBuilder<KitControlManager>& t);

    Ref<GameObject> pausePanel;
    Ref<GameObject> gamePad;
    Ref<GameObject> marker;

    // A scene begins in play: control on, screen locked, no pause, views shut.
    void start() override;
    void update() override;
    // The inventory view's Back button: shuts the view.
    void CloseInventory();

protected:
    template <class T>
    static void describeControls(TypeBuilder<T>& t);

    // After the kit paused (true) or resumed (false).
    virtual void onKitPause(bool /*paused*/) {}
};

// The inventory manager: empties the inventory while G is held, and runs the
// sprite view.
class KitInventoryManager : public Component {
public:
    static void describe(TypeBuilder<KitInventoryManager>& t);

    Ref<GameObject> gamePad;
    Ref<GameObject> inventoryView;  // the sprite view
    Ref<GameObject> listView;
    Ref<Image> itemPicture;
    Ref<Text> itemDescription;

    void update() override;

    // Picks a slot of the view (its slot buttons are bound here).
    void SelectSlot(int32_t slot);

protected:
    template <class T>
    static void describeInventory(TypeBuilder<T>& t);

    // Every frame while the sprite view is open, before the selected item is shown.
    virtual void whileViewOpen();
    // Every frame while it is shut.
    virtual void whileViewShut();

    // The selected item's picture and description on the view.
    void showSelectedItem();
};

// ---- describing the derived types ---------------------------------------------

template <class T>
void InteractionRay::describeRay(TypeBuilder<T>& t) {
    t.field("reach", &InteractionRay::reach);
    t.field("pointer", &InteractionRay::pointer);
    t.field("standardIcon", &InteractionRay::standardIcon);
    t.field("interactIcon", &InteractionRay::interactIcon);
    t.field("hint", &InteractionRay::hint);
}

template <class T>
void KitControlManager::describeControls(TypeBuilder<T>& t) {
    t.field("pausePanel", &KitControlManager::pausePanel);
    t.field("gamePad", &KitControlManager::gamePad);
    t.field("marker", &KitControlManager::marker);
    t.handler("CloseInventory", &T::CloseInventory);
}

template <class T>
void KitInventoryManager::describeInventory(TypeBuilder<T>& t) {
    t.field("gamePad", &KitInventoryManager::gamePad);
    t.field("inventoryView", &KitInventoryManager::inventoryView);
    t.field("listView", &KitInventoryManager::listView);
    t.field("itemPicture", &KitInventoryManager::itemPicture);
    t.field("itemDescription", &KitInventoryManager::itemDescription);
    t.handler("SelectSlot", &T::SelectSlot);
}

}  // namespace fk
