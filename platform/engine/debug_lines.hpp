#pragma once
// Lines that game code draws for its developers (a ray, a path): kept for one
// frame, for a renderer or a tool to show; players never see them. The list
// keeps its memory from frame to frame, so drawing every frame costs no
// allocation once it has grown.
#include <vector>

#include "platform/engine/math.hpp"

namespace fk {

struct DebugLine {
    Vec3 from;
    Vec3 to;
    Color color;
};

class DebugLines {
public:
    // A line from `origin` to `origin + direction`.
    void ray(Vec3 origin, Vec3 direction, Color color) { lines_.push_back({origin, origin + direction, color}); }
    // The lines drawn since the current frame began.
    const std::vector<DebugLine>& lines() const { return lines_; }
    // Called by the engine when a frame begins.
    void clear() { lines_.clear(); }

private:
    std::vector<DebugLine> lines_;
};

}  // namespace fk
