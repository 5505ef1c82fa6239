#include "level/raycastscript.hpp"

#include <array>
#include <string>

#include "menus/uiscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "state/keys.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {

// Scene objects the controller looks up by name or tag at every use.
constexpr std::string_view touchCanvasName = "KX4-Canvas";
constexpr std::string_view actionButtonName = "openbox";
constexpr std::string_view markerName = "mark";
constexpr std::string_view markerTextName = "marktext";
constexpr std::string_view treasureBoxName = "treasurebox";
constexpr std::string_view playerCameraName = "First Person Camera";
constexpr std::string_view enemyName = "vEnemyAI_Mobile";
constexpr std::string_view doorObjectTag = "DoorObject";
constexpr std::array<std::string_view, 2> soundNames = {"Sound", "Sound1"};

// How far the centre of the view reaches for things to take or use.
constexpr float gazeReach = 5;

struct GazeTarget {
    std::string_view objectName;
    std::string_view token;
    bool setsAfalse;
};
// The keys, the treasure box, the hammer and the padlock: looked at first.
constexpr std::array<GazeTarget, 8> gazeTargets = {{
    {"treasurebox", "tb", true},
    {"k1", "key1", true},
    {"k2", "key2", true},
    {"k3", "key3", true},
    {"k4", "key4", true},
    {"k5", "key5", true},
    {"Hammer", "Hammer", false},
    {"Lock", "Lock", false},
}};
// The screwdriver and the screw lock: looked at after the padlock's greying.
constexpr std::array<GazeTarget, 2> screwTargets = {{
    {"Screw", "Screw", false},
    {"Lock2", "Lock2", false},
}};

// The level positions whose objectives are the hammer and the screwdriver.
constexpr int hammerLevel = 2;
constexpr int screwdriverLevel = 3;

// Keys 1 ... 4 by level position: the token that names each and its object.
constexpr std::array<std::string_view, 4> keyTokens = {"key1", "key2", "key3", "key4"};
constexpr std::array<std::string_view, 4> keyObjectNames = {"k1", "k2", "k3", "k4"};

std::string keyLine(int levelPosition) { return "key" + std::to_string(levelPosition); }

std::string_view flagOf(Chapter chapter, int levelPosition) {
    return keys::level(levelflags::firstLevel(chapter) + levelPosition - 1);
}

}  // namespace

Ref<raycastscript> raycastscript::Instance;

void raycastscript::describe(TypeBuilder<raycastscript>& t) {
    t.field("Empty", &raycastscript::Empty);
    t.field("finish", &raycastscript::finish);
    t.field("gamepad", &raycastscript::gamepad);
    t.field("key1", &raycastscript::key1);
    t.field("key2", &raycastscript::key2);
    t.field("key3", &raycastscript::key3);
    t.field("key4", &raycastscript::key4);
    t.field("key5", &raycastscript::key5);
    t.field("script", &raycastscript::script);
    t.field("BATTERY", &raycastscript::BATTERY);
    t.field("enemies", &raycastscript::enemies);
    t.field("jumpscare", &raycastscript::jumpscare);
    t.field("end", &raycastscript::end);
    t.field("B1", &raycastscript::B1);
    t.field("B2", &raycastscript::B2);
    t.field("B3", &raycastscript::B3);
    t.field("B4", &raycastscript::B4);
    t.field("B5", &raycastscript::B5);
    t.field("Afalse", &raycastscript::Afalse);
    t.field("Hammeranimation", &raycastscript::Hammeranimation);
    t.field("lockNoiseReach", &raycastscript::lockNoiseReach);
    t.field("scredriveranimation", &raycastscript::scredriveranimation);
    t.field("Name", &raycastscript::Name);
    t.handler("openbox", &raycastscript::openbox);
}

// ---- wake and start ----------------------------------------------------------

void raycastscript::awake() {
    engine().log().write(std::to_string(engine().prefs().getInt(keys::level(4))));
    // A controller of an unloaded scene reads as empty and is replaced.
    if (!Instance) Instance = ref<raycastscript>();
}

void raycastscript::start() {
    Engine& e = engine();
    PreferenceStore& prefs = e.prefs();

    Name = e.activeBuildIndex();
    e.log().write(prefs.getString(keys::Lock));
    e.log().write(prefs.getString(keys::Screw));

    // The house as the tools left it in earlier levels.
    if (prefs.getString(keys::Hammer) == values::Pick)
        if (GameObject* padlock = e.findWithTag("Lock"))
            if (auto* box = padlock->getComponent<BoxCollider>()) box->enabled = true;
    if (prefs.getString(keys::Screw) == values::Find)
        if (GameObject* screwLock = e.findWithTag("ScrewLock"))
            if (auto* box = screwLock->getComponent<BoxCollider>()) box->enabled = true;
    if (prefs.getString(keys::Lock) == values::Broke) {
        if (GameObject* padlock = e.find("Lock")) padlock->setActive(false);
        if (GameObject* door = e.find("My_Door1")) door->setTag(doorObjectTag);
    }
    if (prefs.getString(keys::Screw) == values::Broke) {
        if (GameObject* screwLock = e.find("Lock2")) screwLock->setActive(false);
        if (GameObject* door = e.find("My_Door2")) door->setTag(doorObjectTag);
    }

    // The last level of either chapter opens the treasure box to the gaze.
    if (prefs.getInt(keys::level(5)) == 1 || prefs.getInt(keys::level(10)) == 1)
        if (GameObject* box = e.find(treasureBoxName))
            if (auto* collider = box->getComponent<BoxCollider>()) collider->enabled = true;

    const int scare = e.random().range(0, 3);
    if (GameObject* jump = element(jumpscare, static_cast<std::size_t>(scare), "jumpscare")) jump->setActive(true);
    end = false;

    prefs.setInt(keys::pause, 0);

    if (prefs.getString(keys::Chapter) == values::One) setUpLevel(Chapter::One);
    if (prefs.getString(keys::Chapter) == values::Two) setUpLevel(Chapter::Two);
}

// The lowest flag at 1 is the level played: its key and monster come out,
// and the objectives of the levels before it count as done.
void raycastscript::setUpLevel(Chapter chapter) {
    const int level = levelflags::current(engine().prefs(), chapter);
    if (level == 0) return;
    engine().log().write(keyLine(level));
    if (GameObject* key = field(keyField(level), "key" + std::to_string(level))) key->setActive(true);
    for (int before = 1; before < level; ++before) objective(before) = true;
    if (GameObject* enemy = element(enemies, static_cast<std::size_t>(level - 1), "enemies")) enemy->setActive(true);
    restoreToolsOfEarlierLevels(level);
}

// A level past the hammer's or the screwdriver's level was reached with that
// tool in hand, whatever the stored tools say now: the other chapter's end
// puts both back ("Null") while this chapter may still need them, and its
// locks must stay open to the tools, or the level cannot be won.
void raycastscript::restoreToolsOfEarlierLevels(int level) {
    Engine& e = engine();
    const PreferenceStore& prefs = e.prefs();
    if (level > hammerLevel && prefs.getString(keys::Hammer) != values::Pick)
        if (GameObject* padlock = e.findWithTag("Lock"))
            if (auto* box = padlock->getComponent<BoxCollider>()) box->enabled = true;
    const std::string& screw = prefs.getString(keys::Screw);
    if (level > screwdriverLevel && screw != values::Find && screw != values::Broke)
        if (GameObject* screwLock = e.findWithTag("ScrewLock"))
            if (auto* box = screwLock->getComponent<BoxCollider>()) box->enabled = true;
}

// ---- every frame -------------------------------------------------------------

void raycastscript::update() {
    Engine& e = engine();
    PreferenceStore& prefs = e.prefs();

    // Caught, by the monster or by the dark: each 1 starts one caught sequence.
    if (prefs.getInt(keys::dead) == 1) {
        e.log().write("inteqal");
        prefs.setInt(keys::dead, 0);
        // Caught with the inventory open: the view goes, the caught scene is seen.
        kit::closeViews(e);
        hideTouchControls();
        startSequence(endfunc());
    }

    if (end || EmptyFalse) return;

    const Camera* camera = e.mainCamera();
    if (!camera) return;
    const Ray ray = camera->viewportPointToRay(0.5f, 0.5f);
    e.debugLines().ray(ray.origin, ray.direction, Color{0, 1, 0, 1});

    const auto hit = e.raycast(ray, gazeReach);
    if (!hit) return;
    const std::string& name = hit->object->name();

    for (const GazeTarget& target : gazeTargets) {
        if (name != target.objectName) continue;
        if (target.setsAfalse) Afalse = true;
        prefs.setString(keys::Trap, target.token);
        setActionButton(true);
    }
    // Once a lock is broken, the button greys over a lock that is giving way
    // and over the rest of the house, until a key or the treasure box has been
    // seen; only the screw lock's side lights it again after the padlock. The
    // hammer and the screwdriver keep it lit: each is a level's objective, and
    // a lock broken in an earlier round (the locks stay broken from one
    // chapter into the next) must not leave that level unwinnable.
    const bool tool = name == "Hammer" || name == "Screw";
    if (!Afalse && !tool && prefs.getString(keys::Lock) == values::Broke) setActionButton(false);
    for (const GazeTarget& target : screwTargets) {
        if (name != target.objectName) continue;
        prefs.setString(keys::Trap, target.token);
        setActionButton(true);
    }
    if (!Afalse && !tool && prefs.getString(keys::Screw) == values::Broke) setActionButton(false);
}

// ---- the action button -------------------------------------------------------

void raycastscript::openbox() {
    Engine& e = engine();
    PreferenceStore& prefs = e.prefs();
    const std::string& token = prefs.getString(keys::Trap);
    // The level is won once: a second press, in the same frame or later,
    // would advance the flags again (skipping a level) and a second success
    // sequence could stop time after Next has set it going.
    if (objectiveTaken_) return;

    if (token == "tb") {
        if (Name == scenes::chapterTwoIndex || Name == scenes::chapterOneIndex) {
            if (GameObject* box = e.find(treasureBoxName))
                if (auto* animator = box->getComponent<Animator>()) animator->enabled = true;
            EmptyFalse = true;
            hideMarker();
            // In chapter two the opened box can no longer be looked at.
            if (Name == scenes::chapterTwoIndex)
                if (GameObject* box = e.find(treasureBoxName))
                    if (auto* collider = box->getComponent<BoxCollider>()) collider->enabled = false;
            objectiveTaken_ = true;
            startSequence(delay1());
        }
    }
    for (std::size_t i = 0; i < keyTokens.size(); ++i)
        if (token == keyTokens[i]) takeKey(static_cast<int>(i) + 1);
    if (token == "key5") {
        B5 = true;
        e.log().write("key 5 pakr li");
        hideMarker();
        objectiveTaken_ = true;
        startSequence(delay1());
    }
    if (token == "Hammer") {
        prefs.setString(keys::Hammer, values::Pick);
        hideOneParticle();
        B2 = true;
        e.log().write("key 2 pakr li");
        playPickupFlight("Hammer", false);
        if (GameObject* hammer = e.find("Hammer"))
            if (auto* box = hammer->getComponent<BoxCollider>()) box->enabled = false;
        hideMarker();
        objectiveTaken_ = true;
        startSequence(GC());
    }
    if (token == "Lock") {
        prefs.setString(keys::Lock, values::Broke);
        if (GameObject* animation = field(Hammeranimation, "Hammeranimation")) animation->setActive(true);
        startSequence(delay2());
    }
    if (token == "Screw") {
        prefs.setString(keys::Screw, values::Find);
        hideOneParticle();
        B3 = true;
        e.log().write("key 3 pakr li");
        playPickupFlight("Screw", true);
        hideMarker();
        if (GameObject* screwdriver = e.find("Screw"))
            if (auto* box = screwdriver->getComponent<BoxCollider>()) box->enabled = false;
        objectiveTaken_ = true;
        startSequence(GC());
    }
    if (token == "Lock2") {
        prefs.setString(keys::Screw, values::Broke);
        if (GameObject* animation = field(scredriveranimation, "scredriveranimation")) animation->setActive(true);
        startSequence(delay3());
    }
}

void raycastscript::takeKey(int levelPosition) {
    hideOneParticle();
    engine().log().write("key " + std::to_string(levelPosition) + " pakr li");
    objective(levelPosition) = true;
    playPickupFlight(keyObjectNames[static_cast<std::size_t>(levelPosition - 1)], false);
    playSoundOn(engine().find(keyObjectNames[static_cast<std::size_t>(levelPosition - 1)]));  // its chime
    hideMarker();
    objectiveTaken_ = true;
    startSequence(GC());
}

// The taken thing grows, turns round twice, then rises and shrinks away; the
// screwdriver flies off to one side instead of straight up.
void raycastscript::playPickupFlight(std::string_view objectName, bool screwdriver) {
    Tweens& tweens = engine().tweens();
    const auto on = [&]() -> GameObject* { return engine().find(objectName); };
    if (GameObject* o = on()) tweens.scale(*o, {2, 2, 2}, 1);
    if (GameObject* o = on()) tweens.rotateLocal(*o, {0, 180, 0}, 1, 0.5f);
    if (GameObject* o = on()) tweens.rotateLocal(*o, {0, 180, 0}, 1, 1);
    if (GameObject* o = on()) {
        if (screwdriver) tweens.moveLocal(*o, {-9, 16, 7}, 5, 2);
        else tweens.moveLocalY(*o, 10, 5, 2);
    }
    if (GameObject* o = on()) tweens.scale(*o, {0, 0, 0}, 5, 2);
}

// ---- sequences ---------------------------------------------------------------

// The padlock breaks under the hammer.
Sequence raycastscript::delay2() {
    co_await wait(1.5f);
    if (GameObject* part = engine().findWithTag("Lockpart2")) {
        if (auto* body = part->getComponent<Rigidbody>()) body->useGravity = true;
        playSoundOn(part);  // iron on the boards
        Enemy::noise(engine(), part->position(), lockNoiseReach);
    }
    co_await wait(1);
    if (GameObject* padlock = engine().findWithTag("Lock")) padlock->setActive(false);
    if (GameObject* animation = field(Hammeranimation, "Hammeranimation")) animation->setActive(false);
    if (GameObject* door = engine().find("My_Door1")) door->setTag(doorObjectTag);
}

// The screw lock comes off under the screwdriver.
Sequence raycastscript::delay3() {
    co_await wait(1.5f);
    if (GameObject* screwLock = engine().findWithTag("ScrewLock")) {
        if (auto* body = screwLock->getComponent<Rigidbody>()) body->useGravity = true;
        playSoundOn(screwLock);
        Enemy::noise(engine(), screwLock->position(), lockNoiseReach);
    }
    co_await wait(1);
    if (GameObject* screwLock = engine().findWithTag("ScrewLock")) screwLock->setActive(false);
    if (GameObject* animation = field(scredriveranimation, "scredriveranimation")) animation->setActive(false);
    if (GameObject* door = engine().find("My_Door2")) door->setTag(doorObjectTag);
}

// A level won: the panel, the next level's flag, and time stands still.
Sequence raycastscript::GC() {
    gameObject().setTag("Untagged");
    co_await wait(5);
    engine().prefs().setInt(keys::pause, 1);
    showPanel(true);
    if (GameObject* controls = field(gamepad, "gamepad")) controls->setActive(false);
    hideTouchControls();
    if (const auto chapter = sceneChapter()) {
        PreferenceStore& prefs = engine().prefs();
        for (int level = 5; level >= 1; --level) {
            if (prefs.getInt(flagOf(*chapter, level)) != 1) continue;
            engine().log().write(keyLine(level));
            levelflags::advance(prefs, *chapter);  // the same highest flag goes on
            break;
        }
    }
    silence();
    engine().setTimeScale(0);
}

// A chapter finished: the house goes dark, then the panel, and the chapter
// starts again from its first level.
Sequence raycastscript::delay1() {
    co_await wait(3);
    silence();
    hideTouchControls();
    if (GameObject* shown = field(Empty, "Empty")) shown->setActive(true);
    if (GameObject* player = engine().find(playerCameraName))
        if (auto* camera = player->getComponent<Camera>()) camera->enabled = false;
    if (GameObject* box = engine().find(treasureBoxName)) box->setActive(false);
    if (GameObject* boy = engine().find("Boy")) boy->setActive(false);
    // The chapter is won: its monster goes as the house does, or it would
    // walk into the view the chapter ends on and catch a player who has
    // already won (the failed panel over the finished chapter).
    if (GameObject* enemy = engine().find(enemyName)) enemy->setActive(false);
    co_await wait(5.5f);
    showPanel(true);
    engine().prefs().setInt(keys::pause, 1);
    if (GameObject* controls = field(gamepad, "gamepad")) controls->setActive(false);
    hideTouchControls();
    if (Name == scenes::chapterOneIndex) levelflags::select(engine().prefs(), Chapter::One, 1);
    if (Name == scenes::chapterTwoIndex) {
        levelflags::select(engine().prefs(), Chapter::Two, 1);
        engine().prefs().setString(keys::Hammer, values::Null);
        engine().prefs().setString(keys::Screw, values::Null);
    }
}

// Caught: the player's view and the monster go, the level's caught scene
// shows, and the failed panel follows.
Sequence raycastscript::endfunc() {
    co_await wait(0.3f);
    if (GameObject* player = engine().find(playerCameraName)) player->setActive(false);
    if (GameObject* enemy = engine().find(enemyName)) enemy->setActive(false);
    if (const auto chapter = sceneChapter()) {
        // Every flag at 1 shows its caught scene, not only the first.
        for (int level = 1; level <= 5; ++level) {
            if (engine().prefs().getInt(flagOf(*chapter, level)) != 1) continue;
            engine().log().write(level == 5 ? "key5pakrnithi" : "key1");
            if (GameObject* scene = element(finish, static_cast<std::size_t>(level - 1), "finish")) {
                scene->setActive(true);
                scene->setParent(nullptr, true);
            }
            if (level == 5) {
                if (!B5) {
                    const Color clear{0, 0, 0, 0};
                    if (GameObject* mark = engine().find(markerName))
                        if (auto* icon = mark->getComponent<Image>()) icon->color = clear;
                    if (GameObject* markText = engine().find(markerTextName))
                        if (auto* text = markText->getComponent<Text>()) text->color = clear;
                }
            } else if (level != 2 || !B2) {
                hideMarker();
            }
        }
    }
    silence();
    end = true;
    co_await wait(4);
    showPanel(false);
}

// ---- helpers -----------------------------------------------------------------

std::optional<Chapter> raycastscript::sceneChapter() const {
    if (Name == scenes::chapterOneIndex) return Chapter::One;
    if (Name == scenes::chapterTwoIndex) return Chapter::Two;
    return std::nullopt;
}

bool& raycastscript::objective(int levelPosition) {
    switch (levelPosition) {
        case 1: return B1;
        case 2: return B2;
        case 3: return B3;
        case 4: return B4;
        default: return B5;
    }
}

Ref<GameObject>& raycastscript::keyField(int levelPosition) {
    switch (levelPosition) {
        case 1: return key1;
        case 2: return key2;
        case 3: return key3;
        case 4: return key4;
        default: return key5;
    }
}

GameObject* raycastscript::element(const std::vector<Ref<GameObject>>& array, std::size_t index,
                                   std::string_view fieldName) {
    GameObject* object = index < array.size() ? array[index].get() : nullptr;
    if (!object) reportMissing(std::string(fieldName) + " element " + std::to_string(index));
    return object;
}

GameObject* raycastscript::field(const Ref<GameObject>& reference, std::string_view fieldName) {
    GameObject* object = reference.get();
    if (!object) reportMissing(fieldName);
    return object;
}

// The action button is the kit's on-screen button "openbox": a button and
// an image on one object.
void raycastscript::setActionButton(bool lit) {
    GameObject* button = engine().find(actionButtonName);
    if (!button) return;
    if (auto* b = button->getComponent<Button>()) b->interactable = lit;
    if (auto* image = button->getComponent<Image>()) image->enabled = lit;
}

void raycastscript::hideOneParticle() {
    if (GameObject* particle = engine().findWithTag("Particle1")) particle->setActive(false);
}

void raycastscript::hideMarker() {
    if (GameObject* mark = engine().find(markerName)) mark->setActive(false);
}

void raycastscript::hideTouchControls() {
    if (GameObject* canvasObject = engine().find(touchCanvasName))
        if (auto* canvas = canvasObject->getComponent<Canvas>()) canvas->enabled = false;
}

void raycastscript::silence() {
    for (std::string_view name : soundNames)
        if (GameObject* sound = engine().find(name))
            if (auto* source = sound->getComponent<AudioSource>()) source->enabled = false;
}

void raycastscript::showPanel(bool complete) {
    uiscript* ui = script.get();
    if (!ui) {
        reportMissing("script");
        return;
    }
    GameObject* panel = complete ? ui->complete.get() : ui->fail.get();
    if (panel) panel->setActive(true);
    else reportMissing(complete ? "script.complete" : "script.fail");
}

FK_REGISTER_COMPONENT(raycastscript);

}  // namespace fk
