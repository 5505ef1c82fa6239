#include "app/window_front.hpp"

#include "app/runner.hpp"
#include "platform/engine/engine.hpp"

namespace fk {

std::unique_ptr<WindowFront> WindowFront::open(const Options& options, std::string& error) {
    std::unique_ptr<WindowFront> front(new WindowFront());
    front->options_ = options;
    desktop::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.visible = options.visible;
    w.vsync = options.vsync;
    front->window_ = desktop::Window::open(w, error);
    if (!front->window_) return nullptr;
    front->renderer_ = render::Renderer::create(error);
    if (!front->renderer_) return nullptr;
    front->renderer_->setDebugLines(options.debugLines);
    return front;
}

void WindowFront::show(Engine& engine) {
    renderer_->draw(engine, window_->width(), window_->height());
    window_->present();
}

bool WindowFront::screenshot(Engine& engine, const std::string& name, std::string& error) {
    const int w = window_->width(), h = window_->height();
    renderer_->draw(engine, w, h);
    picture_.width = w;
    picture_.height = h;
    renderer_->readPixels(w, h, picture_.rgba);
    window_->present();
    if (options_.screenshots.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(options_.screenshots, ec);
    const std::filesystem::path file = options_.screenshots / (name + ".png");
    if (!render::writePng(file.string(), picture_)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

void WindowFront::serve(ScriptRunner& runner, Engine& engine) {
    runner.setScreenshotHook(
        [this, &engine](const std::string& name, std::string& error) { return screenshot(engine, name, error); });
}

void WindowFront::play(Engine& engine) {
    window_->attach(engine);
    window_->frameTime();
    while (!window_->closing() && !engine.quitRequested()) {
        window_->poll();
        engine.step(window_->frameTime());
        show(engine);
    }
    engine.savePreferences();
}

}  // namespace fk
