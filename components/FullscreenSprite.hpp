#pragma once
// Scales its object's sprite, once, so that it exactly fills the main
// camera's view whatever the screen's shape.
#include "platform/engine/object.hpp"

namespace fk {

class FullscreenSprite : public Component {
public:
    void awake() override;
};

}  // namespace fk
