// The game in a browser: the engine and the game, the page around them
// (fingers, keys, tilt, the browser's storage) and the renderer on the
// page's WebGL 2 canvas, one frame per animation frame of the browser.
//
// The preferences live in the data folder, which the page fills from the
// browser's storage before this starts and copies back after every write.
// The address may name the scene to start in (index.html?scene=main, for
// tests and for people who debug the page); a name the build does not hold
// is logged and the game starts at its first scene. The browser's console
// gets the log's warnings and errors; every line only with ?log=1.
//
// A page cannot close itself, so the exit dialog's Yes closes the game and
// opens it again at its first scene, with the progress saved.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/level_three_chase.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/fingers.hpp"
#include "platform/kits/key_controls.hpp"
#include "platform/render/assets/content_check.hpp"
#include "platform/render/renderer.hpp"
#include "app/save_notice.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/services/address_opener.hpp"
#include "platform/web/page.hpp"
#include "state/keys.hpp"

// The "scene" of the page's address, or "" (a copy the game owns).
EM_JS(char*, fk_page_start_scene, (), {
    let name = "";
    try { name = new URLSearchParams(location.search).get("scene") || ""; } catch (e) {}
    const size = lengthBytesUTF8(name) + 1;
    const out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
});

// Whether the page's address asks for the whole log (?log=1).
EM_JS(int, fk_page_wants_whole_log, (), {
    try { return new URLSearchParams(location.search).get("log") === "1" ? 1 : 0; } catch (e) { return 0; }
});

// Whether the page's address asks for the benchmarks' chase (?bench=chase).
EM_JS(int, fk_page_wants_chase, (), {
    try { return new URLSearchParams(location.search).get("bench") === "chase" ? 1 : 0; } catch (e) { return 0; }
});

// A restored context comes back with none of its extensions turned on:
// those the GL layer turns on at the start are turned on again.
EM_JS(void, fk_page_extensions_again, (), {
    if (GL.currentContext) {
        GL.currentContext.initExtensionsDone = false;
        GL.initExtensions(GL.currentContext);
    }
});

namespace {

// Whether the page is touched rather than pointed at with a mouse.
bool fingersPoint() {
    return EM_ASM_INT({ return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) ? 1 : 0; }) != 0;
}

// What draws the page, for where Auto starts: the browser's software
// fallback (every pixel on the CPU, as where there is no usable GPU) names
// itself in the unmasked renderer's name; fingers as the pointer mean a phone.
fk::render::DeviceKind deviceKind() {
    const bool software = EM_ASM_INT({
        try {
            const canvas = document.getElementById('canvas');
            const gl = canvas && canvas.getContext('webgl2');
            if (!gl) return 0;
            const info = gl.getExtension('WEBGL_debug_renderer_info');
            const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
            return /swiftshader|llvmpipe|softpipe|software/i.test(name) ? 1 : 0;
        } catch (e) {
            return 0;
        }
    }) != 0;
    if (software) return fk::render::DeviceKind::SoftwareGpu;
    return fingersPoint() ? fk::render::DeviceKind::Phone : fk::render::DeviceKind::Desktop;
}

std::string startScene() {
    char* text = fk_page_start_scene();
    std::string name(text);
    std::free(text);
    return name;
}

// A stall (the tab in the background, a slow load) is not played through.
constexpr double longestFrame = 0.1;

// The sound through the browser's own audio, under the player's stored settings.
fk::audio::AudioSystem::Options soundOptions() {
    fk::audio::AudioSystem::Options options;
    options.captionsKey = std::string(fk::keys::captions);
    options.volumeKey = std::string(fk::keys::soundVolume);
    options.mutedKey = std::string(fk::keys::soundMuted);
    return options;
}

struct Game {
    explicit Game(fk::Engine::Options options) : engine(std::move(options)) {}
    fk::Engine engine;
    fk::Fingers fingers{engine};
    fk::KeyControls keys{engine};
    fk::audio::AudioSystem sound{engine, soundOptions()};
};

// The chase's failures, as the benchmarks' state takes them.
struct ChaseFailure {
    std::string why;
    void SkipWithError(const char* what) { why = what; }
};

const bool chaseAsked = fk_page_wants_chase() != 0;

fk::Engine::Options gameOptions() {
    fk::Engine::Options options;
    options.contentDir = "/content";
    options.dataDir = fk::WebPage::dataFolder;
    options.echoLog = fk_page_wants_whole_log() ? fk::LogEcho::everything : fk::LogEcho::problems;
    // Rate and More open their addresses in a new tab; nothing else is opened.
    options.addressLauncher = fk::AddressOpener::systemLauncher();
    options.preferencesSaved = [] { fk::WebPage::syncStorage(); };
    options.holdsFolder = [] { return fk::WebPage::holdsStore(); };
    // A scene that names a mesh, material or picture the game cannot make is refused.
    options.contentCheck = fk::render::checkSceneAssetNames;
    if (chaseAsked) {
        options.dataDir.reset();  // the chase's preferences stay in memory
        options.preferencesSaved = nullptr;
    }
    return options;
}

struct Page {
    explicit Page(std::unique_ptr<fk::render::Renderer> r) : renderer(std::move(r)) {}
    fk::WebPage page;
    std::unique_ptr<fk::render::Renderer> renderer;
    std::unique_ptr<Game> game;
    double lastTime = -1;
    double lastWork = 0;  // the last frame's own work, in ms
    double owed = 0;
    bool drawn = false;
    int quality = -1;  // the stored level the renderer was last told
    // Where Auto starts: lower where fingers are the pointer, lowest on a
    // software GPU.
    const fk::render::DeviceKind device = deviceKind();
    bool reopened = false;  // the address's scene is for the first opening only
    std::unique_ptr<fk::bench::LevelThreeChase> chase;  // with ?bench=chase

    bool open() {
        game = std::make_unique<Game>(gameOptions());
        page.setGame(&game->engine, &game->fingers, &game->keys);
        fk::Engine& engine = game->engine;
        if (chaseAsked && !reopened) {
            ChaseFailure failure;
            chase = std::make_unique<fk::bench::LevelThreeChase>();
            if (fk::bench::LevelThreeChase::loadLevelThree(engine, failure) && chase->begin(engine, failure)) return true;
            chase.reset();
            std::fprintf(stderr, "the chase did not start: %s\n", failure.why.c_str());
            return false;
        }
        if (const std::string asked = startScene(); !asked.empty() && !reopened) {
            if (engine.buildIndexOf(asked) >= 0) return engine.loadNow(asked);
            engine.log().warn("the address names no scene of the build; starting at the first");
        }
        return engine.loadNow(0);
    }
    // The exit dialog's Yes: the old game writes what it holds, then a new one starts.
    void reopen() {
        chase.reset();
        page.setGame(nullptr, nullptr, nullptr);
        game.reset();
        reopened = true;
        open();
    }

    // The browser took the GPU back: nothing is drawn and the game's time
    // stands still (the player cannot see to play) until it comes back.
    bool pictureLost = false;
    bool pictureToMake = false;

    void frame() {
        page.followWindow();
        if (pictureLost) {
            lastTime = -1;  // the time it was away is not played through
            return;
        }
        if (pictureToMake) {
            // Every GPU resource of the old context is gone: a new renderer
            // makes them all again from the scene as it stands.
            pictureToMake = false;
            fk_page_extensions_again();
            std::string error;
            auto fresh = fk::render::Renderer::create(error);
            if (!fresh) {
                fk::WebPage::notice("webgl", "The picture could not be made again: " + error);
                pictureLost = true;
                return;
            }
            renderer = std::move(fresh);
            fk::WebPage::pictureBack();
        }
        const double now = emscripten_get_now() / 1000.0;
        // The interval between frames is what a pixel-bound phone pays for
        // its GPU too: Auto's render scale follows it.
        const double interval = lastTime < 0 ? 0 : (now - lastTime) * 1000.0;  // the last frame's, in ms
        if (lastTime >= 0) renderer->measureFrame(interval);
        const double elapsed = lastTime < 0 ? 0 : std::min(now - lastTime, longestFrame);
        lastTime = now;
        // Whole frames of the game's fixed time, as many as the real time owes.
        fk::Engine& engine = game->engine;
        const double step = engine.fixedFrameTime();
        owed += elapsed;
        if (chase) {
            chase->step();  // one step a frame, as the desktop's lap
            owed = 0;
        }
        while (owed >= step * 0.5) {
            engine.step();
            owed -= step;
            if (engine.quitRequested()) break;
        }
        if (engine.quitRequested()) {
            reopen();
            return;
        }
        page.afterFrame();
        // The first picture comes before the first scene's sounds are made:
        // a page plays no sound before the first touch anyway.
        if (drawn) game->sound.update();
        showCaptions();
        draw();
        // The time this frame waits for the next (on the GPU, or for the
        // screen) makes a clip that no scene has asked for yet, where one
        // fits in it: a house's sounds are made in the menus' idle time
        // rather than with its load, and no frame grows for it (a menu's
        // frame that grew would answer a tap later). It counts as the frame's work.
        const double drawnIn = emscripten_get_now() - now * 1000.0;
        if (interval > 0) game->sound.makeOneAhead(interval - std::max(drawnIn, lastWork));
        lastWork = emscripten_get_now() - now * 1000.0;
        fk::WebPage::frameWork(lastWork);
    }

    // The sound's captions, oldest first, into the renderer's overlay.
    void showCaptions() {
        std::array<fk::render::CaptionLine, fk::render::Renderer::maxCaptions> lines;
        const auto captions = game->sound.captions();
        // The newest ones when there are more than the overlay shows.
        const std::size_t skip = captions.size() > lines.size() ? captions.size() - lines.size() : 0;
        std::size_t count = 0;
        for (std::size_t i = skip; i < captions.size(); ++i) lines[count++] = {captions[i].text, captions[i].alpha};
        renderer->setCaptions({lines.data(), count});
        const bool kept = fk::WebPage::storageKept();
        renderer->setNotice(fk::saveNoticeLine(game->engine, !kept, kept ? std::string() : fk::WebPage::storageProblem()));
        renderer->setUprightWords(game->engine.localization().text(fk::turnThePhoneText));
    }

    void draw() {
        // The stored quality, told to the renderer when it changes.
        if (const int stored = game->engine.prefs().getInt(fk::keys::quality); stored != quality) {
            quality = stored;
            renderer->setQuality(fk::render::qualityFromStored(stored), device);
        }
        renderer->draw(game->engine, page.drawWidth(), page.drawHeight());
        if (!drawn) {
            drawn = true;
            fk::WebPage::firstFrameDrawn();
        }
    }
};

Page* thePage = nullptr;

}  // namespace

// The chase's state for the page's benchmark, as JSON text (null without a chase).
extern "C" EMSCRIPTEN_KEEPALIVE const char* fk_page_chase() {
    static char text[200];
    if (!thePage || !thePage->chase) return "null";
    const auto& c = *thePage->chase;
    std::snprintf(text, sizeof text,
                  "{\"chasing\":%s,\"monsterAhead\":%s,\"offLap\":%.3f,\"renderScale\":%.3f,\"quality\":\"%s\"}",
                  c.chasing() ? "true" : "false", c.monsterAhead() ? "true" : "false", static_cast<double>(c.offLap()),
                  static_cast<double>(thePage->renderer->renderScale()),
                  fk::render::qualityName(thePage->renderer->budget().level()));
    return text;
}

// The test interface's look at the notice the game draws: its words, where it
// shows (left, top, width, height in the page's pixels), and the shown
// elements it lies over (backdrops and veils aside), which should be none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* fk_web_notice() {
    static std::string text;
    nlohmann::json out{{"text", ""}, {"rect", nullptr}, {"under", nlohmann::json::array()}};
    if (thePage && thePage->game && thePage->renderer) {
        fk::Engine& engine = thePage->game->engine;
        const auto box = thePage->renderer->noticeBox();
        const float w = static_cast<float>(engine.screenWidth()), h = static_cast<float>(engine.screenHeight());
        const float toPage = thePage->page.drawWidth() > 0 ? w / static_cast<float>(thePage->page.drawWidth()) : 1;
        if (box[2] > box[0]) {
            const fk::Rect notice{box[0] * toPage, box[1] * toPage, box[2] * toPage, box[3] * toPage};
            out["text"] = thePage->renderer->notice();
            out["rect"] = {notice.x0, h - notice.y1, notice.x1 - notice.x0, notice.y1 - notice.y0};
            const fk::CanvasLayout layout = fk::CanvasLayout::forScene(engine, w, h);
            if (engine.hasScene() && !layout.upright())
                for (const auto& object : engine.scene().objects()) {
                    if (!object->activeInHierarchy() || !fk::onShownCanvas(*object)) continue;
                    const auto* image = object->getComponent<fk::Image>();
                    const auto* words = object->getComponent<fk::Text>();
                    if (!(image && image->enabled) && !(words && words->enabled && !words->text.empty())) continue;
                    const auto r = fk::rectOf(*object);
                    if (!r || r->x1 - r->x0 >= 1800 || r->y1 - r->y0 >= 1000) continue;
                    const fk::Rect p = layout.place(*r);
                    if (p.x0 < notice.x1 && p.x1 > notice.x0 && p.y0 < notice.y1 && p.y1 > notice.y0)
                        out["under"].push_back(object->name());
                }
        }
    }
    text = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

namespace {

void frame(void*) { thePage->frame(); }

// Returning true prevents the default, which is what lets the browser give
// the context back at all.
EM_BOOL contextLost(int, const void*, void*) {
    thePage->pictureLost = true;
    thePage->game->engine.savePreferences();
    fk::WebPage::pictureLost();
    return EM_TRUE;
}

EM_BOOL contextRestored(int, const void*, void*) {
    thePage->pictureLost = false;
    thePage->pictureToMake = true;
    return EM_TRUE;
}

}  // namespace

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        fk::WebPage::notice("webgl", "This browser cannot draw the game (no WebGL 2).");
        std::fprintf(stderr, "no WebGL 2 context\n");
        return 1;
    }
    std::string error;
    auto renderer = fk::render::Renderer::create(error);
    if (!renderer) {
        fk::WebPage::notice("webgl", "This browser cannot draw the game: " + error);
        std::fprintf(stderr, "the renderer could not start: %s\n", error.c_str());
        return 1;
    }
    thePage = new Page(std::move(renderer));
    if (!fk::WebPage::storageKept()) std::printf("progress not kept: %s\n", fk::WebPage::storageProblem().c_str());
    if (!thePage->open()) {
        fk::WebPage::notice("boot", "The game's first scene could not be loaded.");
        return 1;
    }
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, contextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, contextRestored);
    emscripten_set_main_loop_arg(frame, nullptr, 0, EM_FALSE);
    return 0;
}
