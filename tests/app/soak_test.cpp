// The soak: random but legal play that replays by its seed, and the checks
// it makes every frame.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/soak/soak.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {

// Does one wrong thing after it has been live for `afterFrames` frames, and
// remembers the frame it did it in.
class SoakSaboteur : public Component {
public:
    // The field names are the JSON keys that saboteur() writes, so a key changed here must be
    // changed there too.
    static void describe(TypeBuilder<SoakSaboteur>& t) {
        t.field("afterFrames", &SoakSaboteur::afterFrames);
        t.field("fault", &SoakSaboteur::fault);
    }
    // Static, because the component goes with its game while the test reads the frame afterwards.
    // Returned by reference so that each case can set it back to 0.
    static uint64_t& struckAt() {
        static uint64_t frame = 0;
        return frame;
    }

    // Counted in updates, the first being 1. A value of 0 or less therefore never strikes.
    int32_t afterFrames = 60;
    // One of the texts compared in update(). With any other text the frame is still recorded but
    // nothing goes wrong.
    std::string fault;

    void update() override {
        // The test for equality makes it strike once: with 90, updates 1 to 89 return here, the
        // 90th goes on, and from the 91st they return again.
        if (++frames_ != afterFrames) return;
        // Noted before the fault is done, in the engine's own frame count, so that it can be
        // compared with the failure frame of the soak's report.
        struckAt() = engine().frameCount();
        PreferenceStore& prefs = engine().prefs();
        // The flag faults count on level2 being chapter one's stored level. Setting level4 beside
        // it leaves two flags, clearing level2 leaves none, and an advance gives level3 alone,
        // which is still one-hot and wrong only by where it happens.
        if (fault == "error") engine().reportError("the saboteur struck");
        else if (fault == "half time") engine().setTimeScale(0.5f);
        else if (fault == "second flag") prefs.setInt("level4", 1);
        else if (fault == "no flag") prefs.setInt("level2", 0);
        else if (fault == "advance") levelflags::advance(prefs, Chapter::One);
    }

private:
    // Left out of describe(), so a scene cannot set it: each saboteur counts its own updates from
    // 0.
    int32_t frames_ = 0;
};
FK_REGISTER_COMPONENT(SoakSaboteur);

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A button on the screen: a picture at (x, y), 200 by 100 pixels, whose
// click calls `handler` of `component` on `target`.
std::string button(const std::string& name, int x, int y, const std::string& target, const std::string& component,
                   const std::string& handler, const std::string& more = "") {
    // `more` goes in unescaped between the name and the components, so it must be empty or whole
    // JSON members with a comma at the end, such as "active": false followed by a comma.
    return R"({"name": ")" + name + R"(", )" + more + R"("components": [
        {"type": "RectTransform", "anchoredPosition": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(], "size": [200, 100]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": ")" + target + R"(", "component": ")" + component +
           R"(", "handler": ")" + handler + R"("}]}]})";
}

// A button that loads `scene`. Its click is aimed at its own name, as the LoadSceneButton sits on
// the same object, so the name must be the same in both places.
std::string sceneButton(const std::string& name, int x, int y, const std::string& scene) {
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "RectTransform", "anchoredPosition": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(], "size": [200, 100]},
        {"type": "Image"}, {"type": "LoadSceneButton", "sceneName": ")" + scene + R"("},
        {"type": "Button", "onClick": [{"target": ")" + name + R"(", "component": "LoadSceneButton", "handler": "LoadScene"}]}]})";
}

// `children` is a list already joined by commas, and may be a single object. The rectangle of 1920
// by 1080 round (960, 540) spans the screen from 0 in both directions.
std::string canvas(const std::string& children, int sortOrder = 0) {
    return R"({"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": )" + std::to_string(sortOrder) +
           R"(}, {"type": "RectTransform", "anchoredPosition": [960, 540], "size": [1920, 1080]}], "children": [)" +
           children + "]}";
}

// Makes one object without a comma on either side; the caller joins it to its neighbours.
std::string saboteur(const std::string& fault, int afterFrames) {
    return R"({"name": "Saboteur", "components": [{"type": "SoakSaboteur", "fault": ")" + fault +
           R"(", "afterFrames": )" + std::to_string(afterFrames) + "}]}";
}

// `objects` becomes the inside of the JSON array as it stands, so a comma missing or left over
// between objects breaks the whole scene.
std::string scene(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }

// A menu and a room to walk in: every kind of input the soak has.
const std::string menu = scene(canvas(sceneButton("To The Hall", 960, 700, "hall") + "," +
                                      button("Count", 960, 500, "Counter", "Probe", "ping")) +
                               R"(, {"name": "Counter", "components": [{"type": "Probe", "label": "menu"}]})");
// "Leave" leads back to the menu, whose "To The Hall" leads here, so a run can go round between
// the two. The hall has no WaypointGraph, and the test that expects no errands rests on that.
const std::string hall = scene(R"(
  {"name": "Player", "tag": "Player", "components": [{"type": "FirstPersonController", "camera": "First Person Camera"}],
   "children": [{"name": "First Person Camera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]},
  {"name": "k1", "position": [3, 1, 6], "components": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]},
  {"name": "Crate", "position": [-4, 0.5, 2], "components": [{"type": "BoxCollider"}]},
  {"name": "Wall", "position": [0, 1.5, 12], "components": [{"type": "BoxCollider", "size": [20, 3, 0.2]}]},
  {"name": "KX4-Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "anchoredPosition": [960, 540], "size": [1920, 1080]}],
   "children": [
     {"name": "Joystick", "components": [{"type": "RectTransform", "anchoredPosition": [260, 260], "size": [300, 300]}, {"type": "TouchJoystick"}, {"type": "Image"}]},
     {"name": "LookArea", "components": [{"type": "RectTransform", "anchoredPosition": [1340, 540], "size": [1160, 1080]}, {"type": "TouchLookArea"}]},
     {"name": "flashlight", "components": [{"type": "RectTransform", "anchoredPosition": [1700, 300], "size": [150, 150]}, {"type": "TouchButton"}, {"type": "Image"}]},
     )" + sceneButton("Leave", 1700, 950, "menu") + "]}");

// A house whose way to the key goes out of the player's nook and round its
// walls, by the waypoints: walking at the key, the player meets a wall.
const std::string house = scene(R"(
  {"name": "Player", "tag": "Player", "components": [{"type": "FirstPersonController", "camera": "First Person Camera"}],
   "children": [{"name": "First Person Camera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]},
  {"name": "k1", "position": [0, 1, 6], "components": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]},
  {"name": "North Wall", "position": [0, 1.5, 2], "components": [{"type": "BoxCollider", "size": [6.4, 3, 0.2]}]},
  {"name": "East Wall", "position": [3.1, 1.5, -0.5], "components": [{"type": "BoxCollider", "size": [0.2, 3, 5]}]},
  {"name": "West Wall", "position": [-3.1, 1.5, -0.5], "components": [{"type": "BoxCollider", "size": [0.2, 3, 5]}]},
  {"name": "Navigation", "components": [{"type": "WaypointGraph"}], "children": [
    {"name": "WP Nook", "position": [0, 0, 0], "components": [{"type": "Waypoint", "links": ["WP South"]}]},
    {"name": "WP South", "position": [0, 0, -4.5], "components": [{"type": "Waypoint", "links": ["WP South East"]}]},
    {"name": "WP South East", "position": [5, 0, -4.5], "components": [{"type": "Waypoint", "links": ["WP North East"]}]},
    {"name": "WP North East", "position": [5, 0, 5], "components": [{"type": "Waypoint", "links": ["WP Key"]}]},
    {"name": "WP Key", "position": [0, 0, 5], "components": [{"type": "Waypoint"}]}]},
  {"name": "KX4-Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "anchoredPosition": [960, 540], "size": [1920, 1080]}],
   "children": [
     {"name": "Joystick", "components": [{"type": "RectTransform", "anchoredPosition": [260, 260], "size": [300, 300]}, {"type": "TouchJoystick"}, {"type": "Image"}]},
     {"name": "LookArea", "components": [{"type": "RectTransform", "anchoredPosition": [1340, 540], "size": [1160, 1080]}, {"type": "TouchLookArea"}]}]})");

// Each seed plays a whole run in a new game, and every run must pass by itself; the errands are
// judged over all three together.
TEST(SoakTest, ErrandsGoRoundTheWallsByTheWaypointsToWhatIsSought) {
    // Summed over the seeds, since a single random run may happen to begin no errand or finish
    // none.
    int errands = 0, there = 0;
    for (uint32_t seed : {1u, 2u, 3u}) {
        TestGame game({{"house", house}}, std::nullopt, seed);
        Soak::Options options;
        options.seconds = 120;
        Soak soak(game.engine(), options);
        EXPECT_TRUE(soak.run()) << soak.report().failure;
        errands += soak.report().errands;
        there += soak.report().errandsEnded;
    }
    // Checked before the errands that ended, so that a run that never set out can be told from one
    // that set out and did not arrive.
    EXPECT_GT(errands, 0);
    // Straight at the key the nook's wall stops the player every time.
    EXPECT_GT(there, 0);
}

// Without waypoints there is no errand: the player only turns to things and walks at them.
TEST(SoakTest, NoErrandsWhereTheSceneHasNoWaypoints) {
    TestGame game({{"menu", menu}, {"hall", hall}}, std::nullopt, 5);
    Soak::Options options;
    options.seconds = 120;
    Soak soak(game.engine(), options);
    EXPECT_TRUE(soak.run()) << soak.report().failure;
    EXPECT_EQ(soak.report().errands, 0);
    // Shows that the player did walk in the hall. Without this, a run stuck in the menu would also
    // report no errands and pass.
    EXPECT_GT(soak.report().aims, 0);
}

TEST(SoakTest, TheSameSeedPlaysTheSameRun) {
    // Builds a new game and a new soak at each call, so that two calls with one seed have nothing
    // but that seed and the scenes in common.
    auto play = [](uint32_t seed) {
        TestGame game({{"menu", menu}, {"hall", hall}}, std::nullopt, seed);
        Soak::Options options;
        options.seconds = 90;
        options.stuckSeconds = 20;
        Soak soak(game.engine(), options);
        EXPECT_TRUE(soak.run()) << soak.report().failure;
        // The report is copied out, as the soak that holds it is destroyed when the lambda
        // returns.
        return soak.report();
    };
    const SoakReport first = play(7), again = play(7), other = play(8);

    // A second of the soak is 60 frames of game time, whatever the machine's pace: 90 seconds are
    // 5400 frames.
    EXPECT_EQ(first.frames, 90u * 60u);
    // The digest stands for the whole run. The counts below it help to find where two runs parted
    // when it differs.
    EXPECT_EQ(first.digest, again.digest);
    EXPECT_EQ(first.scenesVisited, again.scenesVisited);
    EXPECT_EQ(first.taps, again.taps);
    EXPECT_EQ(first.touches, again.touches);
    EXPECT_EQ(first.aims, again.aims);
    // A digest that came out the same for two seeds would make the equality above worthless.
    EXPECT_NE(first.digest, other.digest);
    // The run did play: both scenes, taps, touches and walks.
    EXPECT_GE(first.scenesVisited.at("hall"), 1);
    // The run starts in the menu, which is the first visit, so a second one means that it came
    // back from the hall.
    EXPECT_GE(first.scenesVisited.at("menu"), 2);
    EXPECT_GT(first.buttonPresses, 0);
    // Added over both seeds, because one run alone may happen to have none of a kind.
    EXPECT_GT(first.touches + other.touches, 0);
    EXPECT_GT(first.aims + other.aims, 0);
    EXPECT_GT(first.joystickMoves + first.lookDrags + other.joystickMoves + other.lookDrags, 0);
}

TEST(SoakTest, OnlyLiveInteractableButtonsGetPressed) {
    // One button a finger can press, and buttons it cannot: grey, asleep, its
    // button switched off, on a hidden canvas, and under a picture drawn over it.
    auto counted = [](const std::string& name, int x, int y, const std::string& more = "") {
        // Each button pings a Probe of its own, labelled with the button's name, so the journal
        // tells which one was pressed. `more` goes to the button alone: with "Asleep" the counter
        // stays awake and would still record a wrong press.
        return button(name, x, y, name + " Counter", "Probe", "ping", more) + R"(, {"name": ")" + name +
               R"( Counter", "components": [{"type": "Probe", "label": ")" + name + R"("}]})";
    };
    std::string grey = counted("Grey", 500, 300);
    // 16 is the length of the text "type": "Button" with its quotes. If button() spelled it
    // differently, find would return npos and replace would throw.
    grey.replace(grey.find(R"("type": "Button")"), 16, R"("type": "Button", "interactable": false)");
    std::string off = counted("Switched Off", 800, 300);
    off.replace(off.find(R"("type": "Button")"), 16, R"("type": "Button", "enabled": false)");
    // "Cover" comes after "Covered" and is 400 by 300 round the same centre, so it hides the whole
    // 200 by 100 button. Under "Glass" the objects themselves are awake and enabled; what hides
    // them is their canvas being switched off. The three touch buttons have no click handler and
    // are watched through the input instead.
    const std::string screen =
        canvas(counted("Live", 200, 300) + "," + grey + "," + counted("Asleep", 1100, 300, R"("active": false, )") +
               "," + off + "," + counted("Covered", 1400, 300) + "," +
               R"({"name": "Cover", "components": [{"type": "RectTransform", "anchoredPosition": [1400, 300], "size": [400, 300]}, {"type": "Image"}]},
                  {"name": "shown", "components": [{"type": "RectTransform", "anchoredPosition": [200, 800], "size": [150, 150]}, {"type": "TouchButton"}, {"type": "Image"}]},
                  {"name": "hidden", "components": [{"type": "RectTransform", "anchoredPosition": [600, 800], "size": [150, 150]}, {"type": "TouchButton", "enabled": false}, {"type": "Image"}]})") +
        R"(, {"name": "Glass", "components": [{"type": "Canvas", "enabled": false, "sortOrder": 5}], "children": [)" +
        counted("Behind Glass", 1700, 300) +
        R"(, {"name": "behind", "components": [{"type": "RectTransform", "anchoredPosition": [1000, 800], "size": [150, 150]}, {"type": "TouchButton"}, {"type": "Image"}]}]},
        {"name": "Watcher", "components": [{"type": "Probe"}]})";
    TestGame game({{"buttons", scene(screen)}});
    // The journal is shared by all probes of the program, so lines left by an earlier test would
    // be counted as presses here.
    Probe::journal().clear();
    Soak::Options options;
    options.seconds = 120;
    Soak soak(game.engine(), options);
    // Booted and stepped by hand in place of run(), which leaves a moment after the boot and
    // before the first step to hook the watcher.
    soak.boot();
    int shownTouches = 0, hiddenTouches = 0;
    // The input is read inside the frame, as a component of the game would read it. For the
    // controls out of reach any sign of a touch counts, be it held, down or up.
    game.object("Watcher").getComponent<Probe>()->onUpdate = [&](Probe& probe) {
        const Input& in = probe.engine().input();
        for (const char* control : {"hidden", "behind"})
            if (in.held(control) || in.down(control) || in.up(control)) ++hiddenTouches;
        // Counted at the release, so a touch held over many frames is one touch.
        if (in.up("shown")) ++shownTouches;
    };
    // step() returns false both at the end of the run and at a failure, hence the check of
    // failed() after the loop.
    while (soak.step()) {
    }
    ASSERT_FALSE(soak.failed()) << soak.report().failure;

    // The whole line is compared, so a name that begins like another one is not counted with it.
    auto pings = [&](const std::string& name) {
        int count = 0;
        for (const auto& line : Probe::journal())
            if (line == "ping " + name) ++count;
        return count;
    };
    const SoakReport& r = soak.report();
    EXPECT_GT(pings("Live"), 0);
    // Ties the soak's own count to what the game received: each press it reports reached a
    // handler, and as the loop below shows, no other button had one.
    EXPECT_EQ(pings("Live"), r.buttonPresses);
    for (const char* name : {"Grey", "Asleep", "Switched Off", "Covered", "Behind Glass"})
        EXPECT_EQ(pings(name), 0) << name;
    EXPECT_GT(r.taps, r.buttonPresses);  // some taps landed on the cover
    EXPECT_GT(shownTouches, 0);
    EXPECT_EQ(hiddenTouches, 0);
}

// A build whose first scene is `first` and whose chapter-one house (build
// index 5) is `house`.
TestGame gameWith(const std::string& first, const std::string& house = emptyScene(),
                  std::optional<std::filesystem::path> dataDir = std::nullopt) {
    // The build index is the place in this list, counted from 0. The empty scenes hold the places
    // before "stage" so that it comes sixth, at index 5; one added or taken out before it would
    // move the house.
    return TestGame({{"start", first},
                     {"main", emptyScene()},
                     {"Chapter Selection", emptyScene()},
                     {"levelselection", emptyScene()},
                     {"levelselection 1", emptyScene()},
                     {"stage", house}},
                    std::move(dataDir));
}

TEST(SoakTest, EachBrokenCheckIsCaughtWithItsFrame) {
    // `check` is how the failure must begin, `detail` a text it must contain somewhere.
    struct Case {
        const char* fault;
        const char* check;
        const char* detail;
    };
    const Case cases[] = {
        {"error", "errors: ", "\"error: the saboteur struck\""},
        {"half time", "time scale: ", "0.5"},
        {"second flag", "level flags: ", "chapter one went from level2 to level2+level4, no longer one-hot"},
        {"no flag", "level flags: ", "chapter one went from level2 to none, no longer one-hot"},
        // The success advance, but in a scene that is no house: nobody's write.
        {"advance", "level flags: ", "chapter one went from level2 to level3, moved by no writer of the game"},
    };
    for (const auto& c : cases) {
        TestGame game = gameWith(scene(canvas(button("Count", 960, 500, "Counter", "Probe", "ping")) +
                                       R"(, {"name": "Counter", "components": [{"type": "Probe"}]},)" +
                                       saboteur(c.fault, 90)));
        // Stored before the soak is made, so that level2 is the state the flag faults start from
        // and the one named in the expected messages.
        levelflags::select(game->prefs(), Chapter::One, 2);
        // The value outlives each case. Without the reset, a saboteur that did not strike would
        // still show the 90 of the case before.
        SoakSaboteur::struckAt() = 0;
        Soak soak(game.engine(), {});
        EXPECT_FALSE(soak.run()) << c.fault;
        const SoakReport& r = soak.report();
        // Three counts must agree on 90: the frame of the fault, the frame the report blames, and
        // the number of frames played. The fault is thus caught in its own frame and the run ends
        // there.
        EXPECT_EQ(SoakSaboteur::struckAt(), 90u) << c.fault;
        EXPECT_EQ(r.failureFrame, 90u) << c.fault;
        EXPECT_EQ(r.frames, 90u) << c.fault;
        EXPECT_THAT(r.failure, StartsWith(c.check)) << c.fault;
        EXPECT_THAT(r.failure, HasSubstr(c.detail)) << c.fault;
    }
}

// Counterpart of the test above: each case brings about one change of the flags by a writer the
// soak knows, and the run must go on to its end.
TEST(SoakTest, TheGamesOwnWritesOfTheLevelFlagsAreNotFlagged) {
    struct Case {
        const char* name;
        std::string first;
        std::string house;
        const char* writer;
        int level;  // chapter one's level afterwards; 0: no flag stored
    };
    const std::string goToTheHouse = scene(canvas(sceneButton("Go", 960, 540, "stage")));
    // Chapter one starts at level 2 in each case and the expected levels are 3, 3, 0 and 1, so a
    // writer that did nothing cannot pass. The "advance" is the same fault that fails in the start
    // scene; here it happens in the house, beside a raycastscript. The truck starts 4 above the
    // trigger and falls into it.
    const Case cases[] = {
        {"a level button",
         scene(R"({"name": "UI", "components": [{"type": "uiscript", "loading": "Loading"}]},)" +
               canvas(button("Level3", 960, 540, "UI", "uiscript", "stage3") +
                      R"(, {"name": "Loading", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [960, 540], "size": [1920, 1080]}, {"type": "Image"}]})")),
         emptyScene(), "level buttons", 3},
        {"the success advance in the house",
         goToTheHouse, scene(R"({"name": "GameController", "components": [{"type": "raycastscript"}]},)" + saboteur("advance", 30)),
         "success advances", 3},
        {"the store cleared at a scene start",
         scene(R"({"name": "Fresh Start", "components": [{"type": "ClearPreferencesOnStart"}]})"), emptyScene(),
         "store cleared", 0},
        {"the finish line of a drive",
         scene(R"({"name": "UI", "components": [{"type": "uiscript", "complete": "Complete"}]},
                  {"name": "Complete", "active": false}, {"name": "Gamepad"},
                  {"name": "Finish Line", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]},
                     {"type": "finishpoint", "script": "UI", "gamepad": "Gamepad"}]},
                  {"name": "Truck", "tag": "Player", "position": [0, 4, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]})"),
         emptyScene(), "finish line", 1},
    };
    for (const auto& c : cases) {
        TestGame game = gameWith(c.first, c.house);
        levelflags::select(game->prefs(), Chapter::One, 2);
        Soak::Options options;
        options.seconds = 30;
        Soak soak(game.engine(), options);
        EXPECT_TRUE(soak.run()) << c.name << ": " << soak.report().failure;
        const auto& writes = soak.report().flagWrites;
        // Exactly one kind of writer may be on record; the next line says which. A second entry
        // would mean that a change was put down to the wrong writer as well.
        EXPECT_EQ(writes.size(), 1u) << c.name;
        EXPECT_TRUE(writes.contains(c.writer)) << c.name;
        EXPECT_EQ(levelflags::current(game->prefs(), Chapter::One), c.level) << c.name;
        // Level 0 could also be read from a flag stored as 0. A cleared store must not have the
        // key at all.
        if (c.level == 0) {
            EXPECT_FALSE(game->prefs().hasKey("level2")) << c.name;
        }
    }
}

TEST(SoakTest, AQuitStartsTheGameAgainAndTheFlagsMustComeBackAsSaved) {
    const std::string exit = scene(R"({"name": "UI", "components": [{"type": "uiscript"}]},)" +
                                   canvas(button("Yes", 960, 540, "UI", "uiscript", "Yes")));
    // The two runs differ only in whether the new engine is given the data directory that the
    // first one saved to.
    for (const bool keepsTheSave : {true, false}) {
        // Declared before the game and the engines, so the directory is removed after they are
        // gone.
        TempDir data;
        TestGame game = gameWith(exit, emptyScene(), data.path());
        levelflags::select(game->prefs(), Chapter::One, 4);
        // Owns the engine the soak plays on after a quit. It is declared before the soak so that
        // it outlives it.
        std::unique_ptr<Engine> again;
        Soak::Options options;
        options.seconds = 30;
        // Called by the soak at each quit; the engine returned is the one it goes on with. The
        // first engine belongs to the fixture, so `again` is empty at the first call.
        Soak soak(game.engine(), options, [&](uint32_t seed) -> Engine& {
            Engine::Options o;
            o.contentDir = game.contentDir();
            // Without this directory the new engine starts with a store that has no flag of
            // chapter one.
            if (keepsTheSave) o.dataDir = data.path();
            o.seed = seed;
            // The old engine is destroyed before the new one is built. Assignment alone would
            // build the new one first, and for a while two engines would share one data directory.
            again.reset();
            again = std::make_unique<Engine>(std::move(o));
            return *again;
        });
        const bool passed = soak.run();
        const SoakReport& r = soak.report();
        if (keepsTheSave) {
            EXPECT_TRUE(passed) << r.failure;
            // The first relaunch replaces the fixture's engine, the second one made by the lambda,
            // so two are needed to show that both can be quit.
            EXPECT_GE(r.relaunches, 2);
            // One visit for the first boot and one for each relaunch: 2 relaunches make 3 visits.
            EXPECT_EQ(r.scenesVisited.at("start"), r.relaunches + 1);
            // Asked of the soak, not of the game: after the first quit the fixture's engine is no
            // longer the one being played.
            EXPECT_EQ(levelflags::current(soak.engine().prefs(), Chapter::One), 4);
        } else {
            // A save lost between the quit and the start is caught.
            EXPECT_FALSE(passed);
            EXPECT_EQ(r.relaunches, 1);
            EXPECT_THAT(r.failure, HasSubstr("chapter one went from level4 to none, no longer one-hot, by no writer "
                                             "of the game (starting the game again)"));
        }
    }
}

// Something first done after the mark (here every load between the menu and
// the hall) may take more than anything before it: the visit after it raises
// the peak that the end is held to, and growth beyond that is caught as before.
TEST(SoakTest, WhatIsFirstDoneAfterTheMarkRaisesThePeakTheEndIsHeldTo) {
    // Against the raised peak of 1200, 1240 is +3.3 % and 1300 is +8.3 %, one on each side of the
    // 5 % allowed. Against the 1000 of the mark both would be far beyond it.
    for (const long end : {1240L, 1300L}) {
        TestGame game({{"menu", menu}, {"hall", hall}}, std::nullopt, 3);
        Soak::Options options;
        options.seconds = 60;
        options.memoryMarkSeconds = 0.05;  // before the first tap
        // The reader needs the soak's clock, but the soak is made from the options that hold the
        // reader. The pointer breaks the circle and must be set before run().
        const Soak* running = nullptr;
        int reads = 0;
        options.peakMemoryKiB = [&] {
            ++reads;
            if (reads == 1) return 1000L;                                  // the mark
            // After the first loads, then from 30 s a climb to `end` at the end:
            // still rising through the last two stretches.
            const double seconds = running->report().seconds;
            if (seconds < 30) return 1200L;
            // With `end` at 1300 this gives 1250 at 45 s and 1300 at 60 s; min() keeps it from
            // passing `end` should the clock run over.
            return 1200L + std::lround(static_cast<double>(end - 1200) * std::min(1.0, (seconds - 30) / 30));
        };
        Soak soak(game.engine(), options);
        running = &soak;
        const bool passed = soak.run();
        // Everything below assumes that the hall was entered again after its first load, so the
        // test stops here if it was not.
        ASSERT_GE(soak.report().scenesVisited.at("hall"), 2);
        EXPECT_GE(reads, 3) << "the mark, the end of a visit after a first load, the end";
        // Holds the reading taken at the mark wherever the options put it, here at 0.05 s.
        EXPECT_EQ(soak.report().peakAtTenMinutesKiB, 1000);
        EXPECT_EQ(soak.report().peakBaselineKiB, 1200);
        if (end == 1240) {
            EXPECT_TRUE(passed) << soak.report().failure;
        } else {
            EXPECT_FALSE(passed);
            EXPECT_EQ(soak.report().failure,
                      "memory: the peak grew from 1200 KiB (after 0.05 s and what was first done later) "
                      "to 1300 KiB at the end (+8.3 %), rising through the last stretches");
        }
    }
}

// Growth past 5 % is a leak when the peak keeps rising to the end: here it
// rises steadily after the mark, by `end` - 1000 KiB in all.
TEST(SoakTest, PeakMemoryMayNotGrowMoreThanFivePerCentAfterTheMark) {
    // 40 KiB on 1000 is +4 %, 60 KiB is +6 %: one just under the limit and one just over it.
    for (const long end : {1040L, 1060L}) {
        TestGame game = gameWith(scene(canvas(button("Count", 960, 500, "Counter", "Probe", "ping")) +
                                       R"(, {"name": "Counter", "components": [{"type": "Probe"}]})"));
        Soak::Options options;
        options.seconds = 20;
        options.memoryMarkSeconds = 10;
        int reads = 0;
        const Soak* running = nullptr;
        options.peakMemoryKiB = [&] {
            ++reads;
            // max() keeps the peak flat at 1000 up to the mark. Halfway, at 15 s and with `end` at
            // 1060, the reader returns 1030.
            const double after = std::max(0.0, running->report().seconds - 10.0) / 10.0;  // 0 at the mark, 1 at the end
            return 1000L + std::lround(static_cast<double>(end - 1000) * after);
        };
        Soak soak(game.engine(), options);
        running = &soak;
        const bool passed = soak.run();
        // The one scene is never left, so no reading is added for a visit after a first load, as
        // happens in the test above.
        EXPECT_EQ(reads, 1 + Soak::stretchCount()) << "the mark and the end of each stretch";
        EXPECT_EQ(soak.report().peakAtTenMinutesKiB, 1000);
        EXPECT_EQ(soak.report().peakAtEndKiB, end);
        if (end == 1040) {
            EXPECT_TRUE(passed) << soak.report().failure;
        } else {
            EXPECT_FALSE(passed);
            EXPECT_EQ(soak.report().failure,
                      "memory: the peak grew from 1000 KiB after 10 s to 1060 KiB at the end (+6.0 %), rising "
                      "through the last stretches");
        }
    }
}

// A step is not a leak: the peak that steps up once and then holds to the
// end passes however high the step; one that still rises through the last
// two stretches fails. The readings are those of a run of 400 s, mark at
// 100 s, stretches ending at 175, 250, 325 and 400 s.
TEST(SoakTest, AStepInThePeakIsNoLeakButAPeakStillRisingIs) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and depend
        // on the time alone.
        long (*peakAt)(double seconds);
        bool passes;
    };
    // At the four stretch ends the step in the third reads 1000, 1000, 1300, 1300: up 30 %, but
    // flat at last, so it passes. The step followed by a leak reads 1225, 1300, 1375, 1450 and
    // fails. The slow rise goes from 1005 at the mark to 1020 at the end, which stays under 5 %
    // although it never stops.
    const Case cases[] = {
        {"flat", [](double) { return 1000L; }, true},
        {"one step in the third stretch, then flat (as a long plain-build soak showed)",
         [](double t) { return t < 280 ? 1000L : 1300L; }, true},
        {"one step in the last stretch", [](double t) { return t < 380 ? 1000L : 1300L; }, true},
        {"a leak: rising all the way", [](double t) { return 1000L + std::lround(t); }, false},
        {"a step, then a leak", [](double t) { return t < 150 ? 1000L : 1200L + std::lround(t - 150); }, false},
        {"rising, but only by 2 %", [](double t) { return 1000L + std::lround(t / 20); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGame game = gameWith(scene(canvas(button("Count", 960, 500, "Counter", "Probe", "ping")) +
                                       R"(, {"name": "Counter", "components": [{"type": "Probe"}]})"));
        Soak::Options options;
        options.seconds = 400;
        options.memoryMarkSeconds = 100;
        const Soak* running = nullptr;
        options.peakMemoryKiB = [&] { return c.peakAt(running->report().seconds); };
        Soak soak(game.engine(), options);
        running = &soak;
        const bool passed = soak.run();
        EXPECT_EQ(passed, c.passes) << soak.report().failure;
        // Holds for the failing cases too: the growth is judged at the end of the run, when all
        // stretches have their peak.
        EXPECT_EQ(soak.report().stretchPeaksKiB.size(), static_cast<std::size_t>(Soak::stretchCount()));
        if (!c.passes) {
            EXPECT_THAT(soak.report().failure, HasSubstr("rising through the last stretches"));
        }
    }
}

// A soak may begin in a chapter's house, at the chapter's current level, as
// its level button would have chosen it.
TEST(SoakTest, ASoakCanBeginInEitherHouse) {
    struct Case {
        const char* chapter;
        const char* scene;
        int storedLevel;  // 0: a fresh store
        std::string_view flag;
    };
    // Chapter one starts from an empty store and must come out at level1; chapter two has level8
    // stored and must keep it.
    const Case cases[] = {{"One", "stage", 0, "level1"}, {"Two", "Chapter2 Scene", 8, "level8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        // Plays the game's own content in place of scenes written for the test, so the scene names
        // in the table must exist there.
        Engine::Options engineOptions;
        engineOptions.contentDir = Engine::defaultContentDir();
        Engine engine(engineOptions);
        // With a stored level of 0 nothing is written at all, which leaves the choice of the first
        // level to the soak's start.
        if (c.storedLevel) engine.prefs().setInt(keys::level(c.storedLevel), 1);
        Soak::Options options;
        options.seconds = 5;
        options.startChapter = c.chapter;
        Soak soak(engine, options);
        EXPECT_TRUE(soak.run()) << soak.report().failure;
        // A start in a house skips the opening scene; the next line checks that the chapter's own
        // house was entered.
        EXPECT_FALSE(soak.report().scenesVisited.contains("opening"));
        EXPECT_TRUE(soak.report().scenesVisited.contains(c.scene));
        // The start must leave the store as a level button would: the chapter by name, and the
        // flag of its level set to 1.
        EXPECT_EQ(engine.prefs().getString(keys::Chapter), c.chapter);
        EXPECT_EQ(engine.prefs().getInt(c.flag), 1);
    }
}

}  // namespace
}  // namespace fk::test
