// The game can be killed at any instant (the phone reclaims it, the battery
// dies). Whatever moment that happens, the preferences file on disk must be
// one complete store: the one from the last save, or the one before it.
#include "platform/engine/engine.hpp"
#include "platform/engine/log.hpp"
#include "platform/services/preference_store.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fk {
namespace {

namespace fs = std::filesystem;

// Two stores that differ in every way a torn write could mix up: key set,
// value types, values and total size (large enough to need several writes).
PreferenceStore storeA() {
    PreferenceStore s;
    for (int i = 0; i < 400; ++i) s.setInt("level" + std::to_string(i), i * 3);
    for (int i = 0; i < 100; ++i) s.setString("note" + std::to_string(i), std::string(300, 'a'));
    return s;
}

PreferenceStore storeB() {
    PreferenceStore s;
    for (int i = 0; i < 400; ++i) s.setString("level" + std::to_string(i), "b" + std::to_string(i));
    for (int i = 0; i < 150; ++i) s.setString("note" + std::to_string(i), std::string(500, 'b'));
    s.setInt("Score", -1);
    return s;
}

bool writeByte(int fd, char byte) {
    for (;;) {
        const ssize_t n = ::write(fd, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// Blocks until the child writes a byte; 0 when the pipe closed without one.
char readByte(int fd) {
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

// The child: saves A and B in turn until killed. It reports 'S' after its
// first save and again after save number `signalAfter`, or 'F' if a save
// fails. Never returns.
[[noreturn]] void saveForever(const fs::path& file, int signalAfter, int fd, pid_t parent) {
    PreferenceStore a = storeA();
    PreferenceStore b = storeB();
    Log log;
    const PreferenceFile prefs(file);
    for (long saves = 1; ::getppid() == parent; ++saves) {  // stop if orphaned
        if (!prefs.save(saves % 2 ? a : b, log)) {
            writeByte(fd, 'F');
            ::_exit(1);
        }
        if (saves == 1 || saves == signalAfter) {
            if (!writeByte(fd, 'S')) ::_exit(1);
        }
    }
    ::_exit(0);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;  // also true on hang-up or error: the blocking read sorts those out
}

TEST(PreferenceCrash, KilledWhileSavingLeavesOneWholeStore) {
    const std::string expectA = PreferenceFile::encode(storeA());
    const std::string expectB = PreferenceFile::encode(storeB());
    ASSERT_NE(expectA, expectB);

    // After which save the child reports a second time; the kill lands some
    // way into the saves that follow.
    const int killPoints[] = {2, 5, 20, 60, 150};
    for (int signalAfter : killPoints) {
        SCOPED_TRACE("killed after save " + std::to_string(signalAfter));
        test::TempDir dir;
        const fs::path file = dir.path() / PreferenceFile::fileName;

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            saveForever(file, signalAfter, pipeFds[1], parent);
        }
        ::close(pipeFds[1]);

        const char first = readByte(pipeFds[0]);
        // While the child goes on saving, read the file the way the next
        // launch would if the game died at that instant. Each read lands
        // somewhere different inside a save, and so does the kill that
        // follows, since it waits for the read in progress.
        int reads = 0;
        int torn = 0;
        std::size_t tornSize = 0;
        if (first == 'S') {
            do {
                const std::string bytes = readFile(file);
                ++reads;
                if (bytes != expectA && bytes != expectB) {
                    ++torn;
                    tornSize = bytes.size();
                }
            } while (!readable(pipeFds[0]));
        }
        const char second = first == 'S' ? readByte(pipeFds[0]) : first;
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeFds[0]);
        ASSERT_EQ(first, 'S') << "the child's first save failed";
        ASSERT_EQ(second, 'S') << "a later save in the child failed";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;
        EXPECT_EQ(torn, 0) << "of " << reads << " reads during saves; one held " << tornSize << " bytes";

        Log log;
        PreferenceStore loaded;
        EXPECT_TRUE(PreferenceFile(file).load(loaded, log)) << log.last();
        const std::string got = PreferenceFile::encode(loaded);
        EXPECT_TRUE(got == expectA || got == expectB)
            << "loaded a store of " << loaded.size() << " keys that is neither A nor B";
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
    }
}

// Two games on one data folder, both saving as fast as they can, and a
// reader outside: every read must be one whole store, only one game may be
// writing, and the other one must know it. (Two writers once tore each
// other's temporary file: a quarter of such reads did not decode.)
[[noreturn]] void playOnFolder(const fs::path& data, const fs::path& content, int ready, int go, pid_t parent) {
    Engine::Options options;
    options.contentDir = content;
    options.dataDir = data;
    int status = 0;
    {
        Engine game(options);
        writeByte(ready, 'R');
        readByte(go);  // both games are up when the parent lets them go
        const bool writer = game.saveProblem().empty();
        for (int n = 1; n <= 400 && ::getppid() == parent; ++n) {
            game.prefs().setInt("count", n);
            game.prefs().setString("who", std::to_string(::getpid()));
            game.prefs().setString("ballast", std::string(static_cast<std::size_t>(2000 + n), 'b'));
            game.savePreferences();
        }
        status = writer ? 10 : 11;
    }
    ::_exit(status);
}

TEST(PreferenceCrash, TwoGamesOnOneFolderNeverTearTheStore) {
    test::TempDir data;
    test::TempDir content;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t parent = ::getpid();
    pid_t games[2];
    for (pid_t& game : games) {
        game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            playOnFolder(data.path(), content.path(), ready[1], go[0], parent);
        }
    }
    ::close(ready[1]);
    ::close(go[0]);
    ASSERT_EQ(readByte(ready[0]), 'R');
    ASSERT_EQ(readByte(ready[0]), 'R');
    ::close(go[1]);  // go

    const fs::path file = data.path() / PreferenceFile::fileName;
    int reads = 0, whole = 0;
    std::string firstBad;
    int status[2] = {0, 0};
    int running = 2;
    while (running > 0) {
        if (fs::exists(file)) {
            const std::string bytes = readFile(file);
            PreferenceStore store;
            ++reads;
            if (PreferenceFile::decode(bytes, store)) ++whole;
            else if (firstBad.empty()) firstBad = std::to_string(bytes.size()) + " bytes";
        }
        for (int i = 0; i < 2; ++i)
            if (games[i] > 0 && ::waitpid(games[i], &status[i], WNOHANG) == games[i]) {
                games[i] = -1;
                --running;
            }
    }
    ::close(ready[0]);
    EXPECT_EQ(whole, reads) << "a read that did not decode: " << firstBad;
    ASSERT_TRUE(WIFEXITED(status[0]) && WIFEXITED(status[1])) << status[0] << " " << status[1];
    const int codes[2] = {WEXITSTATUS(status[0]), WEXITSTATUS(status[1])};
    EXPECT_TRUE((codes[0] == 10 && codes[1] == 11) || (codes[0] == 11 && codes[1] == 10))
        << "one writer and one that knows it is not: " << codes[0] << " " << codes[1];

    Log log;
    PreferenceStore last;
    ASSERT_TRUE(PreferenceFile(file).load(last, log)) << log.last();
    EXPECT_EQ(last.getInt("count"), 400);
    for (const auto& entry : fs::directory_iterator(data.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "preferences.store" || name == "preferences.store.1" || name == "preferences.lock") << name;
    }
}

}  // namespace
}  // namespace fk
