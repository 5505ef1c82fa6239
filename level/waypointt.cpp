#include "level/waypointt.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/screen_taps.hpp"
#include "state/keys.hpp"
#include "state/level_flags.hpp"

namespace fk {

double roundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    // Exactly half: an even floor stays and an odd one goes up. 4.5 has floor 4 and gives 4; 5.5
    // has floor 5, remainder 1, and gives 6.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

void waypointt::describe(TypeBuilder<waypointt>& t) {
    t.field("player", &waypointt::player);
    t.field("keys", &waypointt::keys);
    t.field("cam", &waypointt::cam);
    t.field("closeEnoughdistance", &waypointt::closeEnoughdistance);
}

// The key is chosen once, by chapter one's flags, whatever the scene.
void waypointt::start() {
    const int level = levelflags::current(engine().prefs(), Chapter::One);
    // Levels count from 1 and the array from 0, so level 3 follows keys[2]. Level 0 leaves the
    // target empty without a log entry.
    if (level > 0) {
        const auto index = static_cast<std::size_t>(level - 1);
        if (index < keys.size() && keys[index]) target = keys[index];
        else reportMissing("keys element " + std::to_string(index));
    }
    iconimg = gameObject().getRef<Image>();
    if (Text* text = gameObject().getComponentInChildren<Text>())
        distancetext = text->ref<Text>();
}

void waypointt::update() {
    if (!target) return;
    Getdistance();
    checkonscreen();
}

void waypointt::Getdistance() {
    if (!player) {
        reportMissing("player");
        return;
    }
    Text* text = distancetext.get();
    if (!text) return;
    const double d = distance(player->position(), target->position());
    // NaN or infinity has no integer form, so the last read-out stays.
    if (!std::isfinite(d)) return;
    // Far beyond any house, but keeps the whole number in range.
    const double whole = std::min(roundHalfToEven(d), 1e15);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(whole));
    text->text.assign(digits, written.ptr);
}

void waypointt::checkonscreen() {
    const Camera* camera = cam.get();
    if (!camera) {
        reportMissing("cam");
        return;
    }
    const GameObject& eye = camera->gameObject();
    const Vec3 toTarget = normalized(target->position() - eye.position());
    // Beside or behind the camera: nothing to point at on the screen.
    if (dot(toTarget, eye.forward()) <= 0) {
        toggleui(false);
        return;
    }
    toggleui(true);
    const Vec3 onScreen = camera->worldToScreenPoint(target->position());
    gameObject().setPosition(onScreen);
    // The canvas lays its elements out from their rectangles: the icon and
    // its distance go where the key shows.
    placeOverScreenPoint(gameObject(), onScreen.x, onScreen.y, static_cast<float>(engine().screenWidth()),
                         static_cast<float>(engine().screenHeight()));
}

void waypointt::toggleui(bool _value) {
    // Only the two components are switched, so the object itself stays active while the marker is
    // hidden.
    if (Image* icon = iconimg.get()) icon->enabled = _value;
    if (Text* text = distancetext.get()) text->enabled = _value;
}

FK_REGISTER_COMPONENT(waypointt);

}  // namespace fk
