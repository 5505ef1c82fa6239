// The key marker: which key it follows, when it shows, where and what it reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "level/waypointt.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/screen_taps.hpp"
#include "state/keys.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// The camera has no position or rotation of its own here, and the five keys stand on the z axis at
// depths 10 to 50, so key n is 10 * n units straight ahead. Tests edit this scene by index:
// objects[7] is the canvas, its first child is the mark, and components[1] of that is the
// waypointt. Reordering any of these breaks those edits. The mark's position (5, 5, 0) and the
// text "?" serve as untouched values, by which a test can tell that the marker wrote nothing.
nlohmann::json markerContent() {
    return nlohmann::json::parse(R"({"objects": [
      {"name": "Player"},
      {"name": "Cam", "components": [{"type": "Camera"}]},
      {"name": "K1", "position": [0, 0, 10]}, {"name": "K2", "position": [0, 0, 20]},
      {"name": "K3", "position": [0, 0, 30]}, {"name": "K4", "position": [0, 0, 40]},
      {"name": "K5", "position": [0, 0, 50]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "mark", "position": [5, 5, 0], "components": [
          {"type": "Image"},
          {"type": "waypointt", "player": "Player", "keys": ["K1", "K2", "K3", "K4", "K5"], "cam": "Cam",
           "closeEnoughdistance": 2}],
         "children": [{"name": "marktext", "components": [{"type": "Text", "text": "?"}]}]}]}
    ]})");
}

// A loaded scene whose store already holds the chosen level flags. The accessors look their object
// up again at each call, so they hold no pointers across frames.
struct Marker {
    explicit Marker(const std::vector<int>& flagsAtOne, const nlohmann::json& content = markerContent())
        : game({{"marker", content.dump()}}) {
        // The flags go in before the load, because tests read followed() straight afterwards,
        // without stepping a frame. Levels not listed are left unset.
        for (int n : flagsAtOne) game->prefs().setInt(keys::level(n), 1);
        game.load(0);
    }
    TestGame game;
    waypointt& marker() { return *game.object("mark").getComponent<waypointt>(); }
    Image& icon() { return *game.object("mark").getComponent<Image>(); }
    Text& text() { return *game.object("marktext").getComponent<Text>(); }
    GameObject& cam() { return game.object("Cam"); }
};

TEST(KeyMarker, FollowsTheKeyOfTheLowestChapterOneFlagAtOne) {
    struct Case {
        std::vector<int> flags;
        const char* followed;  // nullptr for none
    };
    // With 2 and 4 both at one, the lower wins and K2 is followed. Flags above 5 belong to chapter
    // two and choose nothing: 8 alone gives no key, and beside 1 it changes nothing.
    const Case cases[] = {
        {{3}, "K3"}, {{1}, "K1"}, {{5}, "K5"}, {{2, 4}, "K2"}, {{1, 8}, "K1"}, {{8}, nullptr}, {{}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.flags));
        Marker m(c.flags);
        GameObject* followed = m.marker().followed();
        if (c.followed) {
            ASSERT_NE(followed, nullptr);
            EXPECT_EQ(followed->name(), c.followed);
        } else {
            EXPECT_EQ(followed, nullptr);
        }
    }
}

TEST(KeyMarker, WithoutATargetItNeverChangesItsIconOrText) {
    for (bool missingKey : {false, true}) {
        SCOPED_TRACE(missingKey);
        auto content = markerContent();
        // Flag 4 asks for the element at index 3, which a list of two keys doesn't have.
        if (missingKey) content["objects"][7]["children"][0]["components"][1]["keys"] = {"K1", "K2"};
        Marker m(missingKey ? std::vector<int>{4} : std::vector<int>{}, content);
        m.cam().setLocalEulerAngles({0, 180, 0});  // the keys are behind: a live marker would hide
        m.game->stepFrames(5);
        EXPECT_TRUE(m.icon().enabled);
        EXPECT_TRUE(m.text().enabled);
        EXPECT_EQ(m.text().text, "?");
        EXPECT_EQ(m.game.object("mark").position(), (Vec3{5, 5, 0}));
        // The warning is due only when a flag chose a key that the content lacks. With no flag at
        // one there is nothing to look up, so nothing is logged.
        EXPECT_EQ(m.game->log().contains(
                      "warning: waypointt on \"Canvas/mark\": keys element 3 is not set; skipped"),
                  missingKey);
    }
}

TEST(KeyMarker, ShowsOnlyWhileTheKeyIsInFrontAndSitsOverIt) {
    struct Case {
        Vec3 key;
        bool shown;
    };
    // The third and fourth cases fix the boundary: a key far to the side still counts as in front
    // at depth 0.01, but not at depth 0. Being outside the view doesn't hide the marker.
    const Case cases[] = {
        {{0, 0, 10}, true},
        {{3, 1, 10}, true},
        {{10, 0, 0.01f}, true},
        {{10, 0, 0}, false},  // at right angles
        {{3, 0, -10}, false},
        {{0, 0, -10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<float>{c.key.x, c.key.y, c.key.z}));
        // A new scene for each case, so that a hidden marker can be checked against its position
        // from the content, not one left by an earlier case.
        Marker m({1});
        m.game.object("K1").setPosition(c.key);
        m.game->step();
        EXPECT_EQ(m.icon().enabled, c.shown);
        EXPECT_EQ(m.text().enabled, c.shown);
        const Vec3 placed = m.game.object("mark").position();
        if (c.shown) {
            const Vec3 screen = m.cam().getComponent<Camera>()->worldToScreenPoint(c.key);
            EXPECT_NEAR(placed.x, screen.x, 1e-2f);
            EXPECT_NEAR(placed.y, screen.y, 1e-2f);
            EXPECT_NEAR(placed.z, screen.z, 1e-4f);
        } else {
            // Hiding must not move the mark.
            EXPECT_EQ(placed, (Vec3{5, 5, 0}));
        }
    }
}

// What the player sees: the icon and its distance drawn where the key shows,
// on screens of several shapes, wherever the key stands in the view.
TEST(KeyMarker, TheIconAndItsDistanceAreDrawnOverTheKey) {
    nlohmann::json content = markerContent();
    auto& mark = content["objects"][7]["children"][0];
    // Appended at the end, so the indices of the components already there stay the same. The text
    // is anchored 40 units below the icon (500 against 540), and that offset has to survive when
    // the icon moves.
    mark["components"].push_back({{"type", "RectTransform"}, {"anchoredPosition", {960, 540}}, {"size", {64, 64}}});
    mark["children"][0]["components"].push_back(
        {{"type", "RectTransform"}, {"anchoredPosition", {960, 500}}, {"size", {120, 40}}});
    const std::pair<int, int> screens[] = {{1920, 1080}, {1280, 720}, {800, 600}, {2560, 1080}};
    const Vec3 keys[] = {{0, 0, 10}, {-3, 1, 10}, {4, -2, 10}, {2, 1.5f, 6}};
    for (auto [w, h] : screens)
        for (const Vec3& key : keys) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " key at " + std::to_string(key.x) + "," +
                         std::to_string(key.y));
            Marker m({1}, content);
            // The size is set before the step, so the marker places itself for this screen and the
            // expected point below is computed for the same one.
            m.game->setScreenSize(w, h);
            m.game.object("K1").setPosition(key);
            m.game->step();
            ASSERT_TRUE(m.icon().enabled);
            const Vec3 at = m.cam().getComponent<Camera>()->worldToScreenPoint(key);
            const CanvasLayout layout{static_cast<float>(w), static_cast<float>(h)};
            const Rect icon = layout.place(*rectOf(m.game.object("mark")));
            EXPECT_NEAR(icon.centreX(), at.x, 1.0f);
            EXPECT_NEAR(icon.centreY(), at.y, 1.0f);
            // The distance keeps its place beneath the icon.
            const Rect text = layout.place(*rectOf(m.game.object("marktext")));
            EXPECT_NEAR(text.centreX(), at.x, 1.0f);
            EXPECT_LT(text.centreY(), icon.centreY());
            // The text's top edge may lie at most 40 layout units, scaled to this screen, under
            // the icon's bottom edge, so the text can't drift away from the icon.
            EXPECT_GT(text.y1, icon.y0 - 40 * layout.scale());
        }
}

TEST(KeyMarker, TurningToFaceTheKeyBringsTheMarkerBackOverIt) {
    Marker m({2});
    m.cam().setLocalEulerAngles({0, 180, 0});
    m.game->step();
    EXPECT_FALSE(m.icon().enabled);
    EXPECT_FALSE(m.text().enabled);
    m.cam().setLocalEulerAngles({0, 0, 0});
    m.game->step();
    EXPECT_TRUE(m.icon().enabled);
    EXPECT_TRUE(m.text().enabled);
    // Straight ahead: the middle of the screen, 20 units deep.
    const Vec3 placed = m.game.object("mark").position();
    EXPECT_NEAR(placed.x, m.game->screenWidth() / 2.0f, 1e-2f);
    EXPECT_NEAR(placed.y, m.game->screenHeight() / 2.0f, 1e-2f);
    EXPECT_NEAR(placed.z, 20, 1e-4f);
}

TEST(KeyMarker, ReadsTheDistanceInWholeUnitsHalvesToEven) {
    struct Case {
        Vec3 key;
        const char* text;
    };
    // Ties go to the even number: 7.5 reads 8 but 6.5 reads 6. The key at (0, 4, -3) is 5 units
    // away and behind the camera, so the text is kept up to date even while hidden.
    const Case cases[] = {
        {{0, 0, 7.5f}, "8"}, {{0, 0, 6.5f}, "6"},   {{0, 0, 0.4f}, "0"},    {{0, 0, 2.5f}, "2"},
        {{0, 0, 3.5f}, "4"}, {{0, 4, -3}, "5"},     {{0, 0, 12.49f}, "12"}, {{0, 0, 1234.6f}, "1235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Marker m({1});
        m.game.object("K1").setPosition(c.key);
        m.game->step();
        EXPECT_EQ(m.text().text, c.text);
    }
    // The player, not the camera, is where the distance counts from.
    Marker m({1});
    // The key is at depth 10, so the player at 4 reads 6, where the camera would give 10.
    m.game.object("Player").setPosition({0, 0, 4});
    m.game->step();
    EXPECT_EQ(m.text().text, "6");
}

TEST(KeyMarker, ATakenKeyIsStillFollowedAndADestroyedOneIsLetGo) {
    Marker m({1});
    GameObject& key = m.game.object("K1");
    key.setActive(false);  // out of sight, not gone: still followed
    key.setPosition({0, 0, 3});
    m.game->step();
    EXPECT_EQ(m.text().text, "3");
    // The reference `key` must not be used after this.
    m.game->destroy(key);
    m.game->step();
    // A marker still following something would hide now. Staying shown with the last reading, 3,
    // proves the destroyed key was dropped.
    m.cam().setLocalEulerAngles({0, 180, 0});
    m.game->stepFrames(3);
    EXPECT_TRUE(m.icon().enabled);
    EXPECT_EQ(m.text().text, "3");
}

TEST(KeyMarker, RoundsHalfwayValuesToTheEvenNeighbour) {
    // The values near 2.5 check that only exact halves go to the even side. -0.5 may come back as
    // negative zero, which compares equal to 0. 1e9 + 0.5 is exact in a double but not in a float,
    // so it would catch a loss of precision.
    const std::pair<double, double> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},      {3.5, 4},
                                               {2.49, 2}, {2.51, 3},  {-0.5, 0},     {-1.5, -2},
                                               {7, 7},    {0.4, 0},   {1e9 + 0.5, 1e9}};
    for (auto [value, rounded] : cases) EXPECT_EQ(roundHalfToEven(value), rounded) << value;
}

}  // namespace
}  // namespace fk::test
