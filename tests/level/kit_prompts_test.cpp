// The kit ray's prompts: hiding on an empty view, the drawer and wardrobe
// rules, each tag's prompt, drawopen, and doors that open once tagged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "level/kit_fixture.hpp"
#include "level/kit_prompts.hpp"
#include "level/raycastscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/kit_objects.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"

namespace fk::test {

namespace {

// These helpers dereference the component without a check, so pass touchShown just the controls
// that carry a TouchButton; Opendoor1, Opendoor2, slide and openbox are read through their Image
// and Button instead.
bool touchShown(TestGame& game, const char* name) { return game.object(name).getComponent<TouchButton>()->enabled; }
bool imageShown(TestGame& game, const char* name) { return game.object(name).getComponent<Image>()->enabled; }
Button& button(TestGame& game, const char* name) { return *game.object(name).getComponent<Button>(); }

// Something to look at, straight ahead within reach.
std::string target(const std::string& name, const std::string& tag, const std::string& components = "",
                   const std::string& children = "") {
    // The collider opens the component list, so `components` is a comma-separated run of JSON
    // objects without a leading comma; `children` takes the same form.
    std::string out = R"({"name": ")" + name + R"(", "tag": ")" + tag +
                      R"(", "position": [0, 1.6, 2], "components": [{"type": "BoxCollider"})";
    // The comma goes in only when something follows it, because JSON allows no trailing comma.
    if (!components.empty()) out += ", " + components;
    out += "]";
    if (!children.empty()) out += R"(, "children": [)" + children + "]";
    return out + "}";
}

// Puts the prompts up by hand, so that a test can tell "hidden by the ray" from "never shown". The
// images of slide, openbox and the two Opendoor buttons are left as the level has them.
void showEverything(TestGame& game) {
    for (const char* name : {"pickup", "opendoor", "stairmenu", "dialogs"}) touch::setShown(game.object(name), true);
    for (const char* name : {"Opendoor1", "Opendoor2"}) button(game, name).enabled = true;
    for (const char* name : {"slide", "openbox"}) button(game, name).interactable = true;
}

// Runs the same empty view twice: with pause at 0 the step must take the prompts down, with pause
// at 1 it must leave them as showEverything set them.
TEST(KitPrompts, EmptyViewHidesThePromptsAndGreysTheActionButtonOnlyWhilePauseIsZero) {
    for (int pause : {0, 1}) {
        TestGame game({{"level", kitLevel()}});
        game.load(0);
        showEverything(game);
        // Set after the load and before the single step, so that this step is the one judged under
        // the chosen pause value.
        game->prefs().setInt("pause", pause);
        game->step();
        const bool hidden = pause == 0;
        for (const char* name : {"opendoor", "stairmenu", "dialogs"}) EXPECT_EQ(touchShown(game, name), !hidden) << name;
        for (const char* name : {"Opendoor1", "Opendoor2"}) {
            EXPECT_EQ(imageShown(game, name), !hidden) << name;
            EXPECT_EQ(button(game, name).enabled, !hidden) << name;
        }
        for (const char* name : {"slide", "openbox"}) {
            EXPECT_EQ(imageShown(game, name), !hidden) << name;
            EXPECT_EQ(button(game, name).interactable, !hidden) << name;
        }
        EXPECT_TRUE(touchShown(game, "pickup")) << "pickup is never hidden by the ray";
    }
}

// The box stays in front of the camera throughout. The first step proves that its prompt comes up,
// so the later hiding can come only from playerControl, which also makes the ray drop its target.
TEST(KitPrompts, NoPlayerControlCountsAsAnEmptyView) {
    TestGame game({{"level", kitLevel(target("Box", "InteractObject"))}});
    game.load(0);
    game->step();
    EXPECT_TRUE(touchShown(game, "opendoor"));
    kit::state(game.engine()).playerControl = false;
    game->step();
    EXPECT_FALSE(touchShown(game, "opendoor"));
    EXPECT_EQ(game.object("First Person Camera").getComponent<PlayerRay>()->target(), nullptr);
}

// `done` must hold five entries: the test reads it at n - 1 for B1 to B5.
struct DrawerCase {
    int currentLevel;                 // chapter-one flag at 1, 0 for none
    std::vector<bool> done;           // B1 ... B5
    bool slide;
};

// One of the flags level1 to level4, or an objective among B1 to B4 still open, brings up slide.
// B5 is false in both rows that expect no slide, so an open B5 does not count.
TEST(KitPrompts, DrawerOffersSlideByLevelFlagsAndObjectiveFlags) {
    const DrawerCase cases[] = {
        {3, {true, true, false, false, false}, true},   // by "level3", and by B3 and B4
        {0, {true, true, true, true, false}, false},    // the last level: all four done
        {5, {true, true, true, true, false}, false},    // "level5" is not one of the four
        {0, {true, true, true, false, false}, true},    // B4 still open
        {2, {true, true, true, true, true}, true},      // "level2" alone
    };
    for (const auto& c : cases) {
        std::string flags;
        for (int n = 1; n <= 5; ++n)
            flags += ", \"B" + std::to_string(n) + "\": " + (c.done[static_cast<std::size_t>(n - 1)] ? "true" : "false");
        // The flags become fields of the raycastscript description. Each piece starts with its own
        // comma, so the string can follow the type directly.
        TestGame game({{"level", kitLevel(target("Drawer", "Respawn") +
                                          R"(, {"name": "Controller", "components": [{"type": "raycastscript")" + flags +
                                          "}]}")}});
        // Level 0 leaves every level flag unset, and the flag is stored before the load so that it
        // is in place from the first frame.
        if (c.currentLevel) game->prefs().setInt(keys::level(c.currentLevel), 1);
        game.load(0);
        // Button and image both start off, so finding them on after the step proves that the step
        // lit them.
        button(game, "slide").interactable = false;
        game.object("slide").getComponent<Image>()->enabled = false;
        game->prefs().setInt("pause", 1);  // keeps the no-match step from touching anything else
        game->step();
        EXPECT_EQ(button(game, "slide").interactable, c.slide) << "level " << c.currentLevel;
        EXPECT_EQ(imageShown(game, "slide"), c.slide) << "level " << c.currentLevel;
        // Both log lines are expected in every row, also in those where slide stays off.
        EXPECT_TRUE(game->log().contains("assign owi value ???"));
        EXPECT_TRUE(game->log().contains("1"));
    }
}

// With no raycastscript in the scene there are no B flags to read, and that must not count as an
// open objective: level 0 gives no slide, level 4 does.
TEST(KitPrompts, DrawerWithoutALevelControllerGoesByTheLevelFlagsAlone) {
    for (int level : {0, 4}) {
        TestGame game({{"level", kitLevel(target("Drawer", "Respawn"))}});
        if (level) game->prefs().setInt(keys::level(level), 1);
        game.load(0);
        button(game, "slide").interactable = false;
        game->step();
        EXPECT_EQ(button(game, "slide").interactable, level == 4);
    }
}

// The Handle alone has a tag and a collider, so it is what the ray hits, while the Animator sits
// two parents up on the Cupboard. Keep that depth: drawopen climbs from the handle to reach it.
const char* furnitureScene = R"(
  {"name": "Cupboard", "components": [{"type": "Animator", "states": ["idle", "daraz", "almarianim"]}],
   "children": [{"name": "Front", "children": [
     {"name": "Handle", "tag": "elmari", "position": [0, 1.6, 2], "components": [{"type": "BoxCollider"}]}]}]})";

// The ray remembers the kind of furniture it last looked at, and drawopen picks the animation by
// it: "almarianim" for the tag elmari, "daraz" for Respawn. No level flag is set, so a wardrobe
// offers slide without one.
TEST(KitPrompts, WardrobeShowsSlideAndDrawopenPlaysItsAnimationTwoLevelsUp) {
    TestGame game({{"level", kitLevel(furnitureScene)}});
    game.load(0);
    button(game, "slide").interactable = false;
    game->step();
    EXPECT_TRUE(button(game, "slide").interactable);
    EXPECT_TRUE(game->log().contains("har cheez bnd owi ")) << "a wardrobe is no kit interaction";
    auto& ray = *game.object("First Person Camera").getComponent<PlayerRay>();
    EXPECT_EQ(ray.furnitureKind(), 2);
    ray.drawopen();
    EXPECT_EQ(game.object("Cupboard").getComponent<Animator>()->currentState(), "almarianim");

    game.object("Handle").setTag("Respawn");
    // The ray must look again after the tag changes; without this step drawopen would still go by
    // the wardrobe seen before.
    game->step();
    ray.drawopen();
    EXPECT_EQ(game.object("Cupboard").getComponent<Animator>()->currentState(), "daraz");
}

// The action's icon says what it will do: a wardrobe to hide in, a drawer to pull out.
TEST(KitPrompts, TheSlideIconIsAHidingPlaceForAWardrobeAndADrawerForADrawer) {
    TestGame game({{"level", kitLevel(furnitureScene)}});
    // The drawer needs a level flag to offer slide at all; the wardrobe does not.
    game->prefs().setInt(keys::level(1), 1);
    game.load(0);
    const auto icon = [&] { return game.object("slide").getComponent<Image>()->sprite.name; };
    // The wardrobe comes twice, so the icon has to change back after the drawer and not just be
    // set once.
    for (const auto& [tag, wanted] : {std::pair{"elmari", "ui/hide"}, {"Respawn", "ui/slide"}, {"elmari", "ui/hide"}}) {
        game.object("Handle").setTag(tag);
        game->step();
        EXPECT_TRUE(button(game, "slide").interactable) << tag;
        EXPECT_EQ(icon(), wanted) << tag;
    }
}

// Nothing has been looked at, so there is no object to climb up from; the call must end in the log
// line instead of reaching for an Animator.
TEST(KitPrompts, DrawopenBeforeAnyFurnitureOnlyLogs) {
    TestGame game({{"level", kitLevel()}});
    game.load(0);
    game.object("First Person Camera").getComponent<PlayerRay>()->drawopen();
    EXPECT_TRUE(game->log().contains("drawopen: no drawer or wardrobe looked at yet"));
}

// "None" is an empty string and not a null pointer, because the test dereferences logLine and
// compares prompt with a std::string.
struct TagCase {
    const char* tag;
    const char* components;
    const char* logLine;  // "" for none
    const char* prompt;   // "" for none
};

TEST(KitPrompts, EachTagShowsItsPromptAndLogsItsLine) {
    const TagCase cases[] = {
        {"InventoryObject", "", "key", "pickup"},
        {"ObserveObject", "", "", ""},
        {"InteractObject", "", "interactable object", "opendoor"},
        {"ChangeLevelObject", "", "change level", "stairmenu"},
        {"DialogObject", "", "dialog button active karna hai ", "dialogs"},
        {"ShowTextObject", "", "textfiles", "dialogs"},
        {"BatteryObject", "", "batteries", "pickup"},
        {"DoorObject1", "", "", "Opendoor1"},
        {"DoorObject2", "", "", "Opendoor2"},
        {"DoorObject", R"({"type": "Door"})", "open door", "opendoor"},
        {"DoorObject", R"({"type": "DragDoor"}, {"type": "Observable"})", "drag door open", ""},
    };
    // All six are checked for each tag, so a row fails as well when a second prompt lights up
    // beside the expected one.
    const std::vector<std::string> prompts = {"pickup", "opendoor", "stairmenu", "dialogs", "Opendoor1", "Opendoor2"};
    for (const auto& c : cases) {
        TestGame game({{"level", kitLevel(target("Thing", c.tag, c.components))}});
        game.load(0);
        // These two start off by hand, so that an Opendoor image found on was put there by the
        // step.
        for (const char* name : {"Opendoor1", "Opendoor2"}) {
            button(game, name).enabled = false;
            game.object(name).getComponent<Image>()->enabled = false;
        }
        game->step();
        for (const auto& name : prompts) {
            GameObject& o = game.object(name);
            // A prompt with a TouchButton is judged by that component, the others by their Image,
            // which is the case for Opendoor1 and Opendoor2.
            const bool shown = o.getComponent<TouchButton>() ? o.getComponent<TouchButton>()->enabled
                                                             : o.getComponent<Image>()->enabled;
            // An empty prompt equals none of the names, so ObserveObject and the DragDoor row
            // demand that all six stay off.
            EXPECT_EQ(shown, name == c.prompt) << c.tag << " " << name;
        }
        if (*c.logLine) {
            EXPECT_TRUE(game->log().contains(c.logLine)) << c.tag;
        }
        // This is the line logged when no tag matches. Even a tag without a prompt, such as
        // ObserveObject, must count as a match and leave the ray with a target.
        EXPECT_FALSE(game->log().contains("har cheez bnd owi ")) << c.tag;
        EXPECT_NE(game.object("First Person Camera").getComponent<PlayerRay>()->target(), nullptr) << c.tag;
    }
}

// The Door component is there from the start; the tag alone decides whether the control reaches
// it.
TEST(KitPrompts, PadlockedDoorOpensOnItsControlOnlyOnceTaggedDoorObject) {
    TestGame game({{"level", kitLevel(target("My_Door1", "Untagged", R"({"type": "Door", "turnTime": 0.5})"))}});
    game.load(0);
    GameObject& door = game.object("My_Door1");
    game->step();
    EXPECT_FALSE(touchShown(game, "opendoor"));
    touch::setShown(game.object("opendoor"), true);  // even with the prompt up, the door ignores it
    tap(game.engine(), "opendoor");
    EXPECT_FALSE(door.getComponent<Door>()->isOpen());

    door.setTag("DoorObject");  // the padlock is broken
    // The ray has to see the new tag before the tap, or the press would still meet an untagged
    // door.
    game->step();
    EXPECT_TRUE(touchShown(game, "opendoor"));
    tap(game.engine(), "opendoor");
    EXPECT_TRUE(door.getComponent<Door>()->isOpen());
    // 0.6 s outlasts the turnTime of 0.5 s, so the door has finished its quarter turn.
    game->stepSeconds(0.6);
    EXPECT_NEAR(door.localEulerAngles().y, 90, 0.5);
}

TEST(KitPrompts, AMissingPromptIsLoggedOnceAndTheRestStillWork) {
    TestGame game({{"level", kitLevel()}});
    game.load(0);
    game.object("slide").setActive(false);
    // Three frames, because a warning written on each frame would then be counted three times
    // instead of once.
    game->stepFrames(3);
    std::size_t warnings = 0;
    for (const auto& line : game->log().lines())
        if (line.find("\"slide\" is missing") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1u);
    // openbox is handled after slide, so finding it greyed shows that the missing prompt did not
    // cut the pass short.
    EXPECT_FALSE(button(game, "openbox").interactable) << "the prompts after it are still greyed";
}

}  // namespace
}  // namespace fk::test
