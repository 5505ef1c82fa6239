#pragma once
// Scales its object's sprite so that it exactly fills the main camera's view
// whatever the screen's shape: once when it wakes, and again whenever the
// screen changes shape (a window resized, a phone turned), so a backdrop
// never leaves a strip of the screen bare.
#include "platform/engine/object.hpp"

namespace fk {

class FullscreenSprite : public Component {
public:
    void awake() override;
    void update() override;

private:
    void fill();
    int scaledForWidth_ = 0, scaledForHeight_ = 0;
};

}  // namespace fk
