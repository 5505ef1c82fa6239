/*
 * Implements the objects a player acts on as components whose handlers and fields are registered
 * by name in describe. Much of what they do meets in the shared KitState: views and panels take
 * playerControl away and give it back on closing, batteries and the flashlight share the charge
 * and lightOn, and hiding stores there what leaving restores. Work that takes time runs as a tween
 * or a Sequence, so the handler returns before it is done. References are fetched and tested at
 * the point of use, since their objects may be unset.
 */
#include "platform/kits/kit_objects.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"

namespace fk {

// ---- Door ------------------------------------------------------------------------

void Door::describe(TypeBuilder<Door>& t) {
    t.field("hinge", &Door::hinge);
    t.field("openAngle", &Door::openAngle);
    t.field("turnTime", &Door::turnTime);
    t.field("noiseReach", &Door::noiseReach);
    t.handler("OpenDoor", &Door::OpenDoor);
}

GameObject& Door::hingeObject() const {
    GameObject* h = hinge.get();
    return h ? *h : gameObject();
}

// The hinge's angles at this moment count as shut, so the door has to be placed closed in its
// scene.
void Door::awake() { closedAngles_ = hingeObject().localEulerAngles(); }

void Door::OpenDoor() {
    // The flag flips at once while the turn takes turnTime, so isOpen tells which way the door is
    // heading, not that it has arrived.
    open_ = !open_;
    playSoundOn(&gameObject());  // the hinge creaks both ways
    Enemy::noise(engine(), gameObject().position(), noiseReach);
    // Both targets come from the stored closed angles, not the current ones, so repeated use
    // cannot drift. Closed at y = 30 with openAngle 90, the door goes to 120 and then back to 30.
    const Vec3 target = open_ ? closedAngles_ + Vec3{0, openAngle, 0} : closedAngles_;
    engine().tweens().rotateLocal(hingeObject(), target, turnTime);
}

FK_REGISTER_COMPONENT(Door);

// ---- DragDoor ----------------------------------------------------------------------

void DragDoor::describe(TypeBuilder<DragDoor>& t) {
    t.field("hinge", &DragDoor::hinge);
    t.field("minAngle", &DragDoor::minAngle);
    t.field("maxAngle", &DragDoor::maxAngle);
    t.field("dragSpeed", &DragDoor::dragSpeed);
}

GameObject& DragDoor::hingeObject() const {
    GameObject* h = hinge.get();
    return h ? *h : gameObject();
}

void DragDoor::awake() { closed_ = hingeObject().localRotation(); }

void DragDoor::drag(float mouseX) {
    // The bounds are sorted first because std::clamp needs the lower one first, and a door may
    // swing the negative way. With minAngle 0 and maxAngle -90 the range is -90 to 0, so a drag
    // from -80 by -20 stops at -90.
    angle_ = std::clamp(angle_ + mouseX * dragSpeed, std::min(minAngle, maxAngle), std::max(minAngle, maxAngle));
    // Rebuilt from the closed rotation each time, so rounding does not pile up over many small
    // drags.
    hingeObject().setLocalRotation(closed_ * Quat::euler({0, angle_, 0}));
}

FK_REGISTER_COMPONENT(DragDoor);

// ---- Observable --------------------------------------------------------------------

void Observable::describe(TypeBuilder<Observable>& t) {
    t.field("distance", &Observable::distance);
    t.handler("Observe", &Observable::Observe);
}

// Works as a toggle: a second call while observing puts the object back. Without a main camera
// nothing changes, and the player keeps control.
void Observable::Observe() {
    if (observing_) {
        putBack();
        return;
    }
    Camera* camera = engine().mainCamera();
    if (!camera) return;
    GameObject& self = gameObject();
    // The world position and rotation must be saved before the move, as putBack returns the object
    // to them.
    position_ = self.position();
    rotation_ = self.rotation();
    const GameObject& eye = camera->gameObject();
    self.setPosition(eye.position() + eye.forward() * distance);
    observing_ = true;
    // Lets update skip the opening frame: opened in frame 100, a release seen in frame 100 is
    // ignored, and one in frame 101 puts the object back.
    since_ = engine().frameCount();
    KitState& kit = kit::state(engine());
    kit.playerControl = false;
}

// The release that opened the view is not the one that closes it.
void Observable::update() {
    if (observing_ && engine().frameCount() != since_ && touch::released(engine(), "observe")) putBack();
}

void Observable::putBack() {
    GameObject& self = gameObject();
    self.setPosition(position_);
    self.setRotation(rotation_);
    observing_ = false;
    kit::state(engine()).playerControl = true;
}

FK_REGISTER_COMPONENT(Observable);

// ---- InventoryItem and BatteryItem ---------------------------------------------------

void InventoryItem::describe(TypeBuilder<InventoryItem>& t) {
    t.field("itemName", &InventoryItem::itemName);
    t.field("description", &InventoryItem::description);
    t.field("picture", &InventoryItem::picture);
    t.handler("ObtainObj", &InventoryItem::ObtainObj);
}

void InventoryItem::ObtainObj() {
    // An item already taken is inactive, so a repeated call cannot add it twice.
    if (!gameObject().activeInHierarchy()) return;
    // An item without a name goes in under its object's name. When obtain refuses it, the object
    // stays in the world and can be tried again.
    if (!kit::obtain(engine(), {itemName.empty() ? gameObject().name() : itemName, description, picture})) return;
    gameObject().setActive(false);
}

FK_REGISTER_COMPONENT(InventoryItem);

void BatteryItem::describe(TypeBuilder<BatteryItem>& t) {
    // The names stand in the order of the Charge values; keep the two lists in step.
    t.enumField("charge", &BatteryItem::charge, {"Add21", "Add41", "Add61", "Add81", "Full", "Spare"});
    t.handler("ObtainObj", &BatteryItem::ObtainObj);
}

void BatteryItem::ObtainObj() {
    if (!gameObject().activeInHierarchy()) return;
    KitState& kit = kit::state(engine());
    switch (charge) {
        case Charge::Add21: kit.batteryLife += 21; break;
        case Charge::Add41: kit.batteryLife += 41; break;
        case Charge::Add61: kit.batteryLife += 61; break;
        case Charge::Add81: kit.batteryLife += 81; break;
        // Sets the charge where the cases above add to it: 30 becomes 100, not 130.
        case Charge::Full: kit.batteryLife = 100; break;
        case Charge::Spare:
            kit.batteryCount += 1;
            engine().prefs().setInt(kit::spareBatteriesKey, kit.batteryCount);
            break;
    }
    gameObject().setActive(false);
}

FK_REGISTER_COMPONENT(BatteryItem);

// ---- ChangeLevel -----------------------------------------------------------------------

void ChangeLevel::describe(TypeBuilder<ChangeLevel>& t) {
    t.field("sceneName", &ChangeLevel::sceneName);
    t.field("confirmPanel", &ChangeLevel::confirmPanel);
    t.handler("ShowChangeLevel", &ChangeLevel::ShowChangeLevel);
    t.handler("ConfirmChangeLevel", &ChangeLevel::ConfirmChangeLevel);
    t.handler("CancelChangeLevel", &ChangeLevel::CancelChangeLevel);
}

void ChangeLevel::ShowChangeLevel() {
    // Checked before any state changes; otherwise the player would lose control with no panel to
    // confirm or cancel.
    GameObject* panel = confirmPanel.get();
    if (!panel) {
        reportMissing("confirmPanel");
        return;
    }
    panel->setActive(true);
    KitState& kit = kit::state(engine());
    kit.playerControl = false;
    kit.screenLocked = false;
}

void ChangeLevel::ConfirmChangeLevel() {
    // The panel is optional here, unlike in ShowChangeLevel: the flags are restored and the scene
    // is loaded even without one.
    if (GameObject* panel = confirmPanel.get()) panel->setActive(false);
    KitState& kit = kit::state(engine());
    kit.playerControl = true;
    kit.screenLocked = true;
    engine().loadScene(sceneName);
}

void ChangeLevel::CancelChangeLevel() {
    if (GameObject* panel = confirmPanel.get()) panel->setActive(false);
    KitState& kit = kit::state(engine());
    kit.playerControl = true;
    kit.screenLocked = true;
}

FK_REGISTER_COMPONENT(ChangeLevel);

// ---- LoadSceneButton ---------------------------------------------------------------------

void LoadSceneButton::describe(TypeBuilder<LoadSceneButton>& t) {
    t.field("sceneName", &LoadSceneButton::sceneName);
    t.handler("LoadScene", &LoadSceneButton::LoadScene);
}

// A button left without a scene does nothing rather than ask for a scene called "".
void LoadSceneButton::LoadScene() {
    if (sceneName.empty()) return reportMissing("sceneName");
    engine().loadScene(sceneName);
}

FK_REGISTER_COMPONENT(LoadSceneButton);

// ---- text pages ------------------------------------------------------------------------

void TextPageViewer::describe(TypeBuilder<TextPageViewer>& t) {
    t.field("panel", &TextPageViewer::panel);
    t.field("page", &TextPageViewer::page);
}

// Refusing an empty list keeps a rule the other methods rely on: while open_ is true, pages_ has
// at least one page. Called while a text is open, it replaces that text and starts again at the
// first page.
void TextPageViewer::show(const std::vector<Sprite>& pages) {
    if (pages.empty()) return;
    pages_ = pages;
    index_ = 0;
    open_ = true;
    if (GameObject* p = panel.get()) p->setActive(true);
    kit::state(engine()).playerControl = false;
    showPage();
}

void TextPageViewer::previousPage() {
    if (!open_ || index_ == 0) return;
    --index_;
    showPage();
}

void TextPageViewer::nextPage() {
    // Stops at the last page: with 3 pages and index_ 2, 2 + 1 >= 3 returns.
    if (!open_ || index_ + 1 >= static_cast<int>(pages_.size())) return;
    ++index_;
    showPage();
}

void TextPageViewer::close() {
    // Without this test, closing a viewer that is not open would hand back control that something
    // else had taken.
    if (!open_) return;
    open_ = false;
    if (GameObject* p = panel.get()) p->setActive(false);
    kit::state(engine()).playerControl = true;
}

void TextPageViewer::showPage() {
    // There is no bounds check here; show, previousPage and nextPage keep index_ within pages_
    // before calling.
    if (Image* image = page.get()) image->sprite = pages_[static_cast<std::size_t>(index_)];
}

FK_REGISTER_COMPONENT(TextPageViewer);

void TextPages::describe(TypeBuilder<TextPages>& t) {
    t.field("pages", &TextPages::pages);
    t.handler("ShowText", &TextPages::ShowText);
}

void TextPages::ShowText() {
    const KitLanguage* language = KitLanguage::find(engine());
    TextPageViewer* viewer = language ? language->viewer() : nullptr;
    if (!viewer) {
        reportMissing("the language manager's text viewer");
        return;
    }
    viewer->show(pages);
}

FK_REGISTER_COMPONENT(TextPages);

// ---- Dialog ------------------------------------------------------------------------------

void Dialog::describe(TypeBuilder<Dialog>& t) {
    t.field("lines", &Dialog::lines);
    t.field("lineTime", &Dialog::lineTime);
    t.field("subtitle", &Dialog::subtitle);
    t.handler("Play", &Dialog::Play);
}

void Dialog::Play() {
    // One run at a time, or two sequences would write over each other's lines on the same
    // subtitle.
    if (playing_) return;
    playing_ = true;
    // speak does not clear this reference when it ends; it only sets playing_ back, so playing()
    // is what tells whether the dialog still runs.
    kit::state(engine()).playingDialog = ref<Dialog>();
    startSequence(speak());
}

Sequence Dialog::speak() {
    for (const std::string& line : lines) {
        // The subtitle is fetched anew for each line because its object may go away during a wait.
        // Three lines at 3 seconds take 9 seconds in all; an empty list ends at once.
        if (Text* text = subtitle.get()) text->text = line;
        co_await wait(lineTime);
    }
    if (Text* text = subtitle.get()) text->text.clear();
    playing_ = false;
}

FK_REGISTER_COMPONENT(Dialog);

// ---- Flashlight --------------------------------------------------------------------------

void Flashlight::describe(TypeBuilder<Flashlight>& t) {
    t.field("lightObject", &Flashlight::lightObject);
    // Registered through a template so that a derived type can give its own describe the same
    // fields.
    describeFlashlight(t);
}

void Flashlight::startSwitch() {
    // In a hiding place the light stays off: it would only give the player away.
    if (kit::hidingPlace(engine())) return;
    // Stays false until switchLight finishes. This method does not test the flag itself, so a
    // caller has to look at it first.
    canSwitch = false;
    playSoundOn(&gameObject());  // the switch clicks
    startSequence(switchLight());
}

void Flashlight::showNoBatteries() { startSequence(noBatteries()); }

Sequence Flashlight::switchLight() {
    // 1. The hand reaches for the switch.
    if (Animator* animator = hand.get()) animator->play("switch");
    co_await wait(switchTime);
    // 2. Click: the light goes on or off, and may be switched again.
    KitState& kit = kit::state(engine());
    kit.lightOn = !kit.lightOn;
    if (GameObject* light = lightObject.get()) light->setActive(kit.lightOn);
    canSwitch = true;
}

Sequence Flashlight::noBatteries() {
    GameObject* message = noBatteriesMessage.get();
    if (!message) co_return;
    message->setActive(true);
    co_await wait(messageTime);
    // Fetched again, as the message may have been destroyed during the wait.
    if (GameObject* still = noBatteriesMessage.get()) still->setActive(false);
}

FK_REGISTER_COMPONENT(Flashlight);

// ---- hiding ----------------------------------------------------------------------

void HidingPlace::describe(TypeBuilder<HidingPlace>& t) {
    t.field("sideways", &HidingPlace::sideways);
    t.field("inset", &HidingPlace::inset);
    t.field("eyeHeight", &HidingPlace::eyeHeight);
    t.field("lookAround", &HidingPlace::lookAround);
    t.field("frontDistance", &HidingPlace::frontDistance);
    t.field("openState", &HidingPlace::openState);
}

// Gives a unit vector level with the floor, so that callers can scale it in metres. An axis
// pointing straight up or down has no level part, and a fixed direction stands in rather than a
// division by zero.
Vec3 HidingPlace::outward(Vec3 from) const {
    const GameObject& place = gameObject();
    if (!sideways) {
        const Vec3 f = place.forward();
        const float n = std::hypot(f.x, f.z);
        return n > 1e-6f ? Vec3{f.x / n, 0, f.z / n} : Vec3{0, 0, 1};
    }
    Vec3 side = place.right();
    const float n = std::hypot(side.x, side.z);
    side = n > 1e-6f ? Vec3{side.x / n, 0, side.z / n} : Vec3{1, 0, 0};
    const Vec3 to = from - place.position();
    // The sign of the dot product tells which side `from` is on. With the place at the origin and
    // side (1, 0, 0), someone at (-2, 0, 1) gives -2 and so gets (-1, 0, 0); exactly in the
    // middle, the right side wins.
    return to.x * side.x + to.z * side.z >= 0 ? side : side * -1.0f;
}

Vec3 HidingPlace::front(Vec3 from) const {
    // A place at (1, 0, 2) facing along z, with frontDistance 0.9, gives (1, 0, 2.9).
    const Vec3 at = gameObject().position() + outward(from) * frontDistance;
    return {at.x, gameObject().position().y, at.z};
}

FK_REGISTER_COMPONENT(HidingPlace);

// ---- Fleeting ----------------------------------------------------------------------------

void Fleeting::describe(TypeBuilder<Fleeting>& t) { t.field("seconds", &Fleeting::seconds); }

void Fleeting::update() {
    // Adds up frame times, so the object goes out on the first update at which the sum reaches
    // `seconds`; with 0 that is the very first one.
    shown_ += engine().deltaTime();
    if (shown_ >= seconds) {
        shown_ = 0;  // shown for as long again if it comes out again
        gameObject().setActive(false);
    }
}

FK_REGISTER_COMPONENT(Fleeting);

namespace kit {

namespace {
// Sets the flag and the light objects together so they agree, with no hand animation, click or
// change to canSwitch.
void setLight(Engine& engine, bool on) {
    KitState& kit = state(engine);
    kit.lightOn = on;
    engine.scene().forEachEnabled<Flashlight>([&](Flashlight& f) {
        if (GameObject* light = f.lightObject.get()) light->setActive(on);
    });
}
}  // namespace

bool hide(Engine& engine, GameObject& player, GameObject& place) {
    KitState& kit = state(engine);
    // Returning before anything is stored keeps the outside position and yaw of the first hide,
    // which leaveHiding needs.
    if (kit.hidingPlace.get()) return false;
    auto* walker = player.getComponent<FirstPersonController>();
    const HidingPlace* how = place.getComponent<HidingPlace>();
    // Used only for its default field values. It sits on no object, so outward, which reads the
    // place's object, is called only on a component found on the place.
    const HidingPlace plain;  // a place without its own settings: in through its front
    kit.hidingPlace = place.ref();
    kit.hidFrom = player.position();
    kit.hidFromYaw = walker ? walker->yaw() : 0;
    // Has to be read before setLight, which overwrites lightOn.
    kit.lightBeforeHiding = kit.lightOn;
    setLight(engine, false);
    // Just inside, looking out through the gap.
    const Vec3 f = place.forward();
    // Worked out while the player still stands outside: a sideways place picks its side from that
    // position, so this must come before setPosition.
    const Vec3 out = how ? how->outward(player.position()) : normalized(Vec3{f.x, 0, f.z});
    if (!how) how = &plain;
    Vec3 inside = place.position() + out * how->inset;
    // The player's own height is kept. A place at (4, 0, 2) with out (1, 0, 0) and inset 0.05 puts
    // them at x 4.05, z 2.
    inside.y = player.position().y;
    player.setPosition(inside);
    // Yaw in degrees, with 0 along z: out (1, 0, 0) gives atan2(1, 0), which is 90.
    kit.hidLookYaw = std::atan2(out.x, out.z) * 57.2957795f;
    kit.hidLookAround = how->lookAround;
    if (walker) walker->setView(kit.hidLookYaw, 0);
    // Cleared first, so that leaveHiding restores a camera height only if this hide changed one.
    kit.hidCamera = {};
    if (GameObject* eye = walker ? walker->camera.get() : nullptr; eye && how->eyeHeight >= 0) {
        kit.hidCamera = eye->ref();
        Vec3 local = eye->localPosition();
        kit.hidCameraHeight = local.y;
        local.y = how->eyeHeight;
        eye->setLocalPosition(local);
    }
    return true;
}

void leaveHiding(Engine& engine, GameObject& player) {
    KitState& kit = state(engine);
    if (!kit.hidingPlace.get()) return;
    kit.hidingPlace = {};
    if (GameObject* eye = kit.hidCamera.get()) {
        // Only the height is put back; the camera's other two local coordinates stay as they are
        // now.
        Vec3 local = eye->localPosition();
        local.y = kit.hidCameraHeight;
        eye->setLocalPosition(local);
    }
    kit.hidCamera = {};
    player.setPosition(kit.hidFrom);
    if (auto* walker = player.getComponent<FirstPersonController>()) walker->setView(kit.hidFromYaw, 0);
    // With the battery at 0 the light stays off, even if it was on before hiding.
    if (kit.lightBeforeHiding && kit.batteryLife > 0) setLight(engine, true);
}

GameObject* hidingPlace(Engine& engine) { return state(engine).hidingPlace.get(); }

}  // namespace kit

}  // namespace fk
