// The camera-flight cutscene: which camera is live, which relay object is on
// and which picture shows at every moment, where the tweens take the
// cameras, and the hand-over to the main menu after 28 s of scaled time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/components.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {
namespace {

// At the start Camera is the one enabled camera, all seven relay objects are inactive, and image3
// shows while image2 is hidden. Camera begins at a position with three different nonzero values,
// so a tween that should move one axis can be told from one that overwrites the others.
const char* flightScene = R"({"objects": [
  {"name": "Director", "components": [{"type": "cutscene1",
    "enemy": ["E0", "E1", "E2", "E3", "E4", "E5", "E6"]}]},
  {"name": "Camera", "position": [2, 1, 5], "components": [{"type": "Camera"}]},
  {"name": "Camera1", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Camera2", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Camera3", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Camera4", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Camera5", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Camera6", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Camera7", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "image2", "components": [{"type": "SpriteRenderer", "sprite": "dark hall", "enabled": false}]},
  {"name": "image3", "components": [{"type": "SpriteRenderer", "sprite": "window"}]},
  {"name": "E0", "active": false}, {"name": "E1", "active": false}, {"name": "E2", "active": false},
  {"name": "E3", "active": false}, {"name": "E4", "active": false}, {"name": "E5", "active": false},
  {"name": "E6", "active": false}
]})";

constexpr int fps = 60;

// Takes an absolute frame number since the engine started, so the targets within a test have to go
// up; a lower one returns at once.
void stepToFrame(Engine& engine, int frame) {
    while (engine.frameCount() < static_cast<uint64_t>(frame)) engine.step();
}

// Collects the enabled cameras in the fixed order of the name list, which lets the tests compare
// with an exact sequence and notice two cameras live at once. A camera object missing from the
// scene is passed over, but one that is found must carry a Camera, since the component is used
// without a check.
std::vector<std::string> liveCameras(Engine& engine) {
    std::vector<std::string> live;
    for (const char* name : {"Camera", "Camera1", "Camera2", "Camera3", "Camera4", "Camera5", "Camera6", "Camera7"})
        if (GameObject* o = engine.find(name); o && o->getComponent<Camera>()->enabled) live.push_back(name);
    return live;
}

// Relies on find() returning null for inactive objects, so a relay object counts as on when it can
// be found. An object left out of the scene therefore reads the same as one that is off.
std::vector<int> relayOn(Engine& engine) {
    std::vector<int> on;
    for (int i = 0; i < 7; ++i)
        if (engine.find("E" + std::to_string(i))) on.push_back(i);
    return on;
}

// The picture must exist, be active and have a SpriteRenderer, because neither lookup is checked.
// The scene with a bare image2 therefore cannot use this helper for it.
bool shown(Engine& engine, const char* picture) {
    return engine.find(picture)->getComponent<SpriteRenderer>()->enabled;
}

TEST(CameraFlight, EachStepSwitchesCameraRelayAndPicturesAtItsTime) {
    // Camera and relay are checked on both sides of the step time, the pictures just after it.
    struct Moment {
        int second;  // the step time; checked one frame before it and at it
        const char* cameraBefore;
        const char* cameraAt;
        std::vector<int> relayBefore, relayAt;
        bool image2At, image3At;
    };
    // The rows chain: each before value repeats the at value of the row above. The relay starts
    // one step later than the cameras, with nothing on at 3 s and E0 at 6 s, and from then on each
    // step swaps one object for the next. Camera comes back at 6 s, so the camera order is not
    // simply the numbering. The pictures swap at 11 s, swap back at 14 s, and at 23 s both are
    // off.
    const Moment moments[] = {
        {3, "Camera", "Camera1", {}, {}, false, true},
        {6, "Camera1", "Camera", {}, {0}, false, true},
        {8, "Camera", "Camera2", {0}, {1}, false, true},
        {11, "Camera2", "Camera3", {1}, {2}, true, false},
        {14, "Camera3", "Camera4", {2}, {3}, false, true},
        {17, "Camera4", "Camera5", {3}, {4}, false, true},
        {20, "Camera5", "Camera6", {4}, {5}, false, true},
        {23, "Camera6", "Camera7", {5}, {6}, false, false},
    };
    TestGame game({{"flight", flightScene}, {"main", emptyScene()}});
    game.load(0);
    // Checked before any frame has run, so loading the scene must not switch cameras by itself.
    EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre("Camera"));
    for (const Moment& m : moments) {
        SCOPED_TRACE("at " + std::to_string(m.second) + " s");
        // The first row stops at frame 3 * 60 - 1 = 179; the step below makes it 180, exactly 3 s.
        stepToFrame(game.engine(), m.second * fps - 1);
        EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre(m.cameraBefore));
        EXPECT_EQ(relayOn(game.engine()), m.relayBefore);
        game->step();
        EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre(m.cameraAt));
        EXPECT_EQ(relayOn(game.engine()), m.relayAt);
        EXPECT_EQ(shown(game.engine(), "image2"), m.image2At);
        EXPECT_EQ(shown(game.engine(), "image3"), m.image3At);
    }
    // The last relay object and the last camera stay to the end.
    stepToFrame(game.engine(), 28 * fps - 1);
    EXPECT_EQ(game->activeSceneName(), "flight");
    EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre("Camera7"));
    EXPECT_EQ(relayOn(game.engine()), std::vector<int>{6});
    game->step();
    EXPECT_EQ(game->activeSceneName(), "main");
    EXPECT_EQ(game->errorCount(), 0);
}

TEST(CameraFlight, TheTweensTakeTheCamerasWhereTheyFly) {
    TestGame game({{"flight", flightScene}, {"main", emptyScene()}});
    game.load(0);
    Engine& e = game.engine();
    // The end of a tween is a float result, so whole positions are compared by distance with a
    // small tolerance. Rotations are compared by the angle between them, because different Euler
    // angles can mean the same orientation, as 180 and -180 degrees about Y do.
    auto near = [](Vec3 a, Vec3 b) { return distance(a, b) < 1e-3f; };
    auto facing = [](const GameObject& o, Vec3 euler) { return angleBetween(o.rotation(), Quat::euler(euler)) < 0.05f; };

    stepToFrame(e, 3 * fps);
    // The opening flight has carried X from the scene's 2 to 38.5 by the moment Camera1 takes
    // over.
    EXPECT_FLOAT_EQ(e.find("Camera")->localPosition().x, 38.5f);
    stepToFrame(e, 5 * fps);
    // Camera1 turns out and back within its 3 s on screen: 90 degrees about Y at 5 s, and back to
    // zero by 6 s when Camera returns.
    EXPECT_TRUE(facing(*e.find("Camera1"), {0, 90, 0}));
    stepToFrame(e, 6 * fps);
    EXPECT_TRUE(facing(*e.find("Camera1"), {0, 0, 0}));
    // The second flight of Camera takes Z from 5 to -12 between 6 s and 8 s; Y is still the 1 of
    // the scene file.
    stepToFrame(e, 8 * fps);
    // Only Z moved: X keeps what the opening flight left.
    EXPECT_TRUE(near(e.find("Camera")->localPosition(), {38.5f, 1, -12}));
    stepToFrame(e, 10 * fps);
    EXPECT_FLOAT_EQ(e.find("Camera2")->localPosition().z, -10);
    stepToFrame(e, 13 * fps);
    EXPECT_FLOAT_EQ(e.find("Camera3")->localPosition().x, 11);
    stepToFrame(e, 15 * fps);
    EXPECT_TRUE(near(e.find("Camera4")->localPosition(), {23.7f, 4.28f, -2.13f}));
    stepToFrame(e, 20 * fps);
    EXPECT_TRUE(near(e.find("Camera5")->localPosition(), {32.831f, 9.855f, -9.49f}));
    // Camera7 goes live at 23 s, so 25 s is 2 s into its turn and 27 s is the end.
    stepToFrame(e, 25 * fps);
    // Halfway through the 4 s turn it is on its way, not there yet.
    EXPECT_FALSE(facing(*e.find("Camera7"), {0, -180, 0}));
    stepToFrame(e, 27 * fps);
    EXPECT_TRUE(facing(*e.find("Camera7"), {0, -180, 0}));
}

TEST(CameraFlight, TheWholeFlightFollowsTheTimeScale) {
    TestGame game({{"flight", flightScene}, {"main", emptyScene()}});
    // Set before the load so that the waits and tweens run at half speed from the first frame.
    game->setTimeScale(0.5f);
    game.load(0);
    // At half speed 3 s of scaled time take 6 s of frames: the switch is due at frame 2 * 3 * 60 =
    // 360, and this stops at 359. The hand-over likewise moves from frame 1680 to 3360.
    stepToFrame(game.engine(), 2 * 3 * fps - 1);
    EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre("Camera"));
    game->step();
    EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre("Camera1"));
    stepToFrame(game.engine(), 2 * 28 * fps - 1);
    EXPECT_EQ(game->activeSceneName(), "flight");
    game->step();
    EXPECT_EQ(game->activeSceneName(), "main");
}

TEST(CameraFlight, MissingObjectsAreReportedOnceAndTheRestRuns) {
    // No Camera3, an image2 without a renderer, and only three relay objects.
    TestGame game({{"flight", R"({"objects": [
      {"name": "Director", "components": [{"type": "cutscene1", "enemy": ["E0", "E1", null]}]},
      {"name": "Camera", "components": [{"type": "Camera"}]},
      {"name": "Camera1", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Camera2", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Camera4", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Camera5", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Camera6", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Camera7", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "image2"},
      {"name": "image3", "components": [{"type": "SpriteRenderer", "sprite": "window"}]},
      {"name": "E0", "active": false}, {"name": "E1", "active": false}
    ]})"},
                   {"main", emptyScene()}});
    game.load(0);
    // By now the steps at 11 s and 14 s have both passed the missing Camera3. Had the sequence
    // stopped at the first gap, Camera2 would still be the live one.
    stepToFrame(game.engine(), 14 * fps);
    // Camera3 never came, so Camera4 takes over from nobody.
    EXPECT_THAT(liveCameras(game.engine()), ::testing::ElementsAre("Camera4"));
    stepToFrame(game.engine(), 28 * fps);
    EXPECT_EQ(game->activeSceneName(), "main");
    const Log& log = game->log();
    // Camera3 would be switched on at 11 s, moved, and switched off at 14 s, so several steps miss
    // it, yet the warning appears once. The log is read after the menu has loaded, so it must
    // outlast the change of scene.
    EXPECT_EQ(log.count("warning: cutscene1 on \"Director\": the scene object \"Camera3\" is not set; skipped"), 1u);
    EXPECT_EQ(log.count("warning: cutscene1 on \"Director\": the SpriteRenderer of \"image2\" is not set; skipped"), 1u);
    // Index 2 is a null entry and indices 3 to 6 lie beyond the end of the three-element list;
    // both cases must give the same warning, one for each index.
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(log.count("warning: cutscene1 on \"Director\": enemy[" + std::to_string(i) + "] is not set; skipped"),
                  1u);
}

}  // namespace
}  // namespace fk::test
