// The game in a window (./scripts/play):
//
//   fivekeys_window                  plays from the first scene in a 1280x720 window
//   fivekeys_window --script FILE    plays a runner script in the window; its
//                                    `screenshot NAME` words write pictures
//   fivekeys_window --console        the console in the terminal, no window
//
// Options: --screenshots DIR (default build/screens when a script runs),
// --size WxH, --debug-lines, --seed N, --data DIR, --content DIR, --quiet, --log.
// The terminal gets the log's warnings and errors and what the player is
// told; every line goes to log.txt in the data folder (--log prints them all).
// No display or no OpenGL ES 3: one line saying so, exit status 2; a shader
// that does not build: its name and log, exit status 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/console.hpp"
#include "app/runner.hpp"
#include "app/window_front.hpp"
#include "platform/services/address_opener.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/assets/content_check.hpp"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: fivekeys_window [--script FILE [--screenshots DIR] | --console] [--size WxH]\n"
                 "                       [--debug-lines] [--seed N] [--data DIR] [--content DIR] [--quiet | --log]\n"
                 "  --quiet  print nothing of the log; --log  print every line of it (without\n"
                 "           either, only its warnings and errors: every line is in the data\n"
                 "           folder's log.txt)\n");
}

bool parseSize(const std::string& text, int& w, int& h) {
    return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
    fk::Engine::Options options;
    options.contentDir = fk::Engine::defaultContentDir();
    options.echoLog = fk::LogEcho::problems;
    // A scene that names a mesh, material or picture the game cannot make is refused.
    options.contentCheck = fk::render::checkSceneAssetNames;
    fk::WindowFront::Options window;
    std::string script;
    bool console = false;
    bool screenshotsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--script" && hasValue) script = argv[++i];
        else if (arg == "--screenshots" && hasValue) {
            window.screenshots = argv[++i];
            screenshotsGiven = true;
        } else if (arg == "--size" && hasValue && parseSize(argv[i + 1], window.width, window.height)) ++i;
        else if (arg == "--debug-lines") window.debugLines = true;
        else if (arg == "--console") console = true;
        else if (arg == "--seed" && hasValue) options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if ((arg == "--data" || arg == "--data-dir") && hasValue && *argv[i + 1]) options.dataDir = argv[++i];
        else if (arg == "--content" && hasValue) options.contentDir = argv[++i];
        else if (arg == "--quiet") options.echoLog = fk::LogEcho::none;
        else if (arg == "--log") options.echoLog = fk::LogEcho::everything;
        else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    if (!script.empty() && !screenshotsGiven) window.screenshots = "build/screens";

    fk::catchStopSignals();
    if (console) {
        options.logFile = true;
        options.addressLauncher = fk::AddressOpener::systemLauncher();
        if (!options.dataDir) options.dataDir = fk::Engine::defaultDataDir();
        fk::Engine engine(options);
        // Heard after each command, and what is heard printed as its captions.
        fk::audio::AudioSystem sound(engine, fk::playerSound());
        fk::runConsoleHeard(engine, std::cin, std::cout, sound);
        engine.quit();
        return 0;
    }

    std::string error;
    std::unique_ptr<fk::WindowFront> front = fk::WindowFront::open(window, error);
    if (!front) {
        std::fprintf(stderr, "fivekeys: %s\n", error.c_str());
        return 2;
    }

    if (!script.empty()) {
        std::ifstream in(script, std::ios::binary);
        std::error_code notFile;
        if (!in || !std::filesystem::is_regular_file(script, notFile)) {
            std::fprintf(stderr, "fivekeys: cannot read script %s\n", script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        // A script plays over preferences of its own, never a player's.
        char folder[] = "/tmp/fivekeys-window-XXXXXX";
        if (!options.dataDir) {
            if (!mkdtemp(folder)) {
                std::fprintf(stderr, "fivekeys: cannot make a temporary folder for the preferences\n");
                return 2;
            }
            options.dataDir = folder;
        }
        int failed = 0;
        bool finished = false;
        {
            fk::Engine engine(options);
            fk::ScriptRunner runner(engine, std::cout);
            front->serve(runner, engine);
            finished = runner.run(text.str());
            engine.quit();
            failed = runner.failed();
            std::cout << runner.passed() << " passed, " << failed << " failed\n";
        }
        if (options.dataDir == std::filesystem::path(folder)) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        return finished && failed == 0 ? 0 : 1;
    }

    options.addressLauncher = fk::AddressOpener::systemLauncher();
    if (!options.dataDir) options.dataDir = fk::Engine::defaultDataDir();
    options.logFile = true;
    fk::Engine engine(options);
    if (!engine.loadNow(0)) return 1;
    front->play(engine);
    engine.quit();
    return 0;
}
