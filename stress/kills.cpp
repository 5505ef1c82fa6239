// A thousand kills: plays the game over and over with the same data folder,
// killing it with SIGKILL at random moments (the phone reclaiming it, the
// battery dying), and after each kill checks the saved preferences. Whatever
// moment the kill lands on, the file must read back as one whole store, the
// one of the last save or the one before it, and no more than the last
// second of game time may be lost.
//
//   fivekeys_kills [KILLS] [--seed N] [--game PATH] [--keep]
//
// How it knows what was saved: each run plays a script that writes level
// progress step by step, every value of a step derived from one counter,
// and echoes the counter as soon as the step is written. A step takes three
// frames of 1/60 s, so the echoed counter tells how much game time had
// passed when the kill came; the counter in the file tells which step the
// file holds, and the other keys must belong to that same step.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/services/preference_store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int framesPerStep = 3;
constexpr int framesPerSecond = 60;
// Every step written a second or more of game time before the last echo
// must be in the file.
constexpr int64_t stepsPerSecond = framesPerSecond / framesPerStep;
// Texts that the first step writes and every later store must still hold
// whole: they make each save long enough that a kill often lands inside one.
constexpr int ballastKeys = 256;
constexpr std::size_t ballastSize = 1024;
// Steps a run's script holds beyond the step its kill waits for.
constexpr int64_t spareSteps = 400;
constexpr auto runTimeout = std::chrono::seconds(60);

// ---- what one step writes ------------------------------------------------------

std::string ballastKey(int n) { return "ballast" + std::to_string(n); }
std::string ballastText(int n) {
    std::string text(ballastSize, 'a' + static_cast<char>(n % 26));
    const std::string mark = std::to_string(n);
    text.replace(0, mark.size(), mark);
    return text;
}

struct Step {
    int64_t counter = 0;  // 0: the fresh store, before any step

    int chapterOneLevel() const { return static_cast<int>(counter % 5) + 1; }
    int chapterTwoLevel() const { return static_cast<int>(counter / 5 % 5) + 6; }
    std::string chapter() const { return counter % 2 ? "Two" : "One"; }
    std::string trap() const { return "step " + std::to_string(counter); }
};

// The step a store holds, or why it holds none whole.
std::optional<Step> stepOf(const fk::PreferenceStore& store, std::string& why) {
    std::ostringstream bad;
    if (!store.hasKey("totalScore")) {
        // Before the first step: none of the keys a step writes.
        for (int level = 1; level <= 10; ++level)
            if (store.hasKey("level" + std::to_string(level))) bad << "\"level" << level << "\" is there; ";
        for (const char* key : {"Chapter", "Trap"})
            if (store.hasKey(key)) bad << '"' << key << "\" is there; ";
        for (int n = 0; n < ballastKeys; ++n)
            if (store.hasKey(ballastKey(n))) bad << '"' << ballastKey(n) << "\" is there; ";
        why = bad.str();
        if (why.empty()) return Step{0};
        why = "no \"totalScore\", yet " + why;
        return std::nullopt;
    }
    Step step{store.getInt("totalScore")};
    if (step.counter <= 0) bad << "\"totalScore\" is " << step.counter << "; ";
    for (int n = 0; n < ballastKeys; ++n)
        if (store.getString(ballastKey(n)) != ballastText(n)) bad << '"' << ballastKey(n) << "\" is not whole; ";
    for (int level = 1; level <= 10; ++level) {
        const int want = level == step.chapterOneLevel() || level == step.chapterTwoLevel() ? 1 : 0;
        const std::string key = "level" + std::to_string(level);
        if (store.getInt(key) != want) bad << '"' << key << "\" is " << store.getInt(key) << "; ";
    }
    if (store.getString("Chapter") != step.chapter()) bad << "\"Chapter\" is \"" << store.getString("Chapter") << "\"; ";
    if (store.getString("Trap") != step.trap()) bad << "\"Trap\" is \"" << store.getString("Trap") << "\"; ";
    why = bad.str();
    if (!why.empty()) {
        why = "not one step's store (counter " + std::to_string(step.counter) + "): " + why;
        return std::nullopt;
    }
    return step;
}

// The runner lines that check a store holds `step`.
void expectStep(std::ostream& out, const Step& step) {
    if (step.counter == 0) {
        out << "expect pref totalScore absent\nexpect pref Chapter absent\n";
        return;
    }
    out << "expect pref totalScore = " << step.counter << "\n";
    for (int level = 1; level <= 10; ++level)
        out << "expect pref level" << level << " = "
            << (level == step.chapterOneLevel() || level == step.chapterTwoLevel() ? 1 : 0) << "\n";
    out << "expect pref Chapter = \"" << step.chapter() << "\"\n";
    out << "expect pref Trap = \"" << step.trap() << "\"\n";
    for (int n : {0, ballastKeys - 1})
        out << "expect pref " << ballastKey(n) << " = \"" << ballastText(n) << "\"\n";
}

// A run: check that the game read `from` back, then play steps from + 1 to
// `last`, echoing each as soon as it is written.
std::string script(const Step& from, int64_t last) {
    std::ostringstream out;
    out << "# written by fivekeys_kills\nboot\n";
    expectStep(out, from);
    out << "echo \"ready\"\n";
    Step before = from;
    for (int64_t counter = from.counter + 1; counter <= last; ++counter) {
        const Step step{counter};
        out << "set totalScore int " << counter << "\n";
        // Only what changes: the store already holds the step before.
        for (int level : {step.chapterOneLevel(), step.chapterTwoLevel()}) out << "set level" << level << " int 1\n";
        if (before.counter > 0) {
            if (before.chapterOneLevel() != step.chapterOneLevel())
                out << "set level" << before.chapterOneLevel() << " int 0\n";
            if (before.chapterTwoLevel() != step.chapterTwoLevel())
                out << "set level" << before.chapterTwoLevel() << " int 0\n";
        } else {
            for (int level = 1; level <= 10; ++level)
                if (level != step.chapterOneLevel() && level != step.chapterTwoLevel())
                    out << "set level" << level << " int 0\n";
            for (int n = 0; n < ballastKeys; ++n) out << "set " << ballastKey(n) << " text \"" << ballastText(n) << "\"\n";
        }
        out << "set Chapter text \"" << step.chapter() << "\"\n";
        out << "set Trap text \"" << step.trap() << "\"\n";
        out << "echo \"" << counter << "\"\n";
        out << "frames " << framesPerStep << "\n";
        before = step;
    }
    return out.str();
}

// ---- the game as a child process -----------------------------------------------

struct Child {
    pid_t pid = -1;
    int out = -1;  // the read end of its standard output
};

Child start(const std::string& game, const fs::path& scriptFile, const fs::path& data, const fs::path& errFile,
            const fs::path& scratch) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        // Its temporary files go where this program can clear them after a kill.
        ::setenv("TMPDIR", scratch.c_str(), 1);
        const std::string scriptArg = scriptFile.string();
        const std::string dataArg = data.string();
        ::execl(game.c_str(), game.c_str(), "--script", scriptArg.c_str(), "--data", dataArg.c_str(), "--quiet",
                static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot start %s: %s\n", game.c_str(), std::strerror(errno));
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Collects the child's output lines as they come.
class Lines {
public:
    explicit Lines(int fd) : fd_(fd) {}

    // Reads what is there, waiting up to `wait`. False once the pipe is closed.
    bool pump(std::chrono::microseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, (wait.count() + 999) / 1000)));
        if (ready <= 0) return true;
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        partial_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
        return true;
    }
    void drain() {
        while (pump(std::chrono::milliseconds(1000))) {
        }
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    int fd_;
    std::string partial_;  // a line not finished when the game died is not counted
    std::vector<std::string> lines_;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool parseCounter(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::stoll(text);
    return true;
}

void usage() {
    std::fprintf(stderr,
                 "usage: fivekeys_kills [KILLS] [--seed N] [--game PATH] [--keep]\n"
                 "  KILLS        how many times to kill the game (default 1000)\n"
                 "  --seed N     seed of the kill moments (default 1)\n"
                 "  --game PATH  the game to kill (default: the one built beside this program)\n"
                 "  --keep       keep the data folder, even when every check passed\n");
}

}  // namespace

int main(int argc, char** argv) {
    long kills = 1000;
    uint32_t seed = 1;
    std::string game = FIVEKEYS_GAME;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], &end, 10));
            if (*end) return usage(), 2;
        } else if (arg == "--game" && i + 1 < argc) {
            game = argv[++i];
        } else if (arg == "--keep") {
            keep = true;
        } else if (!arg.empty() && arg[0] != '-') {
            kills = std::strtol(arg.c_str(), &end, 10);
            if (*end || kills < 0) return usage(), 2;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    const char* tmp = std::getenv("FIVEKEYS_TEST_TMP");
    const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
    fs::create_directories(base);
    std::string pattern = (base / "fivekeys-kills-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "fivekeys_kills: cannot make a folder under %s\n", base.c_str());
        return 2;
    }
    const fs::path work = pattern;
    const fs::path data = work / "data";
    const fs::path scriptFile = work / "run.script";
    const fs::path errFile = work / "game-stderr.txt";
    const fs::path storeFile = data / fk::PreferenceFile::fileName;
    const fs::path scratch = work / "tmp";
    fs::create_directories(data);
    fs::create_directories(scratch);

    std::mt19937 random(seed);
    Step onDisk{0};
    bool fileSeen = false;
    int failures = 0;
    long duringStartUp = 0, midRun = 0, endedFirst = 0;
    int64_t longestLoss = 0;

    auto failure = [&](long run, const std::string& what) {
        ++failures;
        std::fprintf(stderr, "kill %ld: %s\n", run, what.c_str());
        const std::string err = readFile(errFile);
        if (!err.empty()) std::fprintf(stderr, "  the game's standard error:\n%s\n", err.c_str());
    };

    // One more run at the end, which is not killed: the game must read the
    // last store back and quit on its own.
    for (long run = 1; run <= kills + 1 && failures == 0; ++run) {
        const bool lastRun = run == kills + 1;
        // Where the kill lands: sometimes while the game starts and reads its
        // file, mostly a random number of steps in, a little after an echo.
        const bool early = !lastRun && random() % 8 == 0;
        const int64_t target = onDisk.counter + 1 + static_cast<int64_t>(random() % 100);
        const auto earlyDelay = std::chrono::microseconds(random() % 10000);
        const auto lateDelay = std::chrono::microseconds(random() % 3000);
        const int64_t lastStep = lastRun ? onDisk.counter + 5 : target + spareSteps;

        {
            std::ofstream out(scriptFile, std::ios::binary | std::ios::trunc);
            out << script(onDisk, lastStep);
            if (!out.good()) {
                failure(run, "cannot write " + scriptFile.string());
                break;
            }
        }
        Child child = start(game, scriptFile, data, errFile, scratch);
        if (child.pid < 0) {
            failure(run, std::string("cannot start the game: ") + std::strerror(errno));
            break;
        }
        Lines lines(child.out);
        const auto started = Clock::now();
        const auto deadline = started + runTimeout;
        bool open = true;
        auto lastEcho = [&]() -> int64_t {
            int64_t counter = onDisk.counter;
            for (const auto& line : lines.lines()) parseCounter(line, counter);
            return counter;
        };
        if (lastRun) {
            while (open && Clock::now() < deadline) open = lines.pump(std::chrono::milliseconds(100));
        } else if (early) {
            const auto at = started + earlyDelay;
            while (open && Clock::now() < at)
                open = lines.pump(std::chrono::duration_cast<std::chrono::microseconds>(at - Clock::now()));
        } else {
            while (open && lastEcho() < target && Clock::now() < deadline) open = lines.pump(std::chrono::milliseconds(100));
            const auto at = Clock::now() + lateDelay;
            while (open && Clock::now() < at)
                open = lines.pump(std::chrono::duration_cast<std::chrono::microseconds>(at - Clock::now()));
        }
        const bool timedOut = open && Clock::now() >= deadline;
        if (!lastRun || timedOut) ::kill(child.pid, SIGKILL);
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        lines.drain();  // everything it wrote before it died is still in the pipe
        ::close(child.out);

        if (timedOut) {
            failure(run, "the game did not get on within " + std::to_string(runTimeout.count()) + " s");
            break;
        }
        const bool diedOfKill = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!diedOfKill) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::string out;
                for (const auto& line : lines.lines()) out += "  " + line + "\n";
                failure(run, "the game ended with status " + std::to_string(status) + "; it printed:\n" + out);
                break;
            }
            if (!lastRun) ++endedFirst;  // it played its whole script before the kill came
        }

        // What it printed: "ready", then one counter per step, and nothing
        // else (a failed expectation means it read something other than the
        // file held).
        int64_t echoed = onDisk.counter;
        bool ready = false;
        std::string stray;
        for (const auto& line : lines.lines()) {
            int64_t counter;
            if (line == "ready") ready = true;
            else if (parseCounter(line, counter) && counter == echoed + 1) echoed = counter;
            else if (diedOfKill || line.find(" passed, 0 failed") == std::string::npos) stray += "  " + line + "\n";
        }
        if (!stray.empty()) {
            failure(run, "the game printed what it should not have:\n" + stray);
            break;
        }
        if (!ready && echoed > onDisk.counter) {
            failure(run, "steps came before the game was ready");
            break;
        }
        if (!ready) ++duringStartUp;
        else if (diedOfKill) ++midRun;

        // The folder: the store and perhaps the temporary file of a save the
        // kill cut short; never a damaged file set aside.
        // The folder: the store, the copy before it, the lock, and perhaps the
        // temporary file of a save the kill cut short; never a damaged file
        // set aside. The copy before must read back whole too.
        const std::string store = fk::PreferenceFile::fileName;
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (name != store && name != store + ".1" && name != fk::FolderLock::fileName &&
                name.rfind(store + ".tmp-", 0) != 0)
                failure(run, "unexpected file in the data folder: " + name);
        }
        if (fs::exists(data / (store + ".1"))) {
            fk::PreferenceStore previous;
            std::string_view why;
            if (!fk::PreferenceFile::decode(readFile(data / (store + ".1")), previous, &why))
                failure(run, "the copy before the store does not read back: " + std::string(why));
        }
        // A killed game cannot clean up after itself: whatever it left in its
        // temporary folder goes now.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(scratch, ignored)) fs::remove_all(entry.path(), ignored);
        if (failures) break;

        Step saved{0};
        if (fs::exists(storeFile)) {
            fileSeen = true;
            fk::PreferenceStore store;
            std::string_view why;
            if (!fk::PreferenceFile::decode(readFile(storeFile), store, &why)) {
                failure(run, "the store does not read back: " + std::string(why));
                break;
            }
            std::string notWhole;
            auto step = stepOf(store, notWhole);
            if (!step) {
                failure(run, notWhole);
                break;
            }
            saved = *step;
        } else if (fileSeen) {
            failure(run, "the store file is gone");
            break;
        }

        // Never backwards, never a step that was not written yet, and never
        // more than a second behind the game.
        const int64_t loss = echoed - saved.counter;
        if (saved.counter < onDisk.counter) {
            failure(run, "the store went back from step " + std::to_string(onDisk.counter) + " to " +
                             std::to_string(saved.counter));
            break;
        }
        if (saved.counter > echoed) {
            failure(run, "the store holds step " + std::to_string(saved.counter) + ", beyond the last step written, " +
                             std::to_string(echoed));
            break;
        }
        if (diedOfKill ? loss > stepsPerSecond : loss != 0) {
            failure(run, "the store holds step " + std::to_string(saved.counter) + " while the game had written step " +
                             std::to_string(echoed) + ": " + std::to_string(loss * framesPerStep) + " frames lost");
            break;
        }
        longestLoss = std::max(longestLoss, loss);
        onDisk = saved;
    }

    std::printf("%ld kills (seed %u): %ld while starting, %ld while playing, %ld after the whole script\n", kills, seed,
                duringStartUp, midRun, endedFirst);
    std::printf("store at step %lld; longest loss %lld frames (%.2f s of game time, allowed 1 s)\n",
                static_cast<long long>(onDisk.counter), static_cast<long long>(longestLoss * framesPerStep),
                static_cast<double>(longestLoss * framesPerStep) / framesPerSecond);
    std::printf("kills: %ld passed, %d failed\n", failures ? 0 : kills, failures);
    if (failures || keep) {
        std::printf("data folder kept: %s\n", work.c_str());
    } else {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return failures ? 1 : 0;
}
