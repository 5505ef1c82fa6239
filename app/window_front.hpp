#pragma once
#include <chrono>
// The game in a window: the desktop window, the renderer over it, and the
// pictures the scripted runner asks for. Used by the windowed executable and
// by the tests that look at its pictures.
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/audio_system.hpp"
#include "platform/desktop/window.hpp"
#include "platform/render/assets/sprite.hpp"
#include "platform/render/renderer.hpp"

namespace fk {

class Engine;
class ScriptRunner;

// The sound's options for a player's run: the system's device, the stored settings.
audio::AudioSystem::Options playerSound();
// Tells `renderer` the quality stored in `engine`'s preferences when it is not
// the one last told (`told`, -1 at first).
void followQuality(render::Renderer& renderer, Engine& engine, int& told, render::DeviceKind device);

class WindowFront {
public:
    struct Options {
        int width = 1280;
        int height = 720;
        bool visible = true;
        bool vsync = true;
        bool debugLines = false;
        std::filesystem::path screenshots;  // where `screenshot NAME` writes NAME.png; none: kept in memory only
    };

    // Null, with one line (no display, no OpenGL ES 3) or a shader's name
    // and log in `error`, when the window cannot show the game.
    static std::unique_ptr<WindowFront> open(const Options& options, std::string& error);

    desktop::Window& window() { return *window_; }
    render::Renderer& renderer() { return *renderer_; }

    // Draws the scene as it stands and shows it, at the stored quality; the
    // time between two shown frames moves Auto's render scale.
    void show(Engine& engine);
    // Draws the scene, keeps the picture (lastPicture()) and writes it as
    // NAME.png when a folder was given. False, with the reason, when it could not be written.
    bool screenshot(Engine& engine, const std::string& name, std::string& error);
    const render::Image& lastPicture() const { return picture_; }
    // Lets `runner`'s `screenshot NAME` take pictures of `engine`.
    void serve(ScriptRunner& runner, Engine& engine);

    // Plays until the window closes or the game quits, with the real frame
    // time and the game's sound and captions; the preferences are saved on
    // the way out.
    void play(Engine& engine);
    // Puts the sound's captions on the screen.
    void showCaptions(std::span<const audio::CaptionLine> captions);

private:
    WindowFront() = default;
    Options options_;
    std::unique_ptr<desktop::Window> window_;
    std::unique_ptr<render::Renderer> renderer_;
    render::Image picture_;
    std::chrono::steady_clock::time_point lastShown_{};
    int quality_ = -1;  // the stored level the renderer was last told
};

}  // namespace fk
