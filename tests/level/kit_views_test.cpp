// The kit's pause key and inventory view, with the game's writes.
#include <gtest/gtest.h>

#include "level/kit_fixture.hpp"
#include "level/raycastscript.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/interaction_kit.hpp"
#include "platform/kits/touch_controls.hpp"
#include "state/keys.hpp"

namespace fk::test {
namespace {

// One key works both ways, so the second half checks the same state as the first with each value
// turned round. Anything the first press takes away and the second fails to give back shows up
// here.
TEST(KitViews, PauseKeyPressedTwiceStopsThePlayerThenGivesControlBack) {
    TestGame game({{"level", kitLevel()}});
    game.load(0);
    KitState& kit = kit::state(game.engine());
    tap(game.engine(), "pause");
    EXPECT_TRUE(kit.kitPaused);
    EXPECT_FALSE(kit.playerControl);
    EXPECT_FALSE(kit.screenLocked);
    EXPECT_TRUE(kit.pointerVisible);
    EXPECT_EQ(game->prefs().getInt(keys::pause), 1);
    EXPECT_TRUE(game.object("PausePanel").activeSelf());
    EXPECT_EQ(game->find("GamePad"), nullptr);
    EXPECT_EQ(game->find("Marker"), nullptr);
    EXPECT_FALSE(game.object("U").getComponent<TouchButton>()->enabled);

    tap(game.engine(), "pause");
    EXPECT_FALSE(kit.kitPaused);
    EXPECT_TRUE(kit.playerControl);
    EXPECT_TRUE(kit.screenLocked);
    EXPECT_FALSE(kit.pointerVisible);
    EXPECT_EQ(game->prefs().getInt(keys::pause), 0);
    EXPECT_EQ(game->find("PausePanel"), nullptr);
    EXPECT_NE(game->find("GamePad"), nullptr);
    EXPECT_NE(game->find("Marker"), nullptr);
    EXPECT_TRUE(game.object("U").getComponent<TouchButton>()->enabled);
}

// The marker comes back on resume only while its key is still to be found.
TEST(KitViews, ResumingShowsTheMarkerOnlyWhileTheLevelsKeyIsToBeFound) {
    // Each pass builds its own game, so a key taken in one cannot leak into the other.
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "key taken" : "key still there");
        TestGame game({{"level", kitLevel(R"({"name": "Controller", "components": [{"type": "raycastscript"}]})")}});
        // openbox() acts on the token stored under this key, so without it the press in the taken
        // case would take nothing.
        game->prefs().setString(keys::Trap, "key1");
        game.load(0);
        if (taken) game.object("Controller").getComponent<raycastscript>()->openbox();
        tap(game.engine(), "pause");
        EXPECT_EQ(game->find("Marker"), nullptr);
        tap(game.engine(), "pause");
        EXPECT_FALSE(kit::state(game.engine()).kitPaused);
        // One comparison serves both passes: the marker must be found when taken is false and be
        // null when it is true. The kitPaused check before it rules out that the marker is missing
        // just because the game is still paused.
        EXPECT_EQ(game->find("Marker") != nullptr, !taken);
    }
}

TEST(KitViews, PauseKeyDoesNothingWhileAnotherViewHasTakenControl) {
    TestGame game({{"level", kitLevel()}});
    game.load(0);
    tap(game.engine(), "inventoryList");
    tap(game.engine(), "pause");
    EXPECT_FALSE(kit::state(game.engine()).kitPaused);
    // The list view leaves the stored pause at 0, unlike the inventorySprite view in the next
    // test, which holds it at 1.
    EXPECT_EQ(game->prefs().getInt(keys::pause), 0);
}

TEST(KitViews, InventoryViewShowsTheKeysOfEarlierLevelsAndHoldsPauseAtOne) {
    // Each pair is a level and the number of icons it shows, one for each level before it: level 3
    // shows KI1 and KI2 and leaves KI3 and KI4 disabled.
    const std::pair<int, int> table[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}};
    // Indexed by level - 1, so the order must follow the levels.
    const char* lines[] = {"keeeeeeey1", "keEEEEy2", "key3", "key4", "key5"};
    for (auto [level, icons] : table) {
        TestGame game({{"level", kitLevel()}});
        game->prefs().setInt(keys::level(level), 1);
        game.load(0);
        KitState& kit = kit::state(game.engine());
        kit::obtain(game.engine(), {"k", "an old key", {"key.png", 1, 1}});
        kit.selectedSlot = 0;
        tap(game.engine(), "inventorySprite");
        EXPECT_TRUE(kit.spriteViewOpen);
        EXPECT_EQ(kit.selectedSlot, -1) << "opening clears the selection";
        // Opening has just reset the selection to -1, so slot 0, which holds the item obtained
        // above, is chosen again for the view to show its text on the next step.
        kit.selectedSlot = 0;
        game->step();
        EXPECT_TRUE(game->log().contains(lines[level - 1]));
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(game.object("KI" + std::to_string(n)).getComponent<Image>()->enabled, n <= icons) << level;
        EXPECT_EQ(game.object("ItemText").getComponent<Text>()->text, "an old key");
        EXPECT_FALSE(game->find("Joystick"));
        EXPECT_FALSE(game.object("pause").getComponent<TouchButton>()->enabled);
        // Writing 0 before each step shows that the view puts the 1 back on every frame and not
        // just once on opening.
        for (int frame = 0; frame < 3; ++frame) {
            game->prefs().setInt(keys::pause, 0);
            game->step();
            EXPECT_EQ(game->prefs().getInt(keys::pause), 1);
        }
        game->input().press("inventorySprite");
        game->step();
        game->input().release("inventorySprite");
        game->step();
        game->step();
        EXPECT_FALSE(kit.spriteViewOpen);
        EXPECT_EQ(game->find("InventoryView"), nullptr);
        // Closing gives back what opening took: the player walks and can pause again.
        EXPECT_EQ(game->prefs().getInt(keys::pause), 0);
        EXPECT_NE(game->find("GamePad"), nullptr);
        EXPECT_NE(game->find("Joystick"), nullptr);
        EXPECT_TRUE(game.object("pause").getComponent<TouchButton>()->enabled);
        EXPECT_TRUE(kit.playerControl);
        // One more frame would reveal a view that still writes 1 after it has closed.
        game->step();
        EXPECT_EQ(game->prefs().getInt(keys::pause), 0) << "and keeps it";
        tap(game.engine(), "pause");
        EXPECT_TRUE(kit.kitPaused) << "the pause key works again";
    }
}

TEST(KitViews, HoldingGEmptiesTheInventory) {
    TestGame game({{"level", kitLevel()}});
    game.load(0);
    kit::obtain(game.engine(), {"hammer", "", {}});
    // A frame without the key comes first, so the item is known to survive an ordinary step and
    // its loss below is down to G alone.
    game->step();
    EXPECT_EQ(kit::state(game.engine()).items.size(), 1u);
    // G is never released here: a single frame with the key down is enough.
    game->input().press("G");
    game->step();
    EXPECT_TRUE(kit::state(game.engine()).items.empty());
}

}  // namespace
}  // namespace fk::test
