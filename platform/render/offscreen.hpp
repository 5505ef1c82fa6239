#pragma once
// An OpenGL ES 3 context with no display (EGL, Mesa's surfaceless platform)
// and a framebuffer of a given size to draw into: for benchmarks and tools
// that draw frames without a window.
#include <cstdint>
#include <memory>
#include <string>

namespace fk::render {

class Offscreen {
public:
    // Null, with the reason in `error`, when no such context can be made.
    static std::unique_ptr<Offscreen> create(int width, int height, std::string& error);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    uint32_t framebuffer() const { return framebuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    Offscreen() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    uint32_t framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace fk::render
