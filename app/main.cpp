// The game's start. Until the window exists it runs headless:
//
//   fivekeys [--seconds S]      boots the first scene, plays S seconds of game
//                               time (default 5) and prints the log
//   fivekeys --script FILE      plays a script of runner commands and checks it
//   fivekeys --console          plays runner commands typed one per line
//
// Options: --seed N, --data DIR (also --data-dir), --content DIR, --quiet.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/console.hpp"
#include "app/runner.hpp"
#include "platform/engine.hpp"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: fivekeys [--seconds S | --script FILE | --console] [--seed N] [--data DIR]\n"
                 "                [--content DIR] [--quiet]\n"
                 "  --seconds S    game time to run headless, in seconds (default 5)\n"
                 "  --script FILE  run a script of runner commands at 1/60 s frames\n"
                 "  --console      play by typing runner commands, one per line\n"
                 "  --seed N       seed of the random generator (default 1)\n"
                 "  --data DIR     folder of the saved preferences (a script run uses a\n"
                 "                 temporary folder unless given one; the game uses\n"
                 "                 $FIVE_KEYS_DATA_DIR, else $XDG_DATA_HOME/five-keys,\n"
                 "                 else ~/.local/share/five-keys)\n"
                 "  --content DIR  folder of the scene content\n"
                 "  --quiet        do not print the log\n");
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// A folder of its own for a script run's preferences, gone when the run ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fivekeys-run-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

int runScript(const std::string& file, fk::Engine::Options options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fivekeys: cannot read script %s\n", file.c_str());
        return 2;
    }
    std::stringstream script;
    script << in.rdbuf();

    ScratchFolder scratch;
    if (!options.dataDir) {
        if (scratch.path().empty()) {
            std::fprintf(stderr, "fivekeys: cannot make a temporary folder for the preferences\n");
            return 2;
        }
        options.dataDir = scratch.path();
    }
    options.frameTime = 1.0f / 60.0f;
    int failed = 0;
    bool finished = false;
    {
        fk::Engine engine(options);
        fk::ScriptRunner runner(engine, std::cout);
        finished = runner.run(script.str());
        engine.quit();
        failed = runner.failed();
        std::cout << runner.passed() << " passed, " << failed << " failed\n";
    }
    return finished && failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    double seed = 1;
    std::string script;
    bool console = false;
    fk::Engine::Options options;
    options.contentDir = fk::Engine::defaultContentDir();
    options.echoLog = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue && parseNumber(argv[i + 1], seconds) && seconds >= 0) ++i;
        else if (arg == "--seed" && hasValue && parseNumber(argv[i + 1], seed) && seed >= 0 && seed <= 4294967295.0) ++i;
        else if ((arg == "--data" || arg == "--data-dir") && hasValue) options.dataDir = argv[++i];
        else if (arg == "--content" && hasValue) options.contentDir = argv[++i];
        else if (arg == "--script" && hasValue) script = argv[++i];
        else if (arg == "--console") console = true;
        else if (arg == "--quiet") options.echoLog = false;
        else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    options.seed = static_cast<uint32_t>(seed);
    if (!script.empty()) return runScript(script, options);

    if (!options.dataDir) options.dataDir = fk::Engine::defaultDataDir();
    if (console) {
        fk::Engine engine(options);
        fk::runConsole(engine, std::cin, std::cout);
        engine.quit();
        return 0;
    }
    fk::Engine engine(options);
    engine.log().write("preferences: " + engine.preferenceFile()->path().string());
    if (!engine.loadNow(0)) return 1;
    engine.stepSeconds(seconds);
    engine.log().write("stopped after " + std::to_string(engine.frameCount()) + " frames in scene \"" +
                       engine.activeSceneName() + "\"");
    engine.quit();
    return engine.errorCount() == 0 ? 0 : 1;
}
