/*
 * Runs a camera sequence on a fixed timeline: start begins the first flight and launches the delay
 * coroutine, which cuts between cameras, starts tweens and then waits for the next shot. The
 * tweens run alongside the waits, so a shot's length is set by its wait and not by its movement.
 * The small helpers look objects up by name and report what is missing, so one absent object does
 * not stop the timeline.
 */
#include "cutscenes/cutscene1.hpp"

#include <string>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "state/scenes.hpp"

namespace fk {

void cutscene1::describe(TypeBuilder<cutscene1>& t) { t.field("enemy", &cutscene1::enemy); }

void cutscene1::start() {
    // Lasts 3 s, the same as the coroutine's first wait, so the flight fills the opening shot.
    moveLocalX("Camera", 38.5f, 3);
    startSequence(delay());
}

Sequence cutscene1::delay() {
    // 0 s
    co_await wait(3);

    // 3 s
    switchCamera("Camera", "Camera1");
    turn("Camera1", {0, 90, 0}, 2);
    // The last argument delays this turn by 2 s: it runs from 5 s to 6 s and ends as the shot
    // does.
    turn("Camera1", {0, 0, 0}, 1, 2);  // once the first turn is over
    co_await wait(3);

    // 6 s: back to the opening camera
    setCamera("Camera", true);
    setCamera("Camera1", false);
    moveLocalZ("Camera", -12, 2);
    // The relay starts here with element 0; each later shot switches the last element off and the
    // next one on, up to element 6, which stays on until the scene is left.
    setRelay(0, true);
    co_await wait(2);

    // 8 s
    switchCamera("Camera", "Camera2");
    // Takes 2 s of a 3 s shot, so the camera rests from 10 s until the cut at 11 s.
    moveLocalZ("Camera2", -10, 2);
    setRelay(0, false);
    setRelay(1, true);
    co_await wait(3);

    // 11 s
    switchCamera("Camera2", "Camera3");
    setPicture("image3", false);
    moveLocalX("Camera3", 11, 2);
    setPicture("image2", true);
    setRelay(1, false);
    setRelay(2, true);
    co_await wait(3);

    // 14 s
    switchCamera("Camera3", "Camera4");
    // image3 is back from 14 s to 23 s, while image2 shows only during the shot from 11 s to 14 s.
    setPicture("image3", true);
    setPicture("image2", false);
    moveLocal("Camera4", {23.7f, 4.28f, -2.13f}, 1);
    setRelay(2, false);
    setRelay(3, true);
    co_await wait(3);

    // 17 s
    switchCamera("Camera4", "Camera5");
    moveLocal("Camera5", {32.831f, 9.855f, -9.49f}, 3);
    setRelay(3, false);
    setRelay(4, true);
    co_await wait(3);

    // 20 s
    switchCamera("Camera5", "Camera6");
    setRelay(4, false);
    setRelay(5, true);
    co_await wait(3);

    // 23 s
    switchCamera("Camera6", "Camera7");
    setPicture("image3", false);
    // The turn ends at 27 s, which leaves one still second before the menu loads.
    turn("Camera7", {0, -180, 0}, 4);
    setRelay(5, false);
    setRelay(6, true);
    co_await wait(5);

    // 28 s
    engine().loadScene(scenes::mainMenu);
}

GameObject* cutscene1::named(std::string_view name) {
    GameObject* object = engine().find(name);
    if (!object) reportMissing("the scene object \"" + std::string(name) + "\"");
    return object;
}

void cutscene1::setCamera(std::string_view name, bool live) {
    GameObject* object = named(name);
    if (!object) return;
    // Only the Camera component is switched; the object's own active state is left alone.
    if (auto* camera = object->getComponent<Camera>()) camera->enabled = live;
    else reportMissing("the Camera of \"" + std::string(name) + "\"");
}

void cutscene1::switchCamera(std::string_view from, std::string_view to) {
    setCamera(from, false);
    setCamera(to, true);
}

void cutscene1::setPicture(std::string_view name, bool shown) {
    GameObject* object = named(name);
    if (!object) return;
    if (auto* sprite = object->getComponent<SpriteRenderer>()) sprite->enabled = shown;
    else reportMissing("the SpriteRenderer of \"" + std::string(name) + "\"");
}

void cutscene1::setRelay(std::size_t index, bool on) {
    // The size is tested first, so a short list is never read past its end: with five elements,
    // index 5 is reported instead.
    if (index < enemy.size() && enemy[index]) enemy[index]->setActive(on);
    else reportMissing("enemy[" + std::to_string(index) + "]");
}

void cutscene1::moveLocalX(std::string_view name, float x, float duration) {
    if (GameObject* object = named(name)) engine().tweens().moveLocalX(*object, x, duration);
}

void cutscene1::moveLocalZ(std::string_view name, float z, float duration) {
    if (GameObject* object = named(name)) engine().tweens().moveLocalZ(*object, z, duration);
}

void cutscene1::moveLocal(std::string_view name, Vec3 target, float duration) {
    if (GameObject* object = named(name)) engine().tweens().moveLocal(*object, target, duration);
}

void cutscene1::turn(std::string_view name, Vec3 euler, float duration, float delay) {
    if (GameObject* object = named(name)) engine().tweens().rotate(*object, euler, duration, delay);
}

FK_REGISTER_COMPONENT(cutscene1);

}  // namespace fk
