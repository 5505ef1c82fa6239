// Hiding in a wardrobe and under a bed of the real farmhouse: in through the
// "slide" action, the view inside looking out, no walking and no light, the
// hint of what to do there, and out again the same way; a monster that did
// not see the player go in finds nobody there by sight, one that did (or
// one that opens the right place on a search) catches them in it, and an
// empty place opened leaves it going back to its rounds.
#include <cmath>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/kits/touch_controls.hpp"
#include "level/kit_prompts.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "state/scenes.hpp"

namespace fk::test {
namespace {

class Hiding : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Options options;
        options.contentDir = Engine::defaultContentDir();
        e = std::make_unique<Engine>(options);
        e->prefs().setString(keys::Chapter, values::One);
        levelflags::select(e->prefs(), Chapter::One, 1);
        ASSERT_TRUE(e->loadNow(scenes::stage));
        e->stepFrames(1);
        monster().getComponent<Enemy>()->enabled = false;
    }
    GameObject& live(std::string_view name) {
        GameObject* o = e->find(name);
        if (!o) throw std::runtime_error("no live \"" + std::string(name) + "\"");
        return *o;
    }
    GameObject& player() { return live("Player"); }
    GameObject& monster() { return live("vEnemyAI_Mobile"); }
    GameObject& wardrobe() { return live("Wardrobe 1"); }
    Vec3 inFront(float metres) {
        const Vec3 f = wardrobe().forward();
        return wardrobe().position() + Vec3{f.x, 0, f.z} * metres;
    }
    void face(GameObject& who, Vec3 point) {
        const Vec3 to = point - who.position();
        const float yaw = std::atan2(to.x, to.z) * 57.2957795f;
        if (auto* walker = who.getComponent<FirstPersonController>()) walker->setView(yaw, 0);
        else who.setRotation(Quat::euler({0, yaw, 0}));
    }
    bool slideShown() {
        GameObject& slide = live("slide");
        return slide.getComponent<Button>()->interactable && slide.getComponent<Image>()->enabled;
    }
    GameObject& beam() { return *e->scene().matchPath("Flashlight Beam").front(); }
    bool lightOn() { return beam().activeSelf() && kit::state(*e).lightOn; }
    // The player stands before the wardrobe, looks at its doors and takes the "slide" action.
    void goIn() {
        player().setPosition(inFront(1.3f));
        face(player(), live("Wardrobe 1 Door").position() - Vec3{0, 1.0f, 0});
        e->stepFrames(2);
        ASSERT_TRUE(slideShown()) << "the wardrobe offers its action";
        ASSERT_TRUE(live("slide").getComponent<Button>()->click());
        e->stepFrames(1);
    }
    void releaseMonster(Vec3 at) {
        monster().setPosition(at);
        face(monster(), player().position());
        monster().getComponent<Enemy>()->enabled = true;
    }

    // The long side of a bed that is open to the room (the other may stand against a wall).
    Vec3 openSide(GameObject& bed) {
        const Vec3 r = bed.right();
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 side = Vec3{r.x, 0, r.z} * sign;
            const Vec3 from = bed.position() + side * 0.8f + Vec3{0, 0.4f, 0};
            if (!e->raycast(Ray{from, side}, 1.0f)) return side;
        }
        throw std::runtime_error("both sides of \"" + bed.name() + "\" are against something");
    }
    // Looks at a bed's side from `metres` out and takes the "slide" action.
    void goUnder(GameObject& bed, float metres) {
        const Vec3 side = openSide(bed);
        player().setPosition(bed.position() + Vec3{side.x, 0, side.z} * metres);
        const Vec3 to = bed.position() + Vec3{0, 0.3f, 0} - live("First Person Camera").position();
        const float yaw = std::atan2(to.x, to.z) * 57.2957795f;
        const float pitch = std::atan2(-to.y, std::hypot(to.x, to.z)) * 57.2957795f;
        player().getComponent<FirstPersonController>()->setView(yaw, pitch);
        e->stepFrames(2);
        ASSERT_TRUE(slideShown()) << "the bed offers its action";
        ASSERT_TRUE(live("slide").getComponent<Button>()->click());
        e->stepFrames(1);
    }
    bool stickShown() { return live("Joystick").getComponent<TouchJoystick>()->shown(); }
    bool hintShown() {
        const auto found = e->scene().matchPath("HidingHint");
        return !found.empty() && found.front()->activeInHierarchy();
    }
    bool caughtWithin(float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            e->stepFrames(1);
            if (e->prefs().getInt(keys::dead) == 1 || !e->find("First Person Camera")) return true;
        }
        return false;
    }
    Enemy& enemy() { return *monster().getComponent<Enemy>(); }

    std::unique_ptr<Engine> e;
};

TEST_F(Hiding, InTheWardrobeThePlayerLooksOutInTheDarkCannotWalkAndLeavesTheSameWay) {
    const Vec3 before = inFront(1.3f);
    ASSERT_TRUE(lightOn());
    ASSERT_NO_FATAL_FAILURE(goIn());
    ASSERT_EQ(kit::hidingPlace(*e), &wardrobe());
    EXPECT_LT(groundDistance(player().position(), wardrobe().position()), 0.2f) << "inside";
    const Vec3 out = wardrobe().forward();
    const Vec3 view = live("First Person Camera").forward();
    EXPECT_GT(view.x * out.x + view.z * out.z, 0.95f) << "looking out through the doors";
    EXPECT_FALSE(lightOn());
    EXPECT_TRUE(slideShown()) << "the way out is shown";
    EXPECT_FALSE(stickShown()) << "no stick that walks nobody";
    const Vec3 inside = player().position();
    e->input().setAxis("Joystick Y", 1);
    e->stepSeconds(1);
    e->input().setAxis("Joystick Y", 0);
    EXPECT_LT(groundDistance(player().position(), inside), 1e-3f) << "no walking out of a wardrobe";
    EXPECT_TRUE(slideShown());
    e->input().press("flashlight");
    e->stepFrames(1);
    e->input().release("flashlight");
    e->stepSeconds(1);
    EXPECT_FALSE(lightOn()) << "the flashlight does not switch on inside";

    ASSERT_TRUE(live("slide").getComponent<Button>()->click());
    e->stepFrames(1);
    EXPECT_EQ(kit::hidingPlace(*e), nullptr);
    EXPECT_LT(groundDistance(player().position(), before), 1e-3f) << "back where they stood";
    EXPECT_TRUE(lightOn()) << "the light as it was";
    e->stepFrames(1);
    EXPECT_TRUE(stickShown()) << "the stick given back";
}

// The monster stands 2.5 m before the wardrobe facing it, close enough to
// see and hear a player standing there.
TEST_F(Hiding, AMonsterThatDidNotSeeThePlayerGoInCannotCatchThemThereOneThatDidCan) {
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen ? "seen going in" : "in unseen");
        SetUp();
        if (seen) {
            player().setPosition(inFront(1.3f));
            releaseMonster(inFront(4.0f));
            e->stepFrames(2);
            ASSERT_TRUE(monster().getComponent<Enemy>()->knowsTarget());
        }
        ASSERT_NO_FATAL_FAILURE(goIn());
        if (!seen) releaseMonster(inFront(2.5f));
        bool caught = false;
        for (int frame = 0; frame < 60 * 15 && !caught; ++frame) {
            e->stepFrames(1);
            caught = e->prefs().getInt(keys::dead) == 1 || !e->find("First Person Camera");
        }
        EXPECT_EQ(caught, seen);
        if (!seen) {
            EXPECT_FALSE(monster().getComponent<Enemy>()->knowsTarget());
        }
    }
}

}  // namespace
}  // namespace fk::test

namespace fk::test {
namespace {

// The hint says to tap the button: it goes while a panel over the game has
// taken the buttons away (the pause menu, its sound panel), and comes back with them.
TEST_F(Hiding, TheHintGoesWhileAPanelIsOverTheGameAndComesBackAfter) {
    ASSERT_NO_FATAL_FAILURE(goIn());
    e->stepFrames(1);
    ASSERT_TRUE(hintShown());
    const std::pair<const char*, bool> presses[] = {
        {"PauseButton", false}, {"PauseSoundButton", false}, {"SoundBackButton", false}, {"ResumeButton", true}};
    for (const auto& [button, shown] : presses) {
        ASSERT_TRUE(live(button).getComponent<Button>()->click()) << button;
        e->stepFrames(1);
        EXPECT_EQ(hintShown(), shown) << "after " << button;
    }
    EXPECT_NE(kit::hidingPlace(*e), nullptr) << "still hidden";
    // The inventory opened and closed in there leaves the stick put away.
    for (int open = 0; open < 2; ++open) {
        e->input().press("inventorySprite");
        e->stepFrames(1);
        e->input().release("inventorySprite");
        e->stepFrames(2);
    }
    ASSERT_EQ(e->find("InventoryView"), nullptr) << "the inventory shut again";
    ASSERT_NE(kit::hidingPlace(*e), nullptr);
    EXPECT_FALSE(stickShown());
}

TEST_F(Hiding, UnderABedThePlayerLiesLowLooksOutUnderTheFrameAndComesOutTheSameWay) {
    GameObject& bed = live("Bed 2");  // the bedroom's
    GameObject& eye = live("First Person Camera");
    const float standing = eye.position().y;
    ASSERT_TRUE(lightOn());
    EXPECT_FALSE(hintShown());
    ASSERT_NO_FATAL_FAILURE(goUnder(bed, 1.5f));
    ASSERT_EQ(kit::hidingPlace(*e), &bed);
    const Vec3 side = openSide(bed);
    EXPECT_LT(std::fabs((player().position() - bed.position()).x * side.z - (player().position() - bed.position()).z * side.x), 0.05f);
    EXPECT_LT(groundDistance(player().position(), bed.position()), 0.7f) << "under the bed, inside its edge";
    EXPECT_LT(eye.position().y, 0.2f) << "lying low, under the frame";
    const Vec3 view = eye.forward();
    EXPECT_GT(view.x * side.x + view.z * side.z, 0.95f) << "looking out of the side they came in by";
    EXPECT_FALSE(lightOn());
    EXPECT_TRUE(hintShown()) << "what to do while hidden";
    EXPECT_TRUE(slideShown());
    // Turning is held to looking out; walking goes nowhere.
    const Vec3 inside = player().position();
    e->input().setAxis("Mouse X", 40);
    e->input().setAxis("Joystick Y", 1);
    e->stepSeconds(1);
    e->input().setAxis("Mouse X", 0);
    e->input().setAxis("Joystick Y", 0);
    EXPECT_LT(groundDistance(player().position(), inside), 1e-3f);
    const Vec3 turned = eye.forward();
    EXPECT_GT(turned.x * side.x + turned.z * side.z, std::cos(62 * 3.14159265f / 180)) << "never round at the bed's far side";

    ASSERT_TRUE(live("slide").getComponent<Button>()->click());
    e->stepFrames(1);
    EXPECT_EQ(kit::hidingPlace(*e), nullptr);
    EXPECT_NEAR(eye.position().y, standing, 1e-3f) << "standing again";
    EXPECT_GT(groundDistance(player().position(), bed.position()), 1.4f) << "back beside the bed";
    EXPECT_TRUE(lightOn());
    e->stepFrames(1);
    EXPECT_FALSE(hintShown());
}

TEST_F(Hiding, APlayerWalkingIntoABedStopsAtItsEdge) {
    GameObject& bed = live("Bed 2");
    const Vec3 side = openSide(bed);
    player().setPosition(bed.position() + Vec3{side.x, 0, side.z} * 1.6f);
    face(player(), bed.position());
    e->input().setAxis("Joystick Y", 1);
    e->stepSeconds(2);
    e->input().setAxis("Joystick Y", 0);
    EXPECT_GT(groundDistance(player().position(), bed.position()), 0.7f + 0.25f) << "walked into the bed";
    EXPECT_LT(groundDistance(player().position(), bed.position()), 1.3f) << "did not walk up to it";
}

// The hint in every language on offer: the house's own text, as the table gives it.
TEST_F(Hiding, TheHintIsShownInEveryLanguageOnOffer) {
    const auto dir = Engine::defaultContentDir();
    std::ifstream in(dir / "languages.json");
    const nlohmann::json languages = nlohmann::json::parse(in);
    const std::string english = "Hiding: your flashlight is off. Tap the same button to come out.";
    for (const auto& language : languages["languages"]) {
        if (!language.value("enabled", true)) continue;
        const std::string code = language.value("code", "");
        SCOPED_TRACE(code);
        std::ifstream table(dir / "texts" / (code + ".json"));
        const nlohmann::json texts = nlohmann::json::parse(table)["texts"];
        const std::string expected = texts.is_object() ? texts.value(english, std::string()) : english;
        ASSERT_FALSE(expected.empty()) << "no hint in this language";
        if (code != "en") {
            EXPECT_NE(expected, english);
        }
        Engine::Options options;
        options.contentDir = dir;
        e = std::make_unique<Engine>(options);
        e->prefs().setString("Localization.CurrentLanguage", language.value("name", ""));
        e->prefs().setString(keys::Chapter, values::One);
        levelflags::select(e->prefs(), Chapter::One, 1);
        ASSERT_TRUE(e->loadNow(scenes::stage));
        e->stepFrames(1);
        monster().getComponent<Enemy>()->enabled = false;
        ASSERT_NO_FATAL_FAILURE(goIn());
        e->stepFrames(1);
        ASSERT_TRUE(hintShown());
        EXPECT_EQ(e->scene().matchPath("HidingHint").front()->getComponent<Text>()->text, expected);
    }
}

// Seen going in, the monster comes to that wardrobe, opens it and finds the
// player: the catch is the game's own (the strafe countdown run out beside
// them). Unseen, a monster standing before the doors, near or far, never
// gets the catch going, however long it stands there.
TEST_F(Hiding, SeenGoingInTheWardrobeIsOpenedAndThePlayerCaughtUnseenNever) {
    struct Case {
        bool seen;
        float monsterAt;  // metres before the doors
    };
    for (const Case c : {Case{true, 4.0f}, Case{false, 1.2f}, Case{false, 2.5f}, Case{false, 5.0f}}) {
        SCOPED_TRACE(std::string(c.seen ? "seen" : "unseen") + " from " + std::to_string(c.monsterAt) + " m");
        SetUp();
        Animator& doors = *wardrobe().getComponent<Animator>();
        if (c.seen) {
            player().setPosition(inFront(1.3f));
            releaseMonster(inFront(c.monsterAt));
            e->stepFrames(2);
            ASSERT_TRUE(enemy().knowsTarget());
        }
        ASSERT_NO_FATAL_FAILURE(goIn());
        const int opened = doors.playCount();
        if (!c.seen) releaseMonster(inFront(c.monsterAt));
        bool wentToOpen = false, counted = false;
        const float countdown = enemy().strafeSwapCountdown;
        bool caught = false;
        for (int frame = 0; frame < 60 * 20 && !caught; ++frame) {
            e->stepFrames(1);
            wentToOpen = wentToOpen || enemy().searching() == &wardrobe();
            counted = counted || enemy().strafeSwapCountdown != countdown;
            caught = e->prefs().getInt(keys::dead) == 1 || !e->find("First Person Camera");
        }
        EXPECT_EQ(caught, c.seen);
        EXPECT_EQ(wentToOpen, c.seen);
        EXPECT_EQ(doors.playCount() > opened, c.seen) << "the monster opens the doors";
        if (!c.seen) {
            EXPECT_FALSE(counted) << "the catch's countdown ran while the player was hidden unseen";
            EXPECT_FALSE(e->log().contains("GameOvercheck"));
        }
    }
}

// Hunting by a noise made before the wardrobe, the monster comes there,
// finds nobody in sight and opens the wardrobe (when the dice say so): the
// player in it is caught; a player hidden elsewhere is not, and the
// monster, finding it empty, goes back to its rounds.
TEST_F(Hiding, OnASearchTheMonsterOpensTheNearestHidingPlaceAndLeavesWhenItIsEmpty) {
    for (bool inThatOne : {true, false}) {
        SCOPED_TRACE(inThatOne ? "hidden in the wardrobe searched" : "hidden under a bed elsewhere");
        SetUp();
        enemy().searchChance = 1;
        if (inThatOne) {
            ASSERT_NO_FATAL_FAILURE(goIn());
        } else {
            ASSERT_NO_FATAL_FAILURE(goUnder(live("Bed 2"), 1.5f));
        }
        releaseMonster(inFront(4.5f));
        Enemy::noise(*e, inFront(1.3f), 10);
        bool searched = false, caught = false;
        for (int frame = 0; frame < 60 * 25 && !caught; ++frame) {
            e->stepFrames(1);
            searched = searched || enemy().searching() == &wardrobe();
            caught = e->prefs().getInt(keys::dead) == 1 || !e->find("First Person Camera");
            if (!inThatOne && searched && enemy().routine() == Enemy::Routine::Patrol) break;
        }
        EXPECT_TRUE(searched) << "went to open the wardrobe";
        EXPECT_EQ(caught, inThatOne);
        if (!inThatOne) {
            EXPECT_EQ(enemy().routine(), Enemy::Routine::Patrol) << "it leaves";
            EXPECT_EQ(enemy().searching(), nullptr);
        }
    }
}

// The "slide" button stays lit while "pause" is 1 (the prompts keep their
// state then): pressed from across the room, or without control, it takes
// nobody into the wardrobe.
TEST_F(Hiding, TheActionLeftLitTakesNobodyInFromAfarOrWithoutControl) {
    player().setPosition(inFront(1.3f));
    face(player(), live("Wardrobe 1 Door").position() - Vec3{0, 1.0f, 0});
    e->stepFrames(2);
    ASSERT_TRUE(slideShown());
    e->prefs().setInt(keys::pause, 1);
    player().setPosition(inFront(1.3f) + Vec3{0, 0, 0} - wardrobe().forward() * -6.0f);
    face(player(), player().position() + wardrobe().forward());
    e->stepFrames(2);
    ASSERT_TRUE(slideShown()) << "left lit while pause is 1";
    ASSERT_TRUE(live("slide").getComponent<Button>()->click());
    e->stepFrames(1);
    EXPECT_EQ(kit::hidingPlace(*e), nullptr) << "hidden from across the room";

    player().setPosition(inFront(1.3f));
    face(player(), live("Wardrobe 1 Door").position() - Vec3{0, 1.0f, 0});
    e->prefs().setInt(keys::pause, 0);
    e->stepFrames(2);
    kit::state(*e).playerControl = false;
    live("First Person Camera").getComponent<PlayerRay>()->drawopen();
    EXPECT_EQ(kit::hidingPlace(*e), nullptr) << "hidden with no control";
    kit::state(*e).playerControl = true;
    live("First Person Camera").getComponent<PlayerRay>()->drawopen();
    EXPECT_EQ(kit::hidingPlace(*e), &wardrobe());
}

}  // namespace
}  // namespace fk::test
