#pragma once
// One input state per frame. Whoever feeds the game (the runner, a test, the
// window, the web page) sets it before the frame; edges (down and up this
// frame) are cleared after it.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace fk {

class Input {
public:
    // Named axes ("Horizontal", "Mouse X"...), 0 when never set.
    float axis(std::string_view name) const;
    void setAxis(std::string_view name, float value);

    // Named keys and buttons ("G", "UpArrow", a control's name).
    void press(std::string_view key);
    void release(std::string_view key);
    bool held(std::string_view key) const { return held_.contains(std::string(key)); }
    bool down(std::string_view key) const { return down_.contains(std::string(key)); }
    bool up(std::string_view key) const { return up_.contains(std::string(key)); }

    // Called by the engine after each frame: the edges are over, and axes
    // that come from drags (they only last one frame) are back at 0.
    void endFrame();
    // Marks an axis as a per-frame delta that endFrame() puts back to 0.
    void setDelta(std::string_view name, float value);

    void clear();

private:
    std::unordered_map<std::string, float> axes_;
    std::unordered_set<std::string> deltas_;
    std::unordered_set<std::string> held_, down_, up_;
};

}  // namespace fk
