/*
 * Plays a timed cutscene as one coroutine that start launches: it waits, shows the skip button,
 * steps the monster through its animation states and loads the main menu. A press of the skip
 * button loads the same scene without waiting for the sequence.
 */
#include "cutscenes/My_CutScene.hpp"

#include <string>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/scenes.hpp"

namespace fk {

namespace {
constexpr const char* monsterName = "vEnemyAI_Mobile (5)";
}

void My_CutScene::describe(TypeBuilder<My_CutScene>& t) {
    t.field("skipBtn", &My_CutScene::skipBtn);
    t.handler("SkipBtn", &My_CutScene::SkipBtn);
}

void My_CutScene::start() { startSequence(delay1()); }

void My_CutScene::SkipBtn() { engine().loadScene(scenes::mainMenu); }

Sequence My_CutScene::delay1() {
    // 0 s
    co_await wait(5);

    // 5 s
    if (skipBtn) skipBtn->setActive(true);
    else reportMissing("skipBtn");
    // Waits add up from the previous step, not from the start: 5 + 25 gives the 30 s below, so
    // changing one shifts all later steps.
    co_await wait(25);

    // 30 s
    play("Look Around");
    co_await wait(5.1f);

    // 35.1 s
    play("Roar");
    co_await wait(5);

    // 40.1 s
    play("Walk");
    co_await wait(30);

    // 70.1 s
    play("Look Around");
    co_await wait(5.1f);

    // 75.2 s
    play("Roar");
    co_await wait(5.5f);

    // 80.7 s
    engine().loadScene(scenes::mainMenu);
}

void My_CutScene::play(const char* state) {
    GameObject* monster = engine().find(monsterName);
    Animator* animator = monster ? monster->getComponent<Animator>() : nullptr;
    // A missing monster or Animator is only reported; the sequence runs on and still reaches the
    // menu.
    if (animator) animator->play(state);
    else reportMissing(std::string("the Animator of \"") + monsterName + "\"");
}

FK_REGISTER_COMPONENT(My_CutScene);

}  // namespace fk
