#pragma once
// Draws the engine's active scene with OpenGL ES 3 / WebGL 2. It reads the
// scene and never writes into it: meshes, materials, sprites and text are
// made once, and the instances, lights and the interface are brought up to
// date from the scene at each draw, into lists kept from frame to frame, so
// a frame allocates nothing once the scene has been seen.
//
//   std::string error;
//   auto renderer = fk::render::Renderer::create(error);  // a GL context is current
//   if (!renderer) { print error; exit 2 }                  // a shader's name and log
//   each frame: renderer->draw(engine, width, height);     // into the bound framebuffer
//
// Captions (the sound's subtitles) are lines of text shown at the bottom of
// the screen over everything else:
//   fk::render::CaptionLine lines[] = {{"A door creaks upstairs", 1.0f}};
//   renderer->setCaptions(lines);   // kept until set again; an empty span clears them
// Each line is copied; alpha 0..1 fades it. At most maxCaptions lines show,
// the last one lowest.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/frame_budget.hpp"

namespace fk {
class Engine;
}

namespace fk::render {

struct CaptionLine {
    std::string_view text;
    float alpha = 1;
};

// What the last frame cost.
struct FrameStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    double submitMicros = 0;  // CPU time of draw(), the GPU not waited for
    int plainPictures = 0;    // interface pictures drawn as plain rectangles (none drawn, no room)
    int drawnWidth = 0, drawnHeight = 0;  // the 3D view's pixels, at its scale
    // With pass times on (see Renderer::setPassTimes), each pass's wall time
    // from the GPU's finishing the one before to its own end, in ms: the
    // lists gathered and sent, the beam's shadow map, the depths (with the
    // clear), the shaded surfaces, what is drawn over them (sprites, glass,
    // particles), the 3D view brought up to the screen, the interface.
    enum Pass { Prepare, Shadows, Depths, Surfaces, Over, Upscale, Interface, passCount };
    std::array<double, passCount> passMillis{};
};
const char* passName(FrameStats::Pass pass);

class Renderer {
public:
    static constexpr int maxCaptions = 4;

    // Needs a current OpenGL ES 3.0 (or WebGL 2) context. Null, with `error`
    // naming the shader and holding its log, when a shader does not build.
    static std::unique_ptr<Renderer> create(std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame: the 3D view from the active camera, then every shown
    // canvas in sort order, then the captions.
    void draw(Engine& engine, int width, int height);

    // The framebuffer draw() renders into (0: the window's).
    void setTarget(uint32_t framebuffer) { target_ = framebuffer; }
    // Shows the lines the game drew for its developers this frame.
    void setDebugLines(bool on) { debugLines_ = on; }
    void setCaptions(std::span<const CaptionLine> lines);
    // A line the player must read (the progress not being saved), over
    // everything, in a band of the screen where it covers no picture, text
    // or button; kept until set again, empty to take it away.
    void setNotice(std::string_view text);
    const std::string& notice() const;
    // The words asking to turn the phone, in the player's language: drawn
    // over the dimmed view instead of the interface while the screen is
    // higher than wide (see CanvasLayout).
    void setUprightWords(std::string_view text);
    // Where the last frame drew the notice, in pixels from the bottom left
    // (x0, y0, x1, y1); all 0 when none was drawn.
    std::array<float, 4> noticeBox() const;
    // Draws the canvases and captions (on by default); off, the 3D view alone.
    void setInterface(bool on) { interface_ = on; }
    // Leaves out what neither the eye nor the beam sees, and the small meshes
    // from the depth-only pass (on by default); off, every mesh is drawn in
    // every pass, for a picture to hold the culled one against.
    void setCulling(bool on);
    // Draws the air (on by default, where the quality level has it): the
    // dust in the beam, the moonlight through the windows, the floor's mist.
    void setAir(bool on) { air_ = on; }
    // For the benchmarks: waits for the GPU (glFinish) after each pass of
    // the frame and keeps the time each took in stats().passMillis. Slows
    // the frame (the passes no longer overlap the CPU's work); off by default.
    void setPassTimes(bool on);

    const FrameStats& stats() const { return stats_; }
    // Everything the renderer has reported (also on stderr), each once.
    const std::vector<std::string>& reports() const;

    // The quality level the player chose (Auto by default: where it starts
    // goes by the device, see DeviceKind, and its render scale and level
    // then follow the frame).
    void setQuality(Quality quality, DeviceKind device = DeviceKind::Desktop);
    // One frame's measured time (the interval between frames the player
    // saw): Auto's render scale follows it, or the GPU's own time for a
    // frame where the driver has timer queries and an answer has come in.
    // Pictures taken without it stay at the level's own scale.
    void measureFrame(double millis);
    // Whether the driver times the GPU's frames (timer queries), and the
    // last frame's time it gave (0 before the first answer).
    bool timesGpu() const;
    double gpuMillis() const;
    // A fixed scale of the 3D view (0.5 ... 1) over the level's; 0 gives it back.
    void setRenderScale(float scale) { fixedScale_ = scale; }
    // The scale the next frame's 3D view is drawn at.
    float renderScale() const;
    const FrameBudget& budget() const { return budget_; }

    // The pixels of the target, RGBA, rows from the top.
    void readPixels(int width, int height, std::vector<uint8_t>& rgba) const;

    struct Impl;

private:
    Renderer();
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
    FrameBudget budget_;
    float fixedScale_ = 0;
    uint32_t target_ = 0;
    bool debugLines_ = false;
    bool interface_ = true;
    bool air_ = true;
};

}  // namespace fk::render
