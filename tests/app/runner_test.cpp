// The scripted runner: its words, its expectations and how it reports.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/runner.hpp"
#include "platform/engine/components.hpp"
#include "platform/kits/touch_controls.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

using ::testing::HasSubstr;

// Counter adds up what the buttons send it. Dead Button would send 100, so a click that got
// through would stand out in the total from Add Five's 5. Hidden is inactive yet tagged, for
// expectations about objects that are not live.
const char* menu = R"({"objects": [
  {"name": "Counter", "components": [{"type": "Probe", "label": "counter"}]},
  {"name": "Add Five", "components": [{"type": "Button", "onClick": [{"target": "Counter", "handler": "add", "argument": 5}]}]},
  {"name": "Dead Button", "components": [{"type": "Button", "interactable": false,
     "onClick": [{"target": "Counter", "handler": "add", "argument": 100}]}]},
  {"name": "Hidden", "active": false, "tag": "Secret"}
]})";
// The chest stands 10 units from the player on the level (6 across, 8 ahead), so an approach has
// to move the player a long way. Without gravity the player stays at height 1, which puts the
// camera at 1 + 0.6 = 1.6. The exit is a trigger volume whose probe notes who enters.
const char* house = R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [0, 1, 0], "components": [
     {"type": "BoxCollider"}, {"type": "Rigidbody", "useGravity": false}],
   "children": [{"name": "First Person Camera", "position": [0, 0.6, 0], "components": [{"type": "Camera"}]}]},
  {"name": "Chest", "position": [6, 0.5, 8], "components": [{"type": "BoxCollider"}]},
  {"name": "Exit", "position": [-20, 1, 0], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "Probe", "label": "exit"}]}
]})";

struct Outcome {
    std::string output;
    bool finished;
    int passed, failed;
};

// Every test gets a fresh game, but each run() within a test makes a new runner on that same game:
// scene, preferences and positions carry over from one script to the next, while line numbers,
// counts and the place in the log start again.
class RunnerTest : public ::testing::Test {
protected:
    // The order gives the build indexes: menu is 0, the scene that boot opens, and house is 1,
    // reached as "load #1" or game.load(1).
    RunnerTest() : game({{"menu", menu}, {"house", house}}) {}
    // The journal is shared by all probes of the process, so lines left by an earlier test could
    // satisfy a later check.
    void SetUp() override { Probe::journal().clear(); }

    Outcome run(const std::string& script) {
        std::ostringstream out;
        ScriptRunner runner(game.engine(), out);
        bool finished = runner.run(script);
        return {out.str(), finished, runner.passed(), runner.failed()};
    }

    TestGame game;
};

TEST_F(RunnerTest, PressesButtonsAndChecksWhatHappened) {
    // Both presses go through the button's own state, while call reaches the probe's handler
    // directly. The script never sets level9 or Hammer: the first reads as 0, the second as an
    // empty text, and reading Hammer does not create it, since the last line still finds it
    // absent.
    Outcome r = run(R"(boot
press "Add Five"
press "Dead Button"   # not interactable: nothing happens
call Probe add 2
expect interactable "Dead Button" false
expect active Hidden false
expect tag Hidden Secret
expect scene menu
set Chapter text "One"
set level3 int -4
expect pref Chapter = "One"
expect pref level3 = -4
expect pref level9 = 0
expect pref Hammer = ""
expect pref Hammer absent
)");
    EXPECT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.failed, 0) << r.output;
    EXPECT_EQ(r.passed, 9);
    // 5 from Add Five and 2 from the call; 107 would mean that the greyed button had clicked too.
    EXPECT_EQ(game.object("Counter").getComponent<Probe>()->total, 7);
}

TEST_F(RunnerTest, AFailedExpectationIsReportedWithItsLineAndTheRunGoesOn) {
    Outcome r = run("boot\nexpect scene house\nexpect pref Chapter = \"Two\"\nexpect active Counter true\n");
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.passed, 1);
    EXPECT_THAT(r.output, HasSubstr("line 2: expected scene \"house\", found \"menu\""));
    EXPECT_THAT(r.output, HasSubstr("line 3: expected \"Chapter\" = \"Two\", found \"\""));
}

TEST_F(RunnerTest, UnknownCommandsAndBadArgumentsStopTheRun) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Where a good expectation follows the bad line, as after "jump 3", it would pass if the run
    // went on. 2147483648 is one more than the largest 32-bit signed number, 2147483647, so it is
    // refused rather than wrapped round to a negative one.
    const Case cases[] = {
        {"boot\njump 3\nexpect scene menu\n", "line 2: unknown command \"jump\""},
        {"frames many\n", "line 1: frames needs a whole number of 0 or more"},
        {"wait -1\n", "line 1: wait needs a number of seconds of 0 or more"},
        {"boot\ncall Probe nothing\n", "line 2: Probe has no handler \"nothing\""},
        {"boot\ncall Ghost add\n", "line 2: no component type \"Ghost\""},
        {"boot\ncall Probe ping 3\n", "line 2: \"ping\" takes no argument"},
        {"set level1 int 2147483648\n", "line 1: set KEY int needs a 32-bit whole number, got \"2147483648\""},
        {"expect pref level1 = one\n", "line 1: expect pref needs a whole number or a \"quoted text\", got one"},
        {"expect enabled Counter spoon true\n", "line 1: usage: expect enabled NAME"},
        {"press \"Add Five\n", "line 1: a quote is not closed"},
    };
    for (const auto& c : cases) {
        Outcome r = run(c.script);
        EXPECT_FALSE(r.finished) << c.script;
        EXPECT_THAT(r.output, HasSubstr(c.error)) << c.script;
        EXPECT_EQ(r.passed, 0) << c.script;
    }
}

TEST_F(RunnerTest, ALoadTakesEffectAfterTheNextFrame) {
    // A load only asks for the scene; the frame after it makes the change. So the first expect
    // still finds menu and the second, one frame on, finds house. "#0" names a scene by its build
    // index, and a name that is not in the build leaves the current scene as it is.
    Outcome r = run(R"(boot
load house
expect scene menu
frames 1
expect scene house
load #0
frames 1
expect scene menu
load "no such scene"
frames 1
expect scene menu
)");
    EXPECT_EQ(r.failed, 0) << r.output;
    EXPECT_EQ(r.passed, 4);
    EXPECT_EQ(game->log().last(), "error: no scene \"no such scene\" in the build; load refused");
}

TEST_F(RunnerTest, ExpectLogMatchesLinesInTheOrderTheyCame) {
    game.load(0);
    for (const char* line : {"alpha", "beta", "alpha", "gamma"}) game->log().write(line);
    Outcome r = run(R"(expect log "alpha"
expect log "gamma"
expect log "beta"
)");
    // "beta" came before the matched "gamma": looking on from there finds none.
    EXPECT_EQ(r.passed, 2);
    EXPECT_EQ(r.failed, 1);
    // A second runner has its own place in the log and begins at the top again, so alpha is found
    // at the first and third lines and then no more.
    Outcome again = run("expect log \"alpha\"\nexpect log \"alpha\"\nexpect log \"alpha\"\n");
    EXPECT_EQ(again.passed, 2);  // two lines, two matches, then none
    EXPECT_EQ(again.failed, 1);
}

TEST_F(RunnerTest, ExpectLogSeesEveryLineOfALongRun) {
    game.load(0);
    std::ostringstream out;
    ScriptRunner runner(game.engine(), out);
    runner.runLine("expect log \"first\"", 1);  // fails: nothing yet
    game->log().write("first");
    for (int i = 0; i < 10000; ++i) game->log().write("noise " + std::to_string(i));
    runner.runLine("expect log \"first\"", 2);
    runner.runLine("expect log \"noise 9999\"", 3);
    EXPECT_EQ(runner.passed(), 2);
    EXPECT_EQ(runner.failed(), 1);
}

TEST_F(RunnerTest, ApproachStandsThePlayerBeforeTheTargetFacingIt) {
    // Load #1 takes the place of boot, and its frame has to pass before Chest can be found. The
    // frame after enter lets the exit's trigger notice the player in it.
    Outcome r = run("load #1\nframes 1\napproach Chest\nenter Player Exit\nframes 1\n");
    ASSERT_TRUE(r.finished) << r.output;
    GameObject* player = game->scene().matchPath("Player").front();
    // The chest's centre is (6, 0.5, 8); the player stood at the origin.
    const Vec3 p = player->position();
    // After the approach the player was 2 units from the chest, level; then
    // it was moved into the exit's volume.
    EXPECT_THAT(Probe::journal(), ::testing::Contains("enter exit <- Player"));
    EXPECT_NEAR(p.x, -20, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);

    Outcome back = run("approach Chest\n");
    ASSERT_TRUE(back.finished);
    const Vec3 q = player->position();
    const Vec3 chest{6, 0.5f, 8};
    EXPECT_NEAR(std::hypot(q.x - chest.x, q.z - chest.z), 2, 1e-4);
    EXPECT_NEAR(q.y, 1, 1e-5);
    // The camera looks at the chest's centre.
    GameObject* camera = game->scene().matchPath("First Person Camera").front();
    // From an eye at 1.6 the chest's centre is 1.1 lower and 2 units off, so facing it means
    // tilting the camera down as well as turning the player.
    const Vec3 view = normalized(chest - camera->position());
    // The dot product of two unit vectors is the cosine of the angle between them; 1e-4 short of 1
    // allows about 0.8 degrees.
    EXPECT_NEAR(dot(camera->forward(), view), 1, 1e-4);
}

TEST_F(RunnerTest, CheckReadsAScriptWithoutPlayingIt) {
    // Every kind of line, with a game-long wait: nothing of it may happen.
    const char* script = R"(boot
load house
frames 100000000
wait 1e9
seed 7
press "Add Five"
call Probe add 2
release Jump
axis Horizontal 0.5
approach Chest
look Chest
enter Player Exit
set Chapter text "One"
set level3 int -4
echo "a line of its own"
expect pref Chapter = "Two"
expect pref level3 = 12
expect pref Hammer absent
expect active Hidden true
expect enabled Counter canvas true
expect interactable "Dead Button" true
expect tag Hidden Open
expect scene nowhere
expect timescale 3
expect log "never written"
hold Jump
expect text Counter "7"
expect state Hidden "Walk"
expect clean
)";
    std::ostringstream out;
    ScriptRunner runner(game.engine(), out);
    // The script holds expectations that would fail if played, yet check passes: it judges how a
    // line is written and whether a handler exists, not whether what the line expects is true.
    EXPECT_TRUE(runner.check(script)) << runner.error();
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(game->hasScene());
    EXPECT_EQ(game->frameCount(), 0u);
    EXPECT_EQ(game->prefs().size(), 0u);
    EXPECT_FALSE(game->input().held("Jump"));
    // value() draws from the generator, so this compares the first draw; a seed line carried out
    // would have given the draw of seed 7.
    EXPECT_EQ(game->random().value(), Random(1).value());  // still on seed 1, untouched
    EXPECT_EQ(runner.passed() + runner.failed(), 0);

    // The same script then runs as usual.
    EXPECT_TRUE(runner.run("boot\necho \"a line of its own\"\n"));
    EXPECT_EQ(out.str(), "a line of its own\n");
}

TEST_F(RunnerTest, CheckStopsWhereARunWouldStop) {
    const char* cases[] = {
        "boot\njump 3\n",
        "frames many\n",
        "wait -1\n",
        "boot\ncall Probe nothing\n",
        "boot\ncall Probe ping 3\n",
        "set level1 int 2147483648\n",
        "expect pref level1 = one\n",
        "expect enabled Counter spoon true\n",
        "press \"Add Five\n",
        "echo two words\n",
        "load #x\n",
    };
    for (const char* script : cases) {
        std::ostringstream checked, ran;
        ScriptRunner checker(game.engine(), checked);
        EXPECT_FALSE(checker.check(script)) << script;
        ScriptRunner runner(game.engine(), ran);
        EXPECT_FALSE(runner.run(script)) << script;
        // The texts include the line number, so both must stop at the same line and for the same
        // reason.
        EXPECT_EQ(checker.error(), runner.error()) << script;
        EXPECT_NE(checker.error(), "") << script;
    }
}

// What a touch control read in each frame of the house: held, went down, let go.
TEST_F(RunnerTest, HoldKeepsAFingerOnAControlUntilReleaseLiftsIt) {
    std::vector<std::string> frames;
    game.load(1);
    // The callback runs once in each frame and keeps references to this test's locals, so no frame
    // may be played after the test body ends.
    game.object("Exit").getComponent<Probe>()->onUpdate = [&](Probe&) {
        const Input& input = game->input();
        frames.push_back(std::string(input.held("Throttle") ? "H" : "-") + (input.down("Throttle") ? "D" : "-") +
                         (input.up("Throttle") ? "U" : "-"));
    };
    Outcome r = run("hold Throttle\nframes 3\nrelease Throttle\nframes 2\nrelease Throttle\nframes 1\n");
    ASSERT_TRUE(r.finished) << r.output;
    // Held from the first frame, let go in the fourth; a release of a control
    // not held is a tap, down and up in one frame.
    EXPECT_THAT(frames, ::testing::ElementsAre("HD-", "H--", "H--", "--U", "---", "-DU"));

    Outcome bad = run("hold\n");
    EXPECT_FALSE(bad.finished);
    EXPECT_THAT(bad.output, HasSubstr("line 1: usage: hold CONTROL"));
}

TEST_F(RunnerTest, ExpectTextAndStateReadWhatAnElementShowsAndAnAnimatorPlays) {
    TestGame screen({{"screen", R"({"objects": [
  {"name": "Score", "components": [{"type": "Text", "text": "1500"}]},
  {"name": "Truck", "components": [{"type": "Animator", "defaultState": "Idle"}]},
  {"name": "Plain"}
]})"}});
    screen.load(0);
    screen.object("Truck").getComponent<Animator>()->play("Truck Animation");
    std::ostringstream out;
    ScriptRunner runner(screen.engine(), out);
    const char* lines[] = {
        "expect text Score \"1500\"",          "expect state Truck \"Truck Animation\"",
        "expect text Score \"150\"",           "expect state Truck \"Idle\"",
        "expect text Plain \"\"",              "expect state Plain \"Idle\"",
    };
    // A failed expectation still returns true; a line that cannot be read returns false, as the
    // one without a text at the end does.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(runner.runLine(lines[i], i + 1)) << out.str();
    EXPECT_EQ(runner.passed(), 2);
    EXPECT_EQ(runner.failed(), 4);
    EXPECT_THAT(out.str(), HasSubstr("line 3: expected \"Score\" showing \"150\", found \"1500\""));
    EXPECT_THAT(out.str(), HasSubstr("line 4: expected \"Truck\" in state \"Idle\", found \"Truck Animation\""));
    EXPECT_THAT(out.str(), HasSubstr("line 5: expected a text \"Plain\", found none"));
    EXPECT_THAT(out.str(), HasSubstr("line 6: expected an animator on \"Plain\", found none"));
    EXPECT_FALSE(runner.runLine("expect text Score", 7));
}

// Two monsters of one name in their lairs, one of them out; a touch button.
TEST_F(RunnerTest, PathsTellApartObjectsOfOneNameAndTouchButtonsAreAKind) {
    TestGame house({{"lairs", R"({"objects": [
  {"name": "Lair 1", "children": [{"name": "Monster", "active": false}]},
  {"name": "Lair 2", "children": [{"name": "Monster"}]},
  {"name": "Lair 3", "active": false, "children": [{"name": "Monster"}]},
  {"name": "opendoor", "components": [{"type": "TouchButton", "enabled": false}]}
]})"}});
    house.load(0);
    std::ostringstream out;
    ScriptRunner runner(house.engine(), out);
    const char* lines[] = {
        "expect active \"Lair 1/Monster\" false", "expect active \"Lair 2/Monster\" true",
        "expect active \"Lair 3/Monster\" false", "expect active Monster true",
        "expect enabled opendoor touch false",     "expect active \"Lair 1/Monster\" true",
        "expect active \"Lair 3/Monster\" true",  "expect active \"Lair 4/Monster\" false",
        "expect enabled opendoor touch true",      "expect enabled \"Lair 2/Monster\" touch false",
    };
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(runner.runLine(lines[i], i + 1)) << out.str();
    EXPECT_EQ(runner.passed(), 6) << out.str();
    EXPECT_EQ(runner.failed(), 4);
    EXPECT_THAT(out.str(), HasSubstr("line 6: expected \"Lair 1/Monster\" live, found not live"));
    EXPECT_THAT(out.str(), HasSubstr("line 7: expected \"Lair 3/Monster\" live, found not live"));
    EXPECT_THAT(out.str(), HasSubstr("line 9: expected touch of \"opendoor\" enabled, found disabled"));
    EXPECT_THAT(out.str(), HasSubstr("line 10: expected \"Lair 2/Monster\" with a touch, found none"));

    // Shown by its component, the touch button now reads as enabled.
    house.object("opendoor").getComponent<TouchButton>()->enabled = true;
    runner.runLine("expect enabled opendoor touch true", 11);
    EXPECT_EQ(runner.passed(), 7) << out.str();
}

TEST_F(RunnerTest, ExpectCleanFailsOnTheFirstErrorOrWarningOfTheRun) {
    game.load(0);
    Outcome r = run("expect clean\nload \"no such scene\"\nexpect clean\n");
    EXPECT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.passed, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_THAT(r.output, HasSubstr("line 3: expected no error or warning in the log, found \"error: no scene"));

    TestGame other({{"menu", menu}});
    other.load(0);
    std::ostringstream out;
    ScriptRunner runner(other.engine(), out);
    other->log().write("an ordinary line");
    runner.runLine("expect clean", 1);
    other->log().warn("something is not set");
    runner.runLine("expect clean", 2);
    EXPECT_EQ(runner.passed(), 1);
    EXPECT_EQ(runner.failed(), 1);
    EXPECT_THAT(out.str(), HasSubstr("line 2: expected no error or warning in the log, found \"warning: something is not set\""));
}

}  // namespace
}  // namespace fk::test

namespace fk::test {
namespace {

// A walking player keeps its own view; the runner's turn must become that view,
// not be undone by the next frame.
TEST(RunnerFirstPerson, LookTurnsAWalkingPlayerForGood) {
    // Lamp and Shelf lie on opposite sides of the player, one below the eye at 1.6 and one above
    // it, so the turn is tried to both sides and the tilt both ways.
    const char* level = R"({"objects": [
      {"name": "Player", "tag": "Player", "components": [{"type": "FirstPersonController", "camera": "First Person Camera"}],
       "children": [{"name": "First Person Camera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]},
      {"name": "Lamp", "position": [4, 0.6, 3], "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]},
      {"name": "Shelf", "position": [-6, 3, -2], "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}
    ]})";
    TestGame game({{"level", level}});
    game.load(0);
    std::ostringstream out;
    ScriptRunner runner(game.engine(), out);
    for (const char* target : {"Lamp", "Shelf"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(runner.runLine(std::string("look ") + target, 1)) << out.str();
        // Three frames give the controller time to write its own view over the camera, which would
        // undo a turn that had reached only the camera.
        game->stepFrames(3);
        const GameObject& eye = game.object("First Person Camera");
        const Vec3 view = normalized(game.object(target).position() - eye.position());
        EXPECT_NEAR(dot(eye.forward(), view), 1, 1e-4) << "still looking at it three frames later";
    }
    // Walking on goes the way the player now faces.
    const Vec3 before = game.object("Player").position();
    game->input().setAxis("Joystick Y", 1);
    game->input().press("UpArrow");
    game->stepFrames(30);
    const Vec3 moved = game.object("Player").position() - before;
    // Shelf was looked at last and the player started at the origin, so the shelf's own x and z
    // give the direction. Height is left out because walking stays level while the eye looks up.
    const Vec3 towards = normalized(Vec3{-6, 0, -2});
    EXPECT_NEAR(dot(normalized(moved), towards), 1, 1e-3);
}

// A tap lands on whatever is drawn on top at the middle of the object: a
// picture over a button keeps the button from it; press still clicks.
TEST(RunnerTap, ATapGoesThroughTheScreensHitTest) {
    // Open adds 1 and Covered adds 10, so the total tells which clicks came through. Cover has the
    // same centre as Covered, is larger, and comes later among the children, which draws it on
    // top. Nowhere has no rectangle to aim at.
    TestGame game({{"screen", R"({"objects": [
      {"name": "Counter", "components": [{"type": "Probe", "label": "counter"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Open", "components": [{"type": "RectTransform", "anchoredPosition": [400, 500], "size": [200, 100]},
          {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Counter", "handler": "add", "argument": 1}]}]},
        {"name": "Covered", "components": [{"type": "RectTransform", "anchoredPosition": [1000, 500], "size": [200, 100]},
          {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Counter", "handler": "add", "argument": 10}]}]},
        {"name": "Cover", "components": [{"type": "RectTransform", "anchoredPosition": [1000, 500], "size": [300, 200]},
          {"type": "Image"}]},
        {"name": "Jump", "components": [{"type": "RectTransform", "anchoredPosition": [1600, 500], "size": [200, 100]},
          {"type": "Image"}, {"type": "TouchButton"}]}]},
      {"name": "Nowhere", "components": [{"type": "Button"}]}
    ]})"}});
    std::ostringstream out;
    ScriptRunner runner(game.engine(), out);
    runner.run(R"(boot
tap "Open"
tap "Covered"
tap "Nowhere"
press "Covered"
)");
    EXPECT_EQ(game.object("Counter").getComponent<Probe>()->total, 11) << "Open by the tap, Covered only by press";
    EXPECT_THAT(out.str(), HasSubstr("line 4: object \"Nowhere\" is not on the screen"));
    EXPECT_EQ(runner.failed(), 1);
    // A touch control under the finger is pressed and let go.
    runner.run("tap \"Jump\"\n");
    EXPECT_TRUE(touch::released(game.engine(), "Jump"));
}

}  // namespace
}  // namespace fk::test

namespace fk::test {
namespace {

TEST_F(RunnerTest, ScreenshotsGoToTheWindowsHookUnderCheckedNames) {
    std::ostringstream out;
    ScriptRunner runner(game.engine(), out);
    std::vector<std::string> taken;
    runner.setScreenshotHook([&](const std::string& name, std::string& error) {
        taken.push_back(name);
        if (name == "full") {
            error = "the disk is full";
            return false;
        }
        return true;
    });
    EXPECT_TRUE(runner.run("boot\nscreenshot menu_1.a\nscreenshot full\n"));
    EXPECT_EQ(taken, (std::vector<std::string>{"menu_1.a", "full"}));
    // A picture taken counts as a pass and one refused by the hook as a failure, which does not
    // stop the run.
    EXPECT_EQ(runner.passed(), 1);
    EXPECT_EQ(runner.failed(), 1);
    EXPECT_THAT(out.str(), HasSubstr("line 3: screenshot \"full\": the disk is full"));

    // A name is a file name in the pictures' folder, nothing more.
    for (const char* bad : {"../up", ".hidden", "a/b", "\"sp ace\"", "\"\""}) {
        EXPECT_FALSE(runner.check(std::string("screenshot ") + bad + "\n")) << bad;
        EXPECT_THAT(runner.error(), HasSubstr("a screenshot's name is")) << bad;
    }
    // Still the two from the run: check does not call the hook.
    EXPECT_EQ(taken.size(), 2u);
}

TEST_F(RunnerTest, ScreenshotsWithoutAWindowTakeNothingAndPlayOn) {
    // No hook has been set: the screenshot line counts neither as passed nor as failed, and the
    // one pass is the scene's.
    Outcome r = run("boot\nscreenshot menu\nexpect scene menu\n");
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.passed, 1);
}

}  // namespace
}  // namespace fk::test
