/*
 * Plays the game through a terminal: every line typed goes to a ScriptRunner, and the answer is a
 * text report read back from the engine's state after the command. A stop signal only leaves its
 * number in a flag, which the console loop looks at both before and after each blocking read. The
 * handlers must therefore be installed before the loop starts, or a signal ends the process with
 * nothing saved by this path. Captions gathered during a command wait in a list until they are
 * printed.
 */
#include "app/console.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <signal.h>

#include "app/runner.hpp"
#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"

namespace fk {

namespace {
// Far enough to name whatever stands ahead in a room.
constexpr float viewReach = 50;

// A signal handler may do little more than write a volatile sig_atomic_t, so logging and leaving
// are left to the loops that poll this. A later signal overwrites an earlier one.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int signal) { stopRequested = signal; }
}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read waiting for a line returns
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int stopSignal() { return stopRequested; }

std::string signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(signal);
    }
}

std::string describeView(Engine& engine, bool debugLines) {
    std::ostringstream out;
    out << "scene \"" << engine.activeSceneName() << "\", time scale " << engine.timeScale() << "\n";
    out << "buttons:";
    // Counts the buttons printed and picks the separator: the first gets a space, later ones a
    // comma. Still 0 at the end, with no scene or no usable button, it prints "none".
    int lit = 0;
    if (engine.hasScene()) {
        for (Button* button : engine.scene().findAll<Button>()) {
            if (!button->interactable) continue;
            out << (lit++ ? ", " : " ") << "\"" << button->gameObject().name() << "\"";
        }
    }
    if (lit == 0) out << " none";
    out << "\nin view: ";
    Camera* camera = engine.mainCamera();
    std::optional<RaycastHit> hit;
    // The viewport's middle is (0.5, 0.5). An object beyond viewReach is reported as "nothing".
    if (camera) hit = engine.raycast(camera->viewportPointToRay(0.5f, 0.5f), viewReach);
    if (hit) {
        char distance[32];
        std::snprintf(distance, sizeof distance, "%.1f", hit->distance);
        out << "\"" << hit->object->name() << "\" at " << distance << " units";
    } else {
        out << (camera ? "nothing" : "no camera");
    }
    out << "\n";
    if (const std::string& problem = engine.saveProblem(); !problem.empty())
        out << "progress is not being kept: " << problem << "\n";
    if (debugLines) {
        const auto& lines = engine.debugLines().lines();
        out << "debug lines: " << lines.size() << "\n";
        for (const DebugLine& line : lines) {
            char text[160];
            std::snprintf(text, sizeof text, "  (%.2f %.2f %.2f) to (%.2f %.2f %.2f), colour %.1f %.1f %.1f\n", line.from.x,
                          line.from.y, line.from.z, line.to.x, line.to.y, line.to.z, line.color.r, line.color.g,
                          line.color.b);
            out << text;
        }
    }
    return out.str();
}

void HeardDuringCommand::add(std::string_view caption) {
    // A linear search rather than a set, because the captions must stay in the order first heard.
    for (const std::string& line : lines_)
        if (line == caption) return;
    lines_.emplace_back(caption);
}

void HeardDuringCommand::print(std::ostream& out) {
    for (const std::string& line : lines_) out << "  heard: " << line << "\n";
    lines_.clear();
}

void runConsole(Engine& engine, std::istream& in, std::ostream& out,
                const std::function<void(std::ostream&)>& afterCommand, const std::function<void()>& afterFrame) {
    ScriptRunner runner(engine, out);
    if (afterFrame) runner.setFrameHook(afterFrame);
    out << "Five Keys: type runner commands (boot, press NAME, wait S, look NAME, ...); end with Ctrl-D\n";
    runner.runLine("boot", 0);
    if (afterCommand) afterCommand(out);
    out << describeView(engine, engine.options().showDebugLines) << "> " << std::flush;
    std::string line;
    int number = 0;
    // The quit and signal tests stand before getline; after them, a finished game would wait for
    // one more line.
    while (!engine.quitRequested() && !stopSignal() && std::getline(in, line)) {
        if (stopSignal()) break;  // the line may be cut short by the signal
        // A typing slip is reported and the game goes on.
        runner.runLine(line, ++number);
        if (afterCommand) afterCommand(out);
        out << describeView(engine, engine.options().showDebugLines) << "> " << std::flush;
    }
    if (stopSignal()) engine.log().tell("stopped by " + signalName(stopSignal()) + "; the progress is saved");
    out << "\n";
}

}  // namespace fk
