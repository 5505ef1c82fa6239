#pragma once
// A small level for the interaction kit: the player with the first-person
// camera and the kit's ray, the touch-controls canvas with every prompt and
// control, the kit's managers, and whatever objects a test adds. The camera
// stands at (0, 1.6, 0) looking along +z; an object at z = 2 is in reach.
#include <string>

#include "platform/engine/engine.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {

std::string kitLevel(const std::string& extraObjects = "");

// A finger on a control for one frame, then off it for one: the release
// lands in the second frame.
void tap(Engine& engine, std::string_view control);

}  // namespace fk::test
