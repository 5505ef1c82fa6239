// Hiding in a wardrobe of the real farmhouse: in through the "slide" action,
// the view inside looking out, no walking and no light, and out again the
// same way; a monster that did not see the player go in finds nobody there,
// one that did catches them in it.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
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
        if (!seen) EXPECT_FALSE(monster().getComponent<Enemy>()->knowsTarget());
    }
}

}  // namespace
}  // namespace fk::test
