/*
 * Joins the desktop window, the renderer and the engine into frames on the screen. open() builds
 * the window and then the renderer, and hands back the front only when both exist, so the other
 * methods use the two pointers unchecked. play() runs the live loop, where each pass polls input,
 * steps the engine, updates the sound, passes its captions on and ends in show(). A scripted run
 * goes through the hook set by serve() into screenshot(), which draws like show() but also copies
 * the pixels into picture_. Both drawing paths share quality_, so a changed setting reaches the
 * renderer once, whichever draws next.
 */
#include "app/window_front.hpp"

#include "app/console.hpp"

#include <array>

#include "app/runner.hpp"
#include "app/save_notice.hpp"
#include "platform/kits/screen_taps.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/gl.hpp"
#include "state/keys.hpp"

namespace fk {

std::unique_ptr<WindowFront> WindowFront::open(const Options& options, std::string& error) {
    std::unique_ptr<WindowFront> front(new WindowFront());
    front->options_ = options;
    desktop::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.visible = options.visible;
    w.vsync = options.vsync;
    render::preferDriverThread();
    front->window_ = desktop::Window::open(w, error);
    if (!front->window_) return nullptr;
    front->renderer_ = render::Renderer::create(error);
    if (!front->renderer_) return nullptr;
    front->renderer_->setDebugLines(options.debugLines);
    return front;
}

// The stored quality, told to the renderer when it changes.
void followQuality(render::Renderer& renderer, Engine& engine, int& told, render::DeviceKind device) {
    const int stored = engine.prefs().getInt(keys::quality);
    // `told` belongs to the caller and outlives the call, so setQuality runs on a change and not
    // on every frame.
    if (stored == told) return;
    told = stored;
    renderer.setQuality(render::qualityFromStored(stored), device);
}

void WindowFront::show(Engine& engine) {
    followQuality(*renderer_, engine, quality_, render::DeviceKind::Desktop);
    const auto now = std::chrono::steady_clock::now();
    // A zero time point means nothing has been shown yet; measuring from it would report a huge
    // first frame.
    if (lastShown_ != std::chrono::steady_clock::time_point{})
        renderer_->measureFrame(std::chrono::duration<double, std::milli>(now - lastShown_).count());
    lastShown_ = now;
    renderer_->setNotice(saveNoticeLine(engine));
    renderer_->setUprightWords(engine.localization().text(turnThePhoneText));
    renderer_->draw(engine, window_->width(), window_->height());
    window_->present();
}

bool WindowFront::screenshot(Engine& engine, const std::string& name, std::string& error) {
    const int w = window_->width(), h = window_->height();
    followQuality(*renderer_, engine, quality_, render::DeviceKind::Desktop);
    renderer_->setNotice(saveNoticeLine(engine));
    renderer_->setUprightWords(engine.localization().text(turnThePhoneText));
    renderer_->draw(engine, w, h);
    picture_.width = w;
    picture_.height = h;
    // Read before present(), since a buffer swap may leave the back buffer's contents undefined.
    renderer_->readPixels(w, h, picture_.rgba);
    window_->present();
    if (options_.screenshots.empty()) return true;
    std::error_code ec;
    // The error code keeps this from throwing; if the folder could not be made, writePng fails
    // below and that is what gets reported.
    std::filesystem::create_directories(options_.screenshots, ec);
    const std::filesystem::path file = options_.screenshots / (name + ".png");
    if (!render::writePng(file.string(), picture_)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

void WindowFront::serve(ScriptRunner& runner, Engine& engine) {
    // The hook holds `this` and a reference to the engine, so both must outlive any script run
    // that calls it.
    runner.setScreenshotHook(
        [this, &engine](const std::string& name, std::string& error) { return screenshot(engine, name, error); });
}

// The sound through the system's sound device, under the player's stored
// settings; without a device, one line in the log and silence.
audio::AudioSystem::Options playerSound() {
    audio::AudioSystem::Options options;
    options.captionsKey = std::string(keys::captions);
    options.volumeKey = std::string(keys::soundVolume);
    options.mutedKey = std::string(keys::soundMuted);
    return options;
}

void WindowFront::play(Engine& engine) {
    window_->attach(engine);
    // The result is dropped on purpose: this reading comes before the loop, so the first step uses
    // a later one.
    window_->frameTime();
    audio::AudioSystem sound(engine, playerSound());
    while (!window_->closing() && !engine.quitRequested() && !stopSignal()) {
        window_->poll();
        engine.step(window_->frameTime());
        sound.update();
        showCaptions(sound.captions());
        show(engine);
    }
    if (stopSignal()) engine.log().tell("stopped by " + signalName(stopSignal()) + "; the progress is saved");
    engine.savePreferences();
}

// The sound's captions, oldest first, into the renderer's overlay (the
// newest ones when there are more than it shows).
void WindowFront::showCaptions(std::span<const audio::CaptionLine> captions) {
    std::array<render::CaptionLine, render::Renderer::maxCaptions> lines;
    // With room for 3 lines and 5 captions, skip is 2 and captions 2, 3 and 4 are copied. The size
    // test also keeps the unsigned subtraction from wrapping.
    const std::size_t skip = captions.size() > lines.size() ? captions.size() - lines.size() : 0;
    std::size_t count = 0;
    for (std::size_t i = skip; i < captions.size(); ++i) lines[count++] = {captions[i].text, captions[i].alpha};
    // The span points into the local array, so it is valid only during this call.
    renderer_->setCaptions({lines.data(), count});
}

}  // namespace fk
