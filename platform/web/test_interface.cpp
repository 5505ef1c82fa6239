// What the page's test interface (window.fiveKeys, see page.js) reads of the
// game: plain values as JSON text. It reads; it never changes the game.
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/kits/first_person.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/web/page.hpp"

namespace {

fk::Engine* engine() {
    auto* page = fk::WebPage::current();
    return page ? page->engine() : nullptr;
}

// The answer stays put until the next call, long enough for the page to copy it.
const char* answer(const nlohmann::json& value) {
    static std::string text;
    text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* fk_web_state() {
    fk::Engine* e = engine();
    if (!e || !e->hasScene()) return answer(nullptr);
    nlohmann::json state{{"scene", e->activeSceneName()}, {"frames", e->frameCount()}};
    state["player"] = nullptr;
    if (fk::GameObject* player = e->findWithTag("Player")) {
        const fk::Vec3 p = player->position();
        const fk::Vec3 angles = player->localEulerAngles();
        nlohmann::json seen{{"position", {p.x, p.y, p.z}}, {"yaw", angles.y}, {"pitch", 0.0}};
        if (auto* body = player->getComponent<fk::FirstPersonController>()) seen["pitch"] = body->pitch();
        state["player"] = seen;
    }
    // Each lit button with where it shows, in the page's pixels from the top left.
    nlohmann::json lit = nlohmann::json::array();
    const float h = static_cast<float>(e->screenHeight());
    const fk::CanvasLayout layout = fk::CanvasLayout::forScene(*e, static_cast<float>(e->screenWidth()), h);
    // Upright, nothing is pressable: only the word to turn the phone shows.
    state["upright"] = layout.upright();
    for (fk::GameObject* o : layout.upright() ? std::vector<fk::GameObject*>{} : fk::litButtons(*e)) {
        nlohmann::json button{{"name", o->name()}, {"rect", nullptr}};
        if (const auto r = fk::rectOf(*o)) {
            const fk::Rect placed = layout.place(*r);
            button["rect"] = {placed.x0, h - placed.y1, placed.x1 - placed.x0, placed.y1 - placed.y0};
        }
        lit.push_back(button);
    }
    state["lit"] = lit;
    return answer(state);
}

EMSCRIPTEN_KEEPALIVE const char* fk_web_preference(const char* key) {
    fk::Engine* e = engine();
    if (!e) return answer(nullptr);
    nlohmann::json found = nullptr;
    e->prefs().forEach([&](const std::string& name, const fk::PreferenceStore::Value& value) {
        if (name != key) return;
        if (const auto* number = std::get_if<int32_t>(&value)) found = *number;
        else found = std::get<std::string>(value);
    });
    return answer(found);
}

EMSCRIPTEN_KEEPALIVE int fk_web_shown(const char* name) {
    fk::Engine* e = engine();
    return e && e->hasScene() && e->find(name) ? 1 : 0;
}

}
