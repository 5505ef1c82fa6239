#pragma once
// Sits in a driving scene and, when it starts, applies the stored steering
// scheme to the scene's shared vehicle settings.
#include "platform/engine/object.hpp"

namespace fk {

class gamemanager : public Component {
public:
    void start() override;
};

}  // namespace fk
