// The frame loop: lifecycle order, the frame's walk, deferred loads,
// survivors, time and timed sequences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"
#include "support/probe.hpp"

namespace fk::test {
namespace {

using ::testing::ElementsAre;

// Drives the engine frame by frame through small scenes written as JSON and judges it mostly by a
// journal that the Probe components write. A test loads a scene, acts between frames or from a
// Probe's onUpdate hook, steps, and compares the journal's lines in order. The journal is shared
// between tests, so SetUp empties it, and tests empty it again to drop the lines of a load. A
// frame lasts 1/60 s of unscaled time, so waits and tweens are checked by counted frames, not by a
// real clock.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::journal().clear(); }
    static std::vector<std::string>& journal() { return Probe::journal(); }
    // The object must carry a Probe: the pointer from getComponent is dereferenced without a
    // check.
    static Probe& probe(GameObject& o) { return *o.getComponent<Probe>(); }
};

// One case for each way a component can begin: a is enabled on an active object, b is disabled, c
// sits on an object that is switched off, and d1 hangs below a parent that has no component of its
// own.
const char* lifecycleScene = R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
  {"name": "B", "components": [{"type": "Probe", "label": "b", "enabled": false}]},
  {"name": "C", "active": false, "components": [{"type": "Probe", "label": "c"}]},
  {"name": "D", "children": [{"name": "D1", "components": [{"type": "Probe", "label": "d1"}]}]}
]})";

// Waking asks only that the object is active, while starting also asks that the component is
// enabled. So b wakes but neither starts nor updates, and c does nothing. All the wakes come
// before the first start.
TEST_F(EngineTest, LoadWakesEveryLiveComponentThenStartsTheEnabledOnes) {
    TestGame game({{"s", lifecycleScene}});
    game.load(0);
    EXPECT_THAT(journal(), ElementsAre("wake a", "wake b", "wake d1", "start a", "start d1"));
    journal().clear();
    // The starts already ran inside the load, so the first frame holds updates only.
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update a", "update d1"));
}

// The wake happens inside setActive. The start waits until the next frame's walk reaches the
// component, so it stands between a's update and c's own, not at the head of the frame.
TEST_F(EngineTest, AnObjectSwitchedOnLaterWakesAtOnceAndStartsBeforeItsFirstStep) {
    TestGame game({{"s", lifecycleScene}});
    game.load(0);
    // matchPath also finds objects that are switched off, where find answers with live ones only.
    GameObject* c = game->scene().matchPath("C").front();
    journal().clear();
    c->setActive(true);
    EXPECT_THAT(journal(), ElementsAre("wake c"));
    journal().clear();
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update a", "start c", "update c", "update d1"));
    // Off and on again: wake and start never repeat.
    c->setActive(false);
    c->setActive(true);
    journal().clear();
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update a", "update c", "update d1"));
}

// The disabled component was woken by the load, so switching it on leaves only the start to be
// done, right before its first update in scene order.
TEST_F(EngineTest, EnablingAComponentStartsItWithoutWakingItAgain) {
    TestGame game({{"s", lifecycleScene}});
    game.load(0);
    journal().clear();
    probe(game.object("B")).enabled = true;
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update a", "start b", "update b", "update d1"));
}

// Four changes are made from within the first object's update: one object goes off, one comes on,
// one changes its parent and one is new. Waking is immediate, but who is updated was settled when
// the frame began.
TEST_F(EngineTest, ChangesDuringAFrameCountForTheWalkFromTheNextFrame) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Boss", "components": [{"type": "Probe", "label": "boss"}]},
      {"name": "Late", "components": [{"type": "Probe", "label": "late"}]},
      {"name": "Sleeper", "active": false, "components": [{"type": "Probe", "label": "sleeper"}]},
      {"name": "Holder", "children": [{"name": "Held", "components": [{"type": "Probe", "label": "held"}]}]}
    ]})"}});
    game.load(0);
    GameObject& late = game.object("Late");
    GameObject* sleeper = game->scene().matchPath("Sleeper").front();
    GameObject& held = game.object("Held");
    probe(game.object("Boss")).onUpdate = [&](Probe& self) {
        late.setActive(false);
        sleeper->setActive(true);
        held.setParent(nullptr);
        // The wake runs inside addComponent, before the label is assigned. That is why the journal
        // shows "wake " with nothing after it.
        game->scene().createObject("Fresh").addComponent<Probe>().label = "fresh";
        // The hook removes itself, so that the second frame shows the settled scene and not the
        // same changes again. It does so last, because the lambda and its captures may be gone
        // once it is emptied.
        self.onUpdate = nullptr;
    };
    journal().clear();
    game->step();
    // This frame still walks what was live when it began.
    EXPECT_THAT(journal(), ElementsAre("update boss", "wake sleeper", "wake ", "update late", "update held"));
    journal().clear();
    game->step();
    // Late is off and drops out. Sleeper and Fresh woke during the last frame and start only now,
    // each just before its first update. Held is still walked after losing its parent.
    EXPECT_THAT(journal(), ElementsAre("update boss", "start sleeper", "update sleeper", "update held", "start fresh",
                                       "update fresh"));
}

// Destroying only marks: Victim and its child are still updated in the frame that destroys them.
// At the frame's end the whole subtree goes, so the child's reference empties too.
TEST_F(EngineTest, DestroyedObjectsGoAtTheEndOfTheFrameAndTheirReferencesReadEmpty) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Killer", "components": [{"type": "Probe", "label": "killer", "other": "Victim"}]},
      {"name": "Victim", "components": [{"type": "Probe", "label": "victim"}],
       "children": [{"name": "Child", "components": [{"type": "Probe", "label": "child"}]}]}
    ]})"}});
    game.load(0);
    Probe& killer = probe(game.object("Killer"));
    // A Ref can still be asked after its object is gone, which a plain reference to the object
    // cannot.
    Ref<GameObject> child = game.object("Child").ref();
    killer.onUpdate = [&](Probe& self) {
        self.engine().destroy(*self.other);
        self.onUpdate = nullptr;
    };
    journal().clear();
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update killer", "update victim", "update child"));
    // This is the reference the scene data filled in by name, as opposed to the one taken by the
    // test.
    EXPECT_FALSE(killer.other);
    EXPECT_FALSE(child);
    EXPECT_EQ(game->find("Victim"), nullptr);
    journal().clear();
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update killer"));
}

// After stands behind Menu to show that the rest of a frame still runs once Menu has asked for a
// load.
const char* menuScene = R"({"objects": [
  {"name": "Menu", "components": [{"type": "Probe", "label": "menu"}]},
  {"name": "After", "components": [{"type": "Probe", "label": "after"}]}
]})";
const char* levelScene = R"({"objects": [{"name": "Level", "components": [{"type": "Probe", "label": "level"}]}]})";

// The request is only noted, so After is still updated. The old scene is then replaced within the
// same step, where the new one wakes and starts. Its first update belongs to the next frame.
TEST_F(EngineTest, ALoadAskedForDuringAFrameHappensAfterIt) {
    TestGame game({{"menu", menuScene}, {"level", levelScene}});
    game.load(0);
    Ref<GameObject> menu = game.object("Menu").ref();
    probe(*menu).onUpdate = [](Probe& self) {
        self.engine().loadScene("level");
        self.journal().push_back("asked");
    };
    journal().clear();
    game->step();
    EXPECT_THAT(journal(), ElementsAre("update menu", "asked", "update after", "wake level", "start level"));
    EXPECT_EQ(game->activeSceneName(), "level");
    // Build indexes follow the order in which the scenes were handed to TestGame: menu is 0, level
    // is 1.
    EXPECT_EQ(game->activeBuildIndex(), 1);
    EXPECT_FALSE(menu);
}

// The load comes after one frame, about 0.017 s, when the wait of 1 s and the tween of 2 s are
// both still under way.
TEST_F(EngineTest, ALoadEndsTheOldScenesSequencesAndTweens) {
    TestGame game({{"menu", menuScene}, {"level", levelScene}});
    game.load(0);
    Probe& menu = probe(game.object("Menu"));
    // The Probe is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, but captures live in the lambda object, which is gone after this statement, long
    // before the wait ends.
    menu.startSequence([](Probe& self) -> Sequence {
        co_await wait(1);
        self.journal().push_back("too late");
    }(menu));
    game->tweens().move(menu.gameObject(), {5, 0, 0}, 2);
    game->loadScene(1);
    game->step();
    EXPECT_EQ(game->sequences().running(), 0u);
    EXPECT_EQ(game->tweens().running(), 0u);
    // Long enough for the wait to have run out, so a sequence that had outlived the load would
    // have written its line by now.
    game->stepSeconds(2);
    EXPECT_THAT(journal(), ::testing::Not(::testing::Contains("too late")));
}

// Names are matched with their case, so "Level" does not find "level". An index equal to the
// number of scenes is as wrong as a negative one, and loadNow refuses in the same way as the
// deferred loadScene.
TEST_F(EngineTest, ScenesTheBuildDoesNotHoldAreRefusedAndTheCurrentSceneStays) {
    TestGame game({{"menu", menuScene}, {"level", levelScene}});
    game.load(0);
    struct Case {
        std::function<void(Engine&)> ask;
        const char* logged;
    };
    const Case cases[] = {
        {[](Engine& e) { e.loadScene("Level"); }, "error: no scene \"Level\" in the build; load refused"},
        {[](Engine& e) { e.loadScene(2); }, "error: no scene at build index 2 (the build holds 2); load refused"},
        {[](Engine& e) { e.loadScene(-1); }, "error: no scene at build index -1 (the build holds 2); load refused"},
        {[](Engine& e) { e.loadNow("nowhere"); }, "error: no scene \"nowhere\" in the build; load refused"},
    };
    // Counting on from here, the increment in the loop demands exactly one new error for each
    // case.
    int errors = game->errorCount();
    for (const auto& c : cases) {
        c.ask(game.engine());
        // A frame has to pass, or a load wrongly accepted would still be waiting and the scene
        // check would prove nothing.
        game->step();
        EXPECT_EQ(game->log().last(), c.logged);
        EXPECT_EQ(game->errorCount(), ++errors);
        EXPECT_EQ(game->activeSceneName(), "menu");
        EXPECT_NE(game->find("Menu"), nullptr);
    }
}

// Marking a child keeps its root and everything below it, so Keeper is carried over although only
// Part was named. Menu has no mark and goes with its scene.
TEST_F(EngineTest, ObjectsMarkedToSurviveKeepRunningInTheNextScene) {
    TestGame game({{"menu", R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Probe", "label": "keeper"}],
       "children": [{"name": "Part", "components": [{"type": "Probe", "label": "part"}]}]},
      {"name": "Menu"}
    ]})"},
                   {"level", levelScene}});
    game.load(0);
    GameObject& part = game.object("Part");
    game->dontDestroyOnLoad(part);  // marks its root
    game->loadScene("level");
    game->step();
    journal().clear();
    game->step();
    // Survivors are walked after the new scene's own objects.
    EXPECT_THAT(journal(), ElementsAre("update level", "update keeper", "update part"));
    EXPECT_EQ(game->find("Menu"), nullptr);
    EXPECT_EQ(&game->find("Keeper")->scene(), &game->scene());
}

// The walks by type (the cameras, colliders and touch controls that a frame
// asks for) keep up with objects and components as they come and go.
TEST_F(EngineTest, WalksByTypeKeepUpWithObjectsAndComponentsAsTheyComeAndGo) {
    // b is disabled and c switched off from the start, so the two walks differ at once: live gives
    // keeper and a, all gives the four of them.
    TestGame game({{"menu", R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Probe", "label": "keeper"}]},
      {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
      {"name": "B", "components": [{"type": "Probe", "label": "b", "enabled": false}]},
      {"name": "C", "active": false, "components": [{"type": "Probe", "label": "c"}]}
    ]})"},
                   {"level", levelScene}});
    game.load(0);
    const auto live = [&] {
        std::vector<std::string> labels;
        game->scene().forEachEnabled<Probe>([&](Probe& p) { labels.push_back(p.label); });
        return labels;
    };
    const auto all = [&] {
        std::vector<std::string> labels;
        game->scene().forEach<Probe>([&](Probe& p, Component&) { labels.push_back(p.label); });
        return labels;
    };
    EXPECT_THAT(live(), ElementsAre("keeper", "a"));
    EXPECT_THAT(all(), ElementsAre("keeper", "a", "b", "c"));

    // Switched on and off: seen at the walk.
    GameObject& c = *game->scene().matchPath("C").front();
    c.setActive(true);
    probe(game.object("A")).enabled = false;
    EXPECT_THAT(live(), ElementsAre("keeper", "c"));

    // Added to an object, and on a new one.
    game.object("B").addComponent<Probe>().label = "b2";
    // The walk follows the order of the scene, not of adding: b2 comes right after b on the same
    // object and before c.
    EXPECT_THAT(all(), ElementsAre("keeper", "a", "b", "b2", "c"));
    game->scene().createObject("D").addComponent<Probe>().label = "d";
    EXPECT_THAT(all(), ElementsAre("keeper", "a", "b", "b2", "c", "d"));

    // Destroyed: no longer walked, and gone from the scene at the frame's end.
    game->destroy(c);
    game->step();
    EXPECT_THAT(all(), ElementsAre("keeper", "a", "b", "b2", "d"));

    // A walk that makes objects as it goes reads nothing freed.
    int made = 0;
    // Creating objects may grow the very list being walked. made counts visits, and no object is
    // created after the fortieth, so the walk ends even if it reaches the new ones.
    game->scene().forEachEnabled<Probe>([&](Probe&) {
        if (made++ < 40) game->scene().createObject("More").addComponent<Probe>().label = "more";
    });
    EXPECT_GE(made, 2);

    // A survivor leaves the old scene's walks for the new scene's.
    game->dontDestroyOnLoad(game.object("Keeper"));
    game->loadScene("level");
    game->step();
    EXPECT_THAT(all(), ElementsAre("level", "keeper"));
}

// Only frames at scale 1 use up the wait: 10 before the pause and 20 after it make 30, or 0.5 s.
// The frame count runs on through the 100 paused frames, so the wait ends in frame 10 + 100 + 20 =
// 130.
TEST_F(EngineTest, SequenceWaitsRunInScaledTimeAndStandStillAtTimeScaleZero) {
    TestGame game({{"s", levelScene}});
    game.load(0);
    Probe& p = probe(game.object("Level"));
    std::vector<uint64_t> frames;
    p.startSequence([](Probe& self, std::vector<uint64_t>& at) -> Sequence {
        at.push_back(self.engine().frameCount());  // the first step runs at once
        co_await wait(0.5f);
        at.push_back(self.engine().frameCount());
        co_await wait(0);
        at.push_back(self.engine().frameCount());
    }(p, frames));
    // The part before the first wait ran inside startSequence, before any frame was stepped.
    ASSERT_THAT(frames, ElementsAre(0u));
    game->stepFrames(10);
    game->setTimeScale(0);
    game->stepFrames(100);
    EXPECT_THAT(frames, ElementsAre(0u));
    // At scale zero the scaled step is 0, while unscaled time has counted all 110 frames.
    EXPECT_EQ(game->deltaTime(), 0.0f);
    EXPECT_NEAR(game->unscaledTime(), 110.0 / 60.0, 1e-6);
    game->setTimeScale(1);
    // 10 + 19 = 29 scaled frames are about 0.483 s, one frame short of the wait.
    game->stepFrames(19);
    EXPECT_THAT(frames, ElementsAre(0u));
    game->step();  // 30 scaled frames = 0.5 s
    EXPECT_THAT(frames, ElementsAre(0u, 130u));
    game->step();  // a wait of 0 ends in the next frame
    EXPECT_THAT(frames, ElementsAre(0u, 130u, 131u));
    EXPECT_EQ(game->sequences().running(), 0u);
}

// The object goes at the end of the first frame, well before the wait of 0.1 s is over, and takes
// its sequence along.
TEST_F(EngineTest, SequencesEndWithTheirOwner) {
    TestGame game({{"s", levelScene}});
    game.load(0);
    GameObject& level = game.object("Level");
    Probe& p = probe(level);
    bool reached = false;
    p.startSequence([](bool& flag) -> Sequence {
        co_await wait(0.1f);
        flag = true;
    }(reached));
    game->destroy(level);
    game->stepSeconds(1);
    EXPECT_FALSE(reached);
    EXPECT_EQ(game->sequences().running(), 0u);
}

TEST_F(EngineTest, TweensEaseOutInScaledTimeAfterTheirDelay) {
    TestGame game({{"s", levelScene}});
    game.load(0);
    GameObject& o = game.object("Level");
    // Move to x = 10 in 1 s, after a delay of 0.5 s. The motion therefore spans 0.5 s to 1.5 s of
    // scaled time.
    game->tweens().moveLocalX(o, 10, 1, 0.5f);
    game->stepSeconds(0.5);
    EXPECT_NEAR(o.localPosition().x, 0, 1e-5);
    game->setTimeScale(0);
    game->stepSeconds(3);
    EXPECT_NEAR(o.localPosition().x, 0, 1e-5);
    game->setTimeScale(1);
    // Halfway through the motion: 1 - (1 - 0.5)^2 = 0.75, and 0.75 of 10 is 7.5.
    game->stepSeconds(0.5);
    // Ease-out quadratic: half the time covers three quarters of the way.
    EXPECT_NEAR(o.localPosition().x, 7.5f, 0.01f);
    // This passes the end at 1.5 s. A finished tween sets its target itself, so the value is
    // compared exactly.
    game->stepSeconds(0.6);
    EXPECT_EQ(o.localPosition().x, 10.0f);
    EXPECT_EQ(game->tweens().running(), 0u);
}

// A negative scale is held at 0. The scale belongs to the engine and not to the scene, so after
// the load a frame still counts 0.5 / 60 s.
TEST_F(EngineTest, TheTimeScaleSurvivesLoadsAndNeverGoesBelowZero) {
    TestGame game({{"menu", menuScene}, {"level", levelScene}});
    game.load(0);
    game->setTimeScale(-3);
    EXPECT_EQ(game->timeScale(), 0.0f);
    game->setTimeScale(0.5f);
    game->loadScene(1);
    game->step();
    EXPECT_EQ(game->timeScale(), 0.5f);
    EXPECT_NEAR(game->deltaTime(), 0.5f / 60.0f, 1e-7);
}

// One click runs both calls in the list: "add" with the argument 7, without a component named, and
// "ping" addressed to the Probe. A refused click returns false and calls nothing, so the total
// stays 7.
TEST_F(EngineTest, HandlersAreCalledByNameAndButtonsOnlyWhenLiveAndInteractable) {
    TestGame game({{"s", R"({"objects": [
      {"name": "Target", "components": [{"type": "Probe", "label": "t"}]},
      {"name": "Panel", "children": [
        {"name": "Add", "components": [{"type": "Button", "onClick": [
          {"target": "Target", "handler": "add", "argument": 7},
          {"target": "Target", "component": "Probe", "handler": "ping"}]}]}]}
    ]})"}});
    game.load(0);
    Probe& target = probe(game.object("Target"));
    Button& button = *game.object("Add").getComponent<Button>();

    EXPECT_TRUE(button.click());
    EXPECT_EQ(target.total, 7);
    EXPECT_THAT(journal(), ::testing::Contains("ping t"));

    button.interactable = false;
    EXPECT_FALSE(button.click());
    button.interactable = true;
    // The button's own object stays switched on; being under an inactive parent is enough to
    // refuse the click.
    game.object("Panel").setActive(false);
    EXPECT_FALSE(button.click());
    EXPECT_EQ(target.total, 7);

    // sendMessage returns whether a handler took the message. This one brings the total to 7 + 3 =
    // 10.
    EXPECT_TRUE(target.gameObject().sendMessage("add", 3));
    EXPECT_FALSE(target.gameObject().sendMessage("nothing"));
    EXPECT_EQ(target.total, 10);
}

// The warning is remembered by what is missing as well: three reports of "other" give one line,
// and "camera" still gets its own.
TEST_F(EngineTest, AMissingReferenceIsReportedOncePerComponent) {
    TestGame game({{"s", levelScene}});
    game.load(0);
    Probe& p = probe(game.object("Level"));
    for (int i = 0; i < 3; ++i) p.reportMissing("other");
    p.reportMissing("camera");
    EXPECT_EQ(game->log().count("warning: Probe on \"Level\": other is not set; skipped"), 1u);
    EXPECT_EQ(game->log().count("warning: Probe on \"Level\": camera is not set; skipped"), 1u);
}

TEST_F(EngineTest, TheSameSeedGivesTheSameRun) {
    // Each run builds its own game, so no state passes from one to the next. Twenty draws are
    // compared because a single one could agree between two seeds by chance.
    auto run = [](uint32_t seed) {
        TestGame game({{"s", levelScene}}, std::nullopt, seed);
        std::vector<int32_t> draws;
        for (int i = 0; i < 20; ++i) draws.push_back(game->random().range(0, 1000));
        return draws;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

}  // namespace
}  // namespace fk::test
