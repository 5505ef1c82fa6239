#pragma once
// The game in a terminal: the runner's commands typed one per line, and
// after each a short report of what the player would see.
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
// before the report; `afterFrame` after every frame a command plays (the
// sound follows the game frame by frame there, so a long wait hears all of
// what happened in it).
void runConsole(Engine& engine, std::istream& in, std::ostream& out,
                const std::function<void(std::ostream&)>& afterCommand = {},
                const std::function<void()>& afterFrame = {});

// What was heard during one command: each caption once, in the order it was
// first heard, printed as "  heard: " lines and then forgotten.
class HeardDuringCommand {
public:
    void add(std::string_view caption);
    void print(std::ostream& out);

private:
    std::vector<std::string> lines_;
};

// The console with the sound following every frame a command plays, so a
// long wait tells all that began in it, each once, and nothing heard in an
// earlier command. `Sound` is the sound system (update(), startedCaptions()).
template <class Sound>
void runConsoleHeard(Engine& engine, std::istream& in, std::ostream& out, Sound& sound) {
    HeardDuringCommand heard;
    const auto follow = [&] {
        sound.update();
        for (std::string_view caption : sound.startedCaptions()) heard.add(caption);
    };
    runConsole(
        engine, in, out,
        [&](std::ostream& report) {
            follow();  // a command that plays no frame (a load, a press) is heard too
            heard.print(report);
        },
        follow);
}

}  // namespace fk
