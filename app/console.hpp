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

// SIGINT, SIGTERM and SIGHUP ask the game to stop rather than kill it: the
// console, the headless game and the window then leave their loop, save the
// preferences and exit as on a normal end. A console blocked waiting for a
// line is woken by the signal (no restart of the read).
void catchStopSignals();
// The signal that asked to stop, or 0.
int stopSignal();
// "SIGTERM" and the like, for a log line.
std::string signalName(int signal);

// Boots build index 0 and plays until the input ends, the game quits or a
// stop signal comes;
// `afterCommand`, when given, runs after the boot and after each command,
// before the report (the sound follows the game there).
void runConsole(Engine& engine, std::istream& in, std::ostream& out,
                const std::function<void(std::ostream&)>& afterCommand = {});

}  // namespace fk
