/*
 * Carries browser events into the game and the game's news out to the page's script. Touch, mouse,
 * key and focus events arrive through WebEvents and tilt through the exported functions at the
 * end; both end up in the current WebPage, which hands them to whatever setGame last gave it.
 * Calls the other way go through the EM_JS functions, which talk to fiveKeysPage. Positions and
 * the game's screen are in CSS pixels, and only the canvas's drawing buffer is in device pixels.
 */
#include "platform/web/page.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/engine/engine.hpp"
#include "platform/kits/fingers.hpp"
#include "platform/kits/key_controls.hpp"
#include "platform/kits/vehicle.hpp"

// ---- the page's side (page.js defines fiveKeysPage) -------------------------

EM_JS(int, fk_page_storage_kept, (), { return fiveKeysPage.storage.kept ? 1 : 0; });
// The text is copied to the C heap, with one byte more for the terminator. The caller owns the
// block and must free it, as storageProblem does.
EM_JS(char*, fk_page_storage_problem, (), {
    const text = fiveKeysPage.storage.problem || "";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
EM_JS(void, fk_page_sync_storage, (), { fiveKeysPage.syncStorage(); });
EM_JS(int, fk_page_store_writer, (), { return fiveKeysPage.store.writer ? 1 : 0; });
EM_JS(void, fk_page_picture_lost, (), { fiveKeysPage.pictureLost(); });
EM_JS(void, fk_page_picture_back, (), { fiveKeysPage.pictureBack(); });
EM_JS(void, fk_page_first_frame, (), { fiveKeysPage.firstFrame(); });
EM_JS(void, fk_page_frame_work, (double ms), { fiveKeysPage.frameDone(ms); });
EM_JS(void, fk_page_notice, (const char* id, const char* text), {
    fiveKeysPage.notice(UTF8ToString(id), UTF8ToString(text));
});
EM_JS(int, fk_page_tilt_present, (), { return fiveKeysPage.tilt.present ? 1 : 0; });
EM_JS(double, fk_page_tilt_sideways, (), { return fiveKeysPage.tilt.sideways; });
EM_JS(double, fk_page_pixel_ratio, (), { return window.devicePixelRatio || 1; });

namespace fk {

namespace {

constexpr const char* canvas = "#canvas";
// The mouse is a finger of its own, apart from every touch's identifier.
constexpr int64_t mouseFinger = -1;
constexpr double pixelRatioCap = 3;

// The engine's name for a key.
std::string keyName(std::string_view code) {
    if (code == "ArrowLeft") return "LeftArrow";
    if (code == "ArrowRight") return "RightArrow";
    if (code == "ArrowUp") return "UpArrow";
    if (code == "ArrowDown") return "DownArrow";
    if (code == "Enter") return "Return";
    // "KeyA" gives "A" and, below, "Digit7" gives "7". The code names the key's place on the
    // keyboard, so the player's layout does not change the result.
    if (code.starts_with("Key") && code.size() == 4) return std::string(code.substr(3));
    if (code.starts_with("Digit") && code.size() == 6) return std::string(code.substr(5));
    if (code == "Space" || code == "Escape" || code == "Tab" || code == "Backspace") return std::string(code);
    // An empty name marks a key the game has no use for; the key handler then leaves it to the
    // browser.
    return {};
}

}  // namespace

// The html5 callbacks, with the page as their user data.
struct WebEvents {
    static EM_BOOL touch(int type, const EmscriptenTouchEvent* event, void* data) {
        auto& page = *static_cast<WebPage*>(data);
        // With no game set the touch is still taken, so the page does not scroll between two
        // games.
        if (!page.fingers_) return EM_TRUE;
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& t = event->touches[i];
            // The list also holds fingers that did not change. Without this check a second finger
            // landing would send the first one down again.
            if (!t.isChanged) continue;
            const auto x = static_cast<float>(t.targetX), y = static_cast<float>(t.targetY);
            switch (type) {
                case EMSCRIPTEN_EVENT_TOUCHSTART: page.fingers_->down(t.identifier, x, y); break;
                case EMSCRIPTEN_EVENT_TOUCHMOVE: page.fingers_->move(t.identifier, x, y); break;
                case EMSCRIPTEN_EVENT_TOUCHEND: page.fingers_->up(t.identifier, x, y); break;
                default: page.fingers_->cancel(t.identifier); break;
            }
        }
        return EM_TRUE;  // no scrolling, zooming or mouse events made up from it
    }

    static EM_BOOL mouse(int type, const EmscriptenMouseEvent* event, void* data) {
        auto& page = *static_cast<WebPage*>(data);
        // Only the main button counts. Browsers report button 0 for plain moves too, so moves with
        // no button held also reach the fingers.
        if (!page.fingers_ || event->button != 0) return EM_FALSE;
        const auto x = static_cast<float>(event->targetX), y = static_cast<float>(event->targetY);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN: page.fingers_->down(mouseFinger, x, y); break;
            case EMSCRIPTEN_EVENT_MOUSEMOVE: page.fingers_->move(mouseFinger, x, y); break;
            case EMSCRIPTEN_EVENT_MOUSEUP: page.fingers_->up(mouseFinger, x, y); break;
            // This is the mouse leaving the canvas. A release outside it would not be heard here,
            // so the finger is cancelled instead of staying down.
            default: page.fingers_->cancel(mouseFinger); break;
        }
        return EM_TRUE;
    }

    static EM_BOOL key(int type, const EmscriptenKeyboardEvent* event, void* data) {
        auto& page = *static_cast<WebPage*>(data);
        const std::string name = keyName(event->code);
        // Combinations such as Ctrl+R stay with the browser.
        if (!page.keys_ || name.empty() || event->ctrlKey || event->metaKey || event->altKey) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
            // A held key counts as one press. Its repeats are still taken, so holding Space or an
            // arrow does not scroll the page.
            if (!event->repeat) page.keys_->down(name);
        } else {
            page.keys_->up(name);
        }
        return EM_TRUE;
    }

    // The page went to the background or lost the focus: fingers and keys
    // are let go, and what is unsaved is written and copied to the storage.
    static void letGo(WebPage& page) {
        // Leaving a tab can fire both blur and visibilitychange, so all of this may run twice in a
        // row, and also with no game set.
        if (page.fingers_) page.fingers_->cancelAll();
        if (page.keys_) page.keys_->releaseAll();
        if (page.engine_) page.engine_->savePreferences();
    }
    static EM_BOOL visibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
        if (event->hidden) letGo(*static_cast<WebPage*>(data));
        return EM_FALSE;
    }
    static EM_BOOL blur(int, const EmscriptenFocusEvent*, void* data) {
        letGo(*static_cast<WebPage*>(data));
        return EM_FALSE;
    }
    static const char* unload(int, const void*, void* data) {
        letGo(*static_cast<WebPage*>(data));
        // A null answer lets the page close without the browser asking the player to confirm.
        return nullptr;
    }
};

// The listeners keep this object's address until the destructor removes them. The tilt state is
// fetched here because the page may have learned it before there was an object to tell.
WebPage::WebPage() {
    current_ = this;
    sensorPresent_ = fk_page_tilt_present() != 0;
    tilt_ = static_cast<float>(fk_page_tilt_sideways());
    emscripten_set_touchstart_callback(canvas, this, EM_FALSE, &WebEvents::touch);
    emscripten_set_touchmove_callback(canvas, this, EM_FALSE, &WebEvents::touch);
    emscripten_set_touchend_callback(canvas, this, EM_FALSE, &WebEvents::touch);
    emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, &WebEvents::touch);
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, &WebEvents::mouse);
    emscripten_set_mousemove_callback(canvas, this, EM_FALSE, &WebEvents::mouse);
    emscripten_set_mouseup_callback(canvas, this, EM_FALSE, &WebEvents::mouse);
    emscripten_set_mouseleave_callback(canvas, this, EM_FALSE, &WebEvents::mouse);
    // Keys are heard on the window because a canvas gets them only while it has the focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebEvents::key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebEvents::key);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebEvents::visibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebEvents::blur);
    emscripten_set_beforeunload_callback(this, &WebEvents::unload);
    // The stored size starts at 0 and a measured one is at least 1, so this first call does lay
    // the canvas out.
    followWindow();
}

WebPage::~WebPage() {
    emscripten_html5_remove_all_event_listeners();
    if (current_ == this) current_ = nullptr;
}

// The pointers are not owned: pass nulls before the objects go away. A new engine is told the size
// and tilt at once, since followWindow reports only changes.
void WebPage::setGame(Engine* engine, Fingers* fingers, KeyControls* keys) {
    engine_ = engine;
    fingers_ = fingers;
    keys_ = keys;
    if (engine_) {
        engine_->setScreenSize(cssWidth_, cssHeight_);
        engine_->runState<TiltSensor>().present = sensorPresent_;
        engine_->input().setAxis("Tilt", tilt_);
    }
    if (toldNoSensor_) notice("tilt", "");
    toldNoSensor_ = false;
}

bool WebPage::followWindow() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(canvas, &cssW, &cssH);
    const int w = std::max(1, static_cast<int>(std::lround(cssW))), h = std::max(1, static_cast<int>(std::lround(cssH)));
    // The whole canvas is drawn at one resolution: a phone of very many
    // pixels draws fewer, so that it keeps its frame rate.
    const double wanted = std::clamp(fk_page_pixel_ratio(), 1.0, pixelRatioCap);
    // A 1000 by 2000 window at ratio 3 would need 18 million pixels; the cap of 3,686,400 brings
    // the ratio to about 1.36, drawn as 1358 by 2715. The ratio does not fall below 1, even for a
    // window larger than the cap.
    const double ratio = std::min(wanted, std::max(1.0, std::sqrt(pixelsCap / (static_cast<double>(w) * h))));
    // The ratio can change alone, as when the window moves to another screen.
    if (w == cssWidth_ && h == cssHeight_ && ratio == ratio_) return false;
    // A turn of the phone moves the controls under the fingers: let them go.
    if (fingers_) fingers_->cancelAll();
    cssWidth_ = w;
    cssHeight_ = h;
    ratio_ = ratio;
    drawWidth_ = std::max(1, static_cast<int>(std::lround(w * ratio)));
    drawHeight_ = std::max(1, static_cast<int>(std::lround(h * ratio)));
    // Setting a canvas's size clears its picture, so this belongs after the early return for an
    // unchanged layout.
    emscripten_set_canvas_element_size(canvas, drawWidth_, drawHeight_);
    // Touches come in the page's pixels, so the game's screen is measured in them.
    if (engine_) engine_->setScreenSize(cssWidth_, cssHeight_);
    return true;
}

void WebPage::afterFrame() {
    const VehicleSettings* settings = VehicleSettings::current();
    const bool tiltWanted = settings && settings->useAccelerometer;
    const bool tell = tiltWanted && !sensorPresent_;
    // The notice goes out only when the answer changes, not on every frame; an empty text follows
    // once a sensor appears or tilt steering is switched off.
    if (tell != toldNoSensor_) {
        toldNoSensor_ = tell;
        notice("tilt", tell ? "This device tells no tilt: steer with the on-screen buttons." : "");
    }
}

void WebPage::tilt(float sideways) {
    // Kept even without an engine, so that setGame can pass it to the next one.
    tilt_ = sideways;
    if (engine_) engine_->input().setAxis("Tilt", sideways);
}

void WebPage::tiltSensor(bool present) {
    sensorPresent_ = present;
    if (engine_) engine_->runState<TiltSensor>().present = present;
}

bool WebPage::storageKept() { return fk_page_storage_kept() != 0; }

std::string WebPage::storageProblem() {
    char* text = fk_page_storage_problem();
    std::string out(text);
    std::free(text);
    return out;
}

void WebPage::syncStorage() { fk_page_sync_storage(); }
bool WebPage::holdsStore() { return fk_page_store_writer() != 0; }
void WebPage::pictureLost() { fk_page_picture_lost(); }
void WebPage::pictureBack() { fk_page_picture_back(); }
void WebPage::firstFrameDrawn() { fk_page_first_frame(); }
void WebPage::frameWork(double milliseconds) { fk_page_frame_work(milliseconds); }
void WebPage::notice(const std::string& id, const std::string& text) { fk_page_notice(id.c_str(), text.c_str()); }

}  // namespace fk

// ---- called by page.js ----------------------------------------------------------

extern "C" {

// Nothing in C++ calls this, so EMSCRIPTEN_KEEPALIVE is what keeps it in the program. Without a
// current page the value is dropped.
EMSCRIPTEN_KEEPALIVE void fk_web_tilt(double sideways) {
    if (auto* page = fk::WebPage::current()) page->tilt(static_cast<float>(sideways));
}

EMSCRIPTEN_KEEPALIVE void fk_web_tilt_sensor(int present) {
    if (auto* page = fk::WebPage::current()) page->tiltSensor(present != 0);
}

}
