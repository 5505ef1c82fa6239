#pragma once
// Erases the whole preference store when its scene starts: the game's keys
// and the kits' entries alike.
#include "platform/engine/object.hpp"

namespace fk {

class ClearPreferencesOnStart : public Component {
public:
    void start() override;
};

}  // namespace fk
