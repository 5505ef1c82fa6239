// The game's start. Until the window exists it runs headless:
//
//   fivekeys [--seconds S]      boots the first scene, plays S seconds of game
//                               time (default 5) and prints the log
//   fivekeys --script FILE      plays a script of runner commands and checks it
//   fivekeys --console          plays runner commands typed one per line
//   fivekeys --soak S           plays the whole game for S seconds of game time
//                               with random input, checking every frame
//   fivekeys --export-sounds DIR  writes every synthesized clip as a WAV file
//
// Options: --seed N, --data DIR (also --data-dir), --content DIR, --quiet, --log.
// The console and a script print only the log's warnings and errors (and
// what the player is told) unless given --log; the console writes every line
// to the data folder's log.txt.
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/console.hpp"
#include "app/runner.hpp"
#include "app/soak/soak.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/audio/sound_bank.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/address_opener.hpp"
#include "state/keys.hpp"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: fivekeys [--seconds S | --script FILE | --console | --soak S [--soak-house One|Two] | --export-sounds DIR]\n"
                 "                [--seed N] [--data DIR] [--content DIR] [--quiet | --log] [--debug-lines] [--version]\n"
                 "  --seconds S    game time to run headless, in seconds (default 5)\n"
                 "  --script FILE  run a script of runner commands at 1/60 s frames\n"
                 "  --console      play by typing runner commands, one per line\n"
                 "  --soak S       play S seconds of game time with random input at 1/60 s\n"
                 "                 frames, checking every frame; prints what it did\n"
                 "  --soak-house One|Two\n"
                 "                 begin the soak in that chapter's house, at its current level\n"
                 "  --seed N       seed of the random generator (default 1)\n"
                 "  --data DIR     folder of the saved preferences (a script run and a soak\n"
                 "                 use a temporary folder unless given one; the game uses\n"
                 "                 $FIVE_KEYS_DATA_DIR, else $XDG_DATA_HOME/five-keys,\n"
                 "                 else ~/.local/share/five-keys)\n"
                 "  --content DIR  folder of the scene content\n"
                 "  --export-sounds DIR  write every clip of content/sounds.json to DIR as\n"
                 "                 \"<clip>.wav\" (16-bit mono) and stop\n"
                 "  --quiet        print nothing of the log\n"
                 "  --log          print every line of the log (the console and a script\n"
                 "                 print only its warnings and errors; the console writes\n"
                 "                 every line to log.txt in the data folder)\n"
                 "  --debug-lines  show the lines the game draws for its developers (the\n"
                 "                 view's rays); the console lists them after each command\n"
                 "  --version      print the version and stop\n");
}

// A finite decimal number: "inf" and "nan" are no length of time.
bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

// The whole of a script file. False, with a message, for anything that is
// not a readable file (a folder opens, but holds no script).
bool readScript(const std::string& file, std::string& out) {
    std::error_code ec;
    std::ifstream in(file, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(file, ec)) {
        std::fprintf(stderr, "fivekeys: cannot read script %s: %s\n", file.c_str(),
                     in ? "not a file" : std::strerror(errno));
        return false;
    }
    std::stringstream script;
    script << in.rdbuf();
    out = script.str();
    return true;
}

// A folder of its own for a run's preferences when none was given, gone
// when the run ends. A run given a folder makes none.
class ScratchFolder {
public:
    explicit ScratchFolder(const fk::Engine::Options& options) {
        if (options.dataDir) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "fivekeys-run-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        else failed_ = true;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A run's preferences go to the scratch folder unless a folder was given.
    // False, with a message, when no temporary folder could be made.
    bool keepPreferences(fk::Engine::Options& options) const {
        if (options.dataDir) return true;
        if (failed_) {
            std::fprintf(stderr, "fivekeys: cannot make a temporary folder for the preferences\n");
            return false;
        }
        options.dataDir = path_;
        return true;
    }

private:
    std::filesystem::path path_;
    bool failed_ = false;
};

int runScript(const std::string& file, fk::Engine::Options options) {
    std::string script;
    if (!readScript(file, script)) return 2;

    ScratchFolder scratch(options);
    if (!scratch.keepPreferences(options)) return 2;
    options.frameTime = 1.0f / 60.0f;
    // A stop signal ends the run at the frame it comes in, short of the
    // script's end, and the scratch folder goes with it.
    fk::catchStopSignals();
    int failed = 0;
    bool finished = false;
    {
        fk::Engine engine(options);
        fk::ScriptRunner runner(engine, std::cout);
        runner.setFrameHook([&engine] {
            if (fk::stopSignal()) engine.quit();
        });
        finished = runner.run(script);
        if (fk::stopSignal()) {
            engine.log().tell("stopped by " + fk::signalName(fk::stopSignal()) + "; the script did not finish");
            finished = false;
        }
        engine.quit();
        failed = runner.failed();
        std::cout << runner.passed() << " passed, " << failed << " failed\n";
    }
    return finished && failed == 0 ? 0 : 1;
}

// A soak over its own folder of preferences unless given one: it must not
// play over a player's saved game. When the game quits, it starts again over
// the same folder, as a player would start it.
int runSoak(double seconds, const std::string& startChapter, fk::Engine::Options options) {
    ScratchFolder scratch(options);
    if (!scratch.keepPreferences(options)) return 2;
    options.frameTime = 1.0f / 60.0f;
    const bool showLog = options.echoLog != fk::LogEcho::none;  // the log's last lines when a check broke
    options.echoLog = fk::LogEcho::none;                        // an hour of log lines is no report

    const auto started = std::chrono::steady_clock::now();
    auto engine = std::make_unique<fk::Engine>(options);
    bool passed = false;
    {
        fk::Soak::Options soakOptions;
        soakOptions.seconds = seconds;
        soakOptions.startChapter = startChapter;
        fk::Soak soak(*engine, soakOptions, [&](uint32_t seed) -> fk::Engine& {
            engine.reset();  // the game that quit has saved its preferences
            options.seed = seed;
            engine = std::make_unique<fk::Engine>(options);
            return *engine;
        });
        passed = soak.run();
        fk::printSoakReport(soak.report(), std::cout);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("wall time: %.1f s\n", wall);
    if (!passed && showLog) {
        const auto lines = engine->log().lines();
        std::printf("last lines of the log:\n");
        for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
            std::printf("  %s\n", lines[i].c_str());
    }
    std::fflush(stdout);
    engine->quit();
    return passed ? 0 : 1;
}

// Every clip as its own WAV file, named after it, for a person to listen to
// and for other tools to measure.
int exportSounds(const std::filesystem::path& contentDir, const std::filesystem::path& folder) {
    fk::audio::SoundBank bank;
    std::vector<std::string> errors;
    bank.read(contentDir / "sounds.json", errors);
    for (const auto& error : errors) std::fprintf(stderr, "fivekeys: %s\n", error.c_str());
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    int written = 0;
    for (const auto& clip : bank.clips()) {
        const auto file = folder / (clip.name + ".wav");
        if (!fk::audio::writeWav(file, bank.synthesize(clip))) {
            std::fprintf(stderr, "fivekeys: cannot write %s\n", file.string().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d clips written to %s\n", written, folder.string().c_str());
    return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    double seed = 1;
    std::string script;
    bool console = false;
    double soakSeconds = -1;
    std::string soakHouse;
    std::string exportFolder;
    fk::Engine::Options options;
    options.contentDir = fk::Engine::defaultContentDir();
    // Until told otherwise: the plain run prints the whole log (that is
    // what it is for), the others only its problems.
    std::optional<fk::LogEcho> echo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue && parseNumber(argv[i + 1], seconds) && seconds >= 0) ++i;
        else if (arg == "--seed" && hasValue && parseNumber(argv[i + 1], seed) && seed >= 0 && seed <= 4294967295.0) ++i;
        else if ((arg == "--data" || arg == "--data-dir") && hasValue && *argv[i + 1]) options.dataDir = argv[++i];
        else if (arg == "--content" && hasValue) options.contentDir = argv[++i];
        else if (arg == "--script" && hasValue) script = argv[++i];
        else if (arg == "--console") console = true;
        else if (arg == "--export-sounds" && hasValue) exportFolder = argv[++i];
        else if (arg == "--soak" && hasValue && parseNumber(argv[i + 1], soakSeconds) && soakSeconds >= 0) ++i;
        else if (arg == "--soak-house" && hasValue && (argv[i + 1] == std::string("One") || argv[i + 1] == std::string("Two")))
            soakHouse = argv[++i];
        else if (arg == "--quiet") echo = fk::LogEcho::none;
        else if (arg == "--log") echo = fk::LogEcho::everything;
        else if (arg == "--debug-lines") options.showDebugLines = true;
        else if (arg == "--version") {
            std::printf("fivekeys %s\n", FIVEKEYS_VERSION);
            return 0;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    options.seed = static_cast<uint32_t>(seed);
    const bool plainRun = script.empty() && !console && soakSeconds < 0 && exportFolder.empty();
    options.echoLog = echo.value_or(plainRun ? fk::LogEcho::everything : fk::LogEcho::problems);
    if (!exportFolder.empty()) return exportSounds(options.contentDir, exportFolder);
    // A script checks the game and opens nothing outside it; a player's run does.
    if (!script.empty()) return runScript(script, options);
    // So does a soak: it plays for a long time and presses everything.
    if (soakSeconds >= 0) return runSoak(soakSeconds, soakHouse, options);
    if (!soakHouse.empty()) {
        usage();
        return 2;
    }
    options.addressLauncher = fk::AddressOpener::systemLauncher();

    if (!options.dataDir) options.dataDir = fk::Engine::defaultDataDir();
    fk::catchStopSignals();
    if (console) {
        options.logFile = true;
        fk::Engine engine(options);
        // The console is heard too: the sound follows every frame of a
        // command (the loops play on while the player types), and what began
        // during it is printed as its captions.
        fk::audio::AudioSystem::Options soundOptions;
        soundOptions.captionsKey = std::string(fk::keys::captions);
        soundOptions.volumeKey = std::string(fk::keys::soundVolume);
        soundOptions.mutedKey = std::string(fk::keys::soundMuted);
        fk::audio::AudioSystem sound(engine, soundOptions);
        fk::runConsoleHeard(engine, std::cin, std::cout, sound);
        engine.quit();
        return 0;
    }
    fk::Engine engine(options);
    engine.log().write("preferences: " + engine.preferenceFile()->path().string());
    if (!engine.loadNow(0)) return 1;
    const double end = engine.unscaledTime() + seconds;
    while (engine.unscaledTime() + 1e-9 < end && !engine.quitRequested() && !fk::stopSignal()) engine.step();
    if (fk::stopSignal()) engine.log().tell("stopped by " + fk::signalName(fk::stopSignal()) + "; the progress is saved");
    engine.log().write("stopped after " + std::to_string(engine.frameCount()) + " frames in scene \"" +
                       engine.activeSceneName() + "\"");
    engine.quit();
    return engine.errorCount() == 0 ? 0 : 1;
}
