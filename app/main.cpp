// The game's headless start: boots the first scene of the build and runs it
// for a stretch of game time at the fixed frame time, printing the log.
//
//   fivekeys [--seconds S] [--seed N] [--data-dir DIR] [--content DIR] [--quiet]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/address_opener.hpp"
#include "platform/engine.hpp"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: fivekeys [--seconds S] [--seed N] [--data-dir DIR] [--content DIR] [--quiet]\n"
                 "  --seconds S    game time to run, in seconds (default 5)\n"
                 "  --seed N       seed of the random generator (default 1)\n"
                 "  --data-dir DIR folder of the saved preferences\n"
                 "                 (default $FIVE_KEYS_DATA_DIR, else $XDG_DATA_HOME/five-keys,\n"
                 "                 else ~/.local/share/five-keys)\n"
                 "  --content DIR  folder of the scene content\n"
                 "  --quiet        do not print the log\n");
}

bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    double seed = 1;
    fk::Engine::Options options;
    options.contentDir = fk::Engine::defaultContentDir();
    options.echoLog = true;
    options.addressLauncher = fk::AddressOpener::systemLauncher();
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue && parseNumber(argv[i + 1], seconds) && seconds >= 0) ++i;
        else if (arg == "--seed" && hasValue && parseNumber(argv[i + 1], seed) && seed >= 0 && seed <= 4294967295.0) ++i;
        else if (arg == "--data-dir" && hasValue) dataDir = argv[++i];
        else if (arg == "--content" && hasValue) options.contentDir = argv[++i];
        else if (arg == "--quiet") options.echoLog = false;
        else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    options.seed = static_cast<uint32_t>(seed);
    options.dataDir = dataDir.empty() ? fk::Engine::defaultDataDir() : std::filesystem::path(dataDir);

    fk::Engine engine(options);
    engine.log().write("preferences: " + engine.preferenceFile()->path().string());
    if (!engine.loadNow(0)) return 1;
    engine.stepSeconds(seconds);
    engine.log().write("stopped after " + std::to_string(engine.frameCount()) + " frames in scene \"" +
                       engine.activeSceneName() + "\"");
    engine.quit();
    return engine.errorCount() == 0 ? 0 : 1;
}
