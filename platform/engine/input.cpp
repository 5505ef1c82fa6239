/*
 * Axis values and held keys last across frames, while key edges and delta axes live only until
 * endFrame().
 */
#include "platform/engine/input.hpp"

namespace fk {

float Input::axis(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void Input::setDelta(std::string_view name, float value) {
    axes_[std::string(name)] = value;
    deltas_.insert(std::string(name));
}

void Input::press(std::string_view key) {
    std::string k(key);
    // The insert succeeds only for a key not already held, so a repeated press makes no second
    // down edge. A press and release within one frame leaves both edges set.
    if (held_.insert(k).second) down_.insert(k);
}

void Input::release(std::string_view key) {
    std::string k(key);
    if (held_.erase(k) > 0) up_.insert(k);
}

void Input::endFrame() {
    down_.clear();
    up_.clear();
    for (const auto& name : deltas_) axes_[name] = 0.0f;
    deltas_.clear();
}

void Input::clear() {
    axes_.clear();
    deltas_.clear();
    held_.clear();
    down_.clear();
    up_.clear();
}

}  // namespace fk
