// The interaction kit's buttons and triggers.
#include <gtest/gtest.h>

#include "components/InventoryBackEquipButtons.hpp"
#include "components/PlayDialogOnInteract.hpp"
#include "components/RotDisk.hpp"
#include "components/TextPageButtons.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/kit_objects.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// Drives the kit's components in a running test game and checks the shared kit state, the log and
// the scene objects they change. Most tests use the scene below and find its parts by name, so the
// names in the JSON and in the tests must agree. Buttons are worked by calling their handler
// directly, notes and talk go through messages, and the disk gets simulated pointer input followed
// by a step. Two tests bring a scene of their own.
const char* kitScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
  {"name": "Language", "components": [{"type": "KitLanguage", "textViewer": "Viewer"}]},
  {"name": "Viewer", "components": [{"type": "TextPageViewer", "panel": "Pages", "page": "Pages"}]},
  {"name": "Pages", "active": false, "components": [{"type": "Image"}]},
  {"name": "Note", "components": [{"type": "TextPages", "pages": ["p1", "p2", "p3"]}]},
  {"name": "Back", "components": [{"type": "TextPageButtons", "buttonType": "Back"}, {"type": "InventoryBackEquipButtons", "buttonType": "Back"}]},
  {"name": "Next", "components": [{"type": "TextPageButtons", "buttonType": "Next"}, {"type": "InventoryBackEquipButtons", "buttonType": "Equip"}]},
  {"name": "Exit", "components": [{"type": "TextPageButtons", "buttonType": "Exit"}]},
  {"name": "Voice", "components": [{"type": "Dialog", "lines": ["Who is there?", "Run."], "lineTime": 2, "subtitle": "Subtitle"}]},
  {"name": "Subtitle", "components": [{"type": "Text"}]},
  {"name": "Ghost", "components": [{"type": "PlayDialogOnInteract", "dialog": "Voice"}]},
  {"name": "Mute", "components": [{"type": "PlayDialogOnInteract"}]},
  {"name": "Disk", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}, {"type": "RotDisk", "rotAxis": "Z"}]}
]})";

struct KitButtons : ::testing::Test {
    TestGame game{{"kit", kitScene}};
    void SetUp() override { game.load(0); }
    KitState& kit() { return kit::state(game.engine()); }
};

TEST_F(KitButtons, InventoryBackClearsTheSelectionAndEquipEquipsIt) {
    kit::obtain(game.engine(), {"hammer", "", {}});
    kit::obtain(game.engine(), {"screwdriver", "", {}});
    kit().spriteViewOpen = true;
    // Slots count from zero in the order the items were obtained: the hammer has 0, the
    // screwdriver 1.
    kit().selectedSlot = 1;
    game.object("Next").getComponent<InventoryBackEquipButtons>()->HandleButtonUp();
    EXPECT_EQ(kit().equippedName, "screwdriver");
    EXPECT_EQ(kit().equippedSlot, 1);
    EXPECT_TRUE(game->log().contains("inventory"));
    game.object("Back").getComponent<InventoryBackEquipButtons>()->HandleButtonUp();
    EXPECT_EQ(kit().selectedSlot, -1);
    EXPECT_EQ(kit().equippedSlot, -1);
    EXPECT_EQ(kit().equippedName, "");
    EXPECT_TRUE(kit().spriteViewOpen) << "the view stays open";
    EXPECT_TRUE(game->log().contains("inventory back"));
    // Equip with nothing selected leaves everything as it is.
    game.object("Next").getComponent<InventoryBackEquipButtons>()->HandleButtonUp();
    EXPECT_EQ(kit().equippedSlot, -1);
}

// The page buttons name no viewer in the scene. The only link to one is KitLanguage's textViewer.
TEST_F(KitButtons, TextPageButtonsTurnAndCloseTheLanguageManagersViewer) {
    game.object("Note").sendMessage("ShowText");
    auto& viewer = *game.object("Viewer").getComponent<TextPageViewer>();
    // Pages serves the viewer as both panel and page, so the sprite name on its Image tells which
    // page is showing.
    auto page = [&] { return game->scene().matchPath("Pages").front()->getComponent<Image>()->sprite.name; };
    ASSERT_TRUE(viewer.isOpen());
    EXPECT_FALSE(kit().playerControl);
    // Three presses for three pages: p1 to p2, p2 to p3, and the third stays on p3 instead of
    // wrapping or closing.
    game.object("Next").getComponent<TextPageButtons>()->HandleButtonUp();
    game.object("Next").getComponent<TextPageButtons>()->HandleButtonUp();
    game.object("Next").getComponent<TextPageButtons>()->HandleButtonUp();
    EXPECT_EQ(page(), "p3");
    // One step back must land on p2. Had the surplus press moved the position past the end, this
    // would still show p3.
    game.object("Back").getComponent<TextPageButtons>()->HandleButtonUp();
    EXPECT_EQ(page(), "p2");
    game.object("Exit").getComponent<TextPageButtons>()->HandleButtonUp();
    EXPECT_FALSE(viewer.isOpen());
    EXPECT_EQ(game->find("Pages"), nullptr);
    EXPECT_TRUE(kit().playerControl);
}

TEST_F(KitButtons, TalkPlaysTheDialogOnceAtATime) {
    game.object("Ghost").sendMessage("Talk");
    EXPECT_TRUE(kit().dialogRunning());
    // The dialog is recorded under the object that was talked to, not under Voice, which holds the
    // lines.
    EXPECT_EQ(kit().currentDialog.get(), &game.object("Ghost"));
    EXPECT_EQ(game.object("Subtitle").getComponent<Text>()->text, "Who is there?");
    // Another talk while it runs changes nothing.
    kit().currentDialog = game.object("Mute").ref();
    game.object("Ghost").sendMessage("Talk");
    EXPECT_EQ(kit().currentDialog.get(), &game.object("Mute"));
    // Each line lasts 2 seconds. At 2.1 the second is showing, and 2 more make 4.1, just past the
    // end at 4.
    game->stepSeconds(2.1);
    EXPECT_EQ(game.object("Subtitle").getComponent<Text>()->text, "Run.");
    game->stepSeconds(2);
    EXPECT_FALSE(kit().dialogRunning());
    EXPECT_EQ(game.object("Subtitle").getComponent<Text>()->text, "");
}

TEST_F(KitButtons, TalkWithNoDialogBoundDoesNothing) {
    game.object("Mute").sendMessage("Talk");
    EXPECT_FALSE(kit().dialogRunning());
    EXPECT_FALSE(kit().currentDialog);
}

TEST(PlayDialogOnStart, PlaysTheDialogAtSceneStart) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Voice", "components": [{"type": "Dialog", "lines": ["Welcome."]}]},
      {"name": "Intro", "components": [{"type": "PlayDialogOnStart", "dialog": "Voice"}]}]})"}});
    game.load(0);
    // No step comes between the load and this check, so the dialog has to start as part of the
    // load.
    EXPECT_TRUE(kit::state(game.engine()).dialogRunning());
    EXPECT_EQ(kit::state(game.engine()).currentDialog.get(), &game.object("Intro"));
}

TEST_F(KitButtons, RotDiskTurnsByTheDragWhileThePointerThatGrabbedItIsHeld) {
    GameObject& disk = game.object("Disk");
    auto grab = [&](float x, float y) {
        game->input().setAxis("Pointer X", x);
        game->input().setAxis("Pointer Y", y);
        game->input().press("Pointer");
    };
    // Down beside the disk: dragging does nothing.
    grab(10, 10);
    game->input().setDelta("Mouse Y", 0.4f);
    game->step();
    EXPECT_NEAR(angleBetween(disk.localRotation(), Quat{}), 0, 1e-3);
    game->input().release("Pointer");
    game->step();

    // Down on it, at time scale 0: each frame turns it by -(5 x 0.4) about z.
    game->setTimeScale(0);
    grab(game->screenWidth() / 2.0f, game->screenHeight() / 2.0f);
    game->input().setDelta("Mouse Y", 0.4f);
    game->step();
    // A turn of -(5 x 0.4) = -2 degrees from 0 reads as 358, because the angle is reported as a
    // positive one.
    EXPECT_NEAR(disk.localEulerAngles().z, 358, 1e-2);
    EXPECT_NEAR(disk.localEulerAngles().x, 0, 1e-2);
    game->input().setDelta("Mouse Y", 0.4f);
    game->step();
    EXPECT_NEAR(disk.localEulerAngles().z, 356, 1e-2);
    game->input().release("Pointer");
    game->step();
    game->input().setDelta("Mouse Y", 0.4f);
    game->step();
    EXPECT_NEAR(disk.localEulerAngles().z, 356, 1e-2) << "let go, it stays";
}


// In a house the look area takes the screen's drags for the view; a drag that
// went down on the disk turns the disk all the same.
TEST(RotDiskInAHouse, TurnsByADragOnItselfBesideTheLookArea) {
    // The look area spans x 760 to 1920 and y 0 to 1080, its centre plus and minus half its size.
    // On a 1920 x 1080 canvas the screen's centre at 960, 540 lies inside it, so the press below
    // falls on the look area and the disk at once.
    TestGame game({{"house", R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "KX4-Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "LookArea", "components": [{"type": "RectTransform", "anchoredPosition": [1340, 540], "size": [1160, 1080]},
                                            {"type": "TouchLookArea"}]}]},
      {"name": "Disk", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}, {"type": "RotDisk", "rotAxis": "Z"}]}
    ]})"}});
    game.load(0);
    GameObject& disk = game.object("Disk");
    game->input().setAxis("Pointer X", game->screenWidth() / 2.0f);
    game->input().setAxis("Pointer Y", game->screenHeight() / 2.0f);
    game->input().press("Pointer");
    game->input().setDelta("Mouse Y", 0.4f);
    game->step();
    EXPECT_NEAR(disk.localEulerAngles().z, 358, 1e-2);
    game->input().setDelta("Mouse Y", -0.4f);
    game->step();
    // The pointer is still down, so the opposite drag adds 2 degrees: 358 becomes 360, the same as
    // 0. Comparing whole rotations avoids a z that could read on either side of that wrap.
    EXPECT_NEAR(angleBetween(disk.localRotation(), Quat{}), 0, 1e-2) << "down turns it back";
}

}  // namespace
}  // namespace fk::test
