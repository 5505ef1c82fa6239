#pragma once
// The game in a terminal: the runner's commands typed one per line, and
// after each a short report of what the player would see.
#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace fk {

class Engine;

// The report printed after each command: the active scene, the time scale,
// the buttons a player could press and the object straight ahead; with
// `debugLines`, the lines the frame drew for the developers.
std::string describeView(Engine& engine, bool debugLines = false);

// Boots build index 0 and plays until the input ends or the game quits;
// `afterCommand`, when given, runs after the boot and after each command,
// before the report (the sound follows the game there).
void runConsole(Engine& engine, std::istream& in, std::ostream& out,
                const std::function<void(std::ostream&)>& afterCommand = {});

}  // namespace fk
