#pragma once
// Turns a floor plan into the scene content of a haunted-house level: the
// house itself (walls, floors, ceilings, doors, furniture, lamps), the
// monsters' waypoints, every object the level's components look for, and
// the on-screen controls and panels every level shares.
#include <optional>
#include <string>

#include "plan.hpp"

namespace housegen {

// The scene file's text, or nothing with `error` saying what in the plan is wrong.
std::optional<std::string> buildHouse(const Plan& plan, std::string& error);

}  // namespace housegen
