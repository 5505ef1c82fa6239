#pragma once
// What the interaction kit's ray acts on, and the kit's views behind it:
// doors and drag doors, things to observe, inventory items, batteries,
// change-level objects, the main menu's scene buttons, text pages and their
// viewer, dialogs, the flashlight's switch and its no-batteries message,
// hiding places, and things that show only for a while.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/sequence.hpp"

namespace fk {

template <class T>
class TypeBuilder;
class Animator;
class Image;
class Text;

// A hinged door: "OpenDoor" opens it, the next one closes it, with a turn of
// its hinge about the hinge's up axis.
class Door : public Component {
public:
    static void describe(TypeBuilder<Door>& t);

    Ref<GameObject> hinge;  // the door's own object when left empty
    float openAngle = 90;   // degrees
    float turnTime = 1;     // seconds
    float noiseReach = 6;   // metres along the house's ways at which the monster hears it

    void awake() override;
    void OpenDoor();
    bool isOpen() const { return open_; }

private:
    GameObject& hingeObject() const;
    Vec3 closedAngles_{};
    bool open_ = false;
};

// A door the player swings by dragging across it.
class DragDoor : public Component {
public:
    static void describe(TypeBuilder<DragDoor>& t);

    Ref<GameObject> hinge;
    float minAngle = 0;
    float maxAngle = 90;
    float dragSpeed = 1;  // degrees per unit of "Mouse X"

    void awake() override;
    void drag(float mouseX);
    float angle() const { return angle_; }

private:
    GameObject& hingeObject() const;
    Quat closed_{};
    float angle_ = 0;
};

// Something the player can hold up to the view: "Observe" brings it before
// the camera and takes the player's control away; letting go of "observe"
// puts it back.
class Observable : public Component {
public:
    static void describe(TypeBuilder<Observable>& t);

    float distance = 0.6f;  // in front of the main camera

    void Observe();
    void update() override;
    bool observing() const { return observing_; }

private:
    void putBack();
    Vec3 position_{};
    Quat rotation_{};
    bool observing_ = false;
    uint64_t since_ = 0;
};

// An item for the inventory: "ObtainObj" adds it and takes it out of the world.
class InventoryItem : public Component {
public:
    static void describe(TypeBuilder<InventoryItem>& t);

    std::string itemName;
    std::string description;
    Sprite picture;

    void ObtainObj();
};

// A battery lying in the house: "ObtainObj" charges the flashlight or, as a
// spare, adds one to the batteries carried and stores their count.
class BatteryItem : public Component {
public:
    static void describe(TypeBuilder<BatteryItem>& t);

    enum class Charge { Add21, Add41, Add61, Add81, Full, Spare };
    Charge charge = Charge::Add21;

    void ObtainObj();
};

// Stairs and doorways to another scene: a confirmation, then a load by name.
class ChangeLevel : public Component {
public:
    static void describe(TypeBuilder<ChangeLevel>& t);

    std::string sceneName;
    Ref<GameObject> confirmPanel;

    void ShowChangeLevel();
    void ConfirmChangeLevel();
    void CancelChangeLevel();
};

// A main-menu button that opens another scene by its name, at once.
class LoadSceneButton : public Component {
public:
    static void describe(TypeBuilder<LoadSceneButton>& t);

    std::string sceneName;

    void LoadScene();
};

// The viewer of text pages shown as pictures; the language manager holds its object.
class TextPageViewer : public Component {
public:
    static void describe(TypeBuilder<TextPageViewer>& t);

    Ref<GameObject> panel;  // shown while a text is open
    Ref<Image> page;

    void show(const std::vector<Sprite>& pages);
    void previousPage();
    void nextPage();
    void close();

    bool isOpen() const { return open_; }
    int pageIndex() const { return index_; }

private:
    void showPage();
    std::vector<Sprite> pages_;
    int index_ = 0;
    bool open_ = false;
};

// A note or a book: "ShowText" opens its pages in the language manager's viewer.
class TextPages : public Component {
public:
    static void describe(TypeBuilder<TextPages>& t);

    std::vector<Sprite> pages;

    void ShowText();
};

// Lines spoken one after another: "Play" shows each on the subtitle text for
// its time. While it plays, the dialog system reports a running dialog.
class Dialog : public Component {
public:
    static void describe(TypeBuilder<Dialog>& t);

    std::vector<std::string> lines;
    float lineTime = 3;  // seconds per line
    Ref<Text> subtitle;

    void Play();
    bool playing() const { return playing_; }

private:
    Sequence speak();
    bool playing_ = false;
};

// The flashlight in the player's hand: the switch (hand animation, then the
// light on or off) and the message that there are no batteries to use.
class Flashlight : public Component {
public:
    static void describe(TypeBuilder<Flashlight>& t);

    Ref<GameObject> lightObject;
    Ref<Animator> hand;
    float switchTime = 0.5f;
    Ref<GameObject> noBatteriesMessage;
    float messageTime = 2;

    // The light may be switched: false while the switch runs.
    bool canSwitch = true;

    void startSwitch();
    void showNoBatteries();

protected:
    template <class T>
    static void describeFlashlight(TypeBuilder<T>& t);

private:
    Sequence switchLight();
    Sequence noBatteries();
};

template <class T>
void Flashlight::describeFlashlight(TypeBuilder<T>& t) {
    t.field("hand", &Flashlight::hand);
    t.field("switchTime", &Flashlight::switchTime);
    t.field("noBatteriesMessage", &Flashlight::noBatteriesMessage);
    t.field("messageTime", &Flashlight::messageTime);
}

// A place the player hides in (a wardrobe, the space under a bed), on the
// object the kit's ray reaches two levels up from. The player goes in
// `inset` metres out from the place's middle and looks out: through the
// front (the way the place faces) or, `sideways`, out of whichever long side
// they came in by. A monster that comes to look stands `frontDistance` out
// from the middle and, to open the place, plays `openState` on its animator.
class HidingPlace : public Component {
public:
    static void describe(TypeBuilder<HidingPlace>& t);

    bool sideways = false;
    float inset = 0.05f;
    float eyeHeight = -1;  // the view's height above the floor inside; below 0: the player's own
    float lookAround = 70;  // degrees either way of straight out the player may turn
    float frontDistance = 0.9f;
    std::string openState;  // empty: nothing moves, the monster only looks

    // The way out of the place for someone standing at `from`.
    Vec3 outward(Vec3 from) const;
    // Where one stands in front of it, on the way out towards `from`.
    Vec3 front(Vec3 from) const;
};

// A thing that shows for a while: its object goes out `seconds` of the
// game's time after it came out (a jump scare's ghost and its light, once
// the shriek is over).
class Fleeting : public Component {
public:
    static void describe(TypeBuilder<Fleeting>& t);

    float seconds = 2.5f;

    void update() override;

private:
    float shown_ = 0;
};

namespace kit {

// Into a hiding place: the player stands inside it, looking out the way its
// front faces, cannot walk, and the flashlight goes off. False when the
// player is already hidden.
bool hide(Engine& engine, GameObject& player, GameObject& place);
// Out again, back where they stood, the light as it was.
void leaveHiding(Engine& engine, GameObject& player);
// The hiding place the player is in, or null.
GameObject* hidingPlace(Engine& engine);

}  // namespace kit

}  // namespace fk
