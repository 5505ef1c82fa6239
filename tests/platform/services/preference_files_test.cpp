// The store's file among hostile neighbours: links planted where the game
// writes, things that are not files where the store should be, a store the
// player made read-only or keeps elsewhere, and a damaged newest copy.
#include "platform/engine/log.hpp"
#include "platform/services/preference_store.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fk {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

PreferenceStore storeWith(int level) {
    PreferenceStore store;
    store.setInt("level" + std::to_string(level), 1);
    store.setString("Chapter", "One");
    return store;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class PreferenceFiles : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / PreferenceFile::fileName; }
    test::TempDir dir;
    test::TempDir elsewhere;  // a folder of the player's that the game must not touch
    Log log;
};

// Someone sharing the data folder plants links at the names the game writes
// its temporary files under, aiming at a file of the player's elsewhere.
TEST_F(PreferenceFiles, ALinkAtATemporaryNameIsNeverWrittenThrough) {
    const fs::path victim = elsewhere.path() / "notes.txt";
    writeFile(victim, "the player's own notes");
    const std::string pid = std::to_string(::getpid());
    const std::string base = file().string();
    fs::create_symlink(victim, base + ".tmp");
    for (int n = 0; n < 4096; ++n) {
        fs::create_symlink(victim, base + ".tmp-" + pid + "-" + std::to_string(n));
        fs::create_symlink(victim, base + ".tmp-1-" + pid + "-" + std::to_string(n));
    }

    const PreferenceFile prefs(file());
    for (int level = 1; level <= 3; ++level) {
        PreferenceStore store = storeWith(level);
        ASSERT_TRUE(prefs.save(store, log)) << log.last();
    }
    EXPECT_EQ(readFile(victim), "the player's own notes");
    EXPECT_FALSE(fs::is_symlink(file()));
    EXPECT_EQ(readFile(file()), PreferenceFile::encode(storeWith(3)));
    EXPECT_EQ(readFile(prefs.previousPath()), PreferenceFile::encode(storeWith(2)));
    EXPECT_TRUE(fs::is_symlink(base + ".tmp"));

    // The folder's writer clears what saves left, links included, and only that.
    prefs.removeLeftovers();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"preferences.store", "preferences.store.1", "preferences.store.tmp"}));
    EXPECT_EQ(readFile(victim), "the player's own notes");
}

// Whatever stands at the store's name that is not a store file is refused at
// once, named, left as it is and never saved over. Each of these used to hang
// the start (the FIFO), eat memory without end (/dev/zero) or be read whole.
TEST_F(PreferenceFiles, AnythingButARegularFileOfAStoresSizeIsRefusedAtOnce) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& at, const fs::path& elsewhere);
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "a FIFO"},
        {"a link to a FIFO",
         [](const fs::path& at, const fs::path& other) {
             ASSERT_EQ(::mkfifo((other / "pipe").c_str(), 0600), 0);
             fs::create_symlink(other / "pipe", at);
         },
         "a FIFO"},
        {"a link to /dev/zero", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
         "a character device"},
        {"a 100 MB file",
         [](const fs::path& at, const fs::path&) {
             writeFile(at, "five-keys-preferences 1\n");
             fs::resize_file(at, 100u << 20);  // sparse: no 100 MB written to the disk
         },
         "larger than the 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        for (const auto& entry : fs::directory_iterator(elsewhere.path())) fs::remove_all(entry.path());
        log.clear();
        c.make(file(), elsewhere.path());
        const fs::file_status before = fs::symlink_status(file());

        const PreferenceFile prefs(file());
        PreferenceStore store = storeWith(4);
        EXPECT_FALSE(prefs.load(store, log));
        EXPECT_EQ(store.size(), 0u);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log.last().find(file().string()), std::string::npos) << log.last();
        EXPECT_NE(log.last().find(c.reason), std::string::npos) << log.last();

        store.setInt("level2", 1);
        EXPECT_FALSE(prefs.save(store, log));
        EXPECT_FALSE(prefs.problem().empty());
        EXPECT_EQ(fs::symlink_status(file()).type(), before.type()) << "left as it was";
        EXPECT_FALSE(fs::exists(prefs.previousPath()));
    }
}

TEST_F(PreferenceFiles, TheStoreKeepsThePermissionsThePlayerGaveIt) {
    for (mode_t mode : {0444, 0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        fs::remove(file());
        const PreferenceFile prefs(file());
        PreferenceStore store = storeWith(1);
        ASSERT_TRUE(prefs.save(store, log));
        ASSERT_EQ(::chmod(file().c_str(), mode), 0);
        store = storeWith(2);
        ASSERT_TRUE(prefs.save(store, log)) << log.last();
        EXPECT_EQ(modeOf(file()), mode);
        EXPECT_EQ(readFile(file()), PreferenceFile::encode(storeWith(2)));
    }
}

// A player who keeps the store elsewhere and links it in keeps the link; a
// link that leads nowhere is not replaced by a file of ours.
TEST_F(PreferenceFiles, AStoreThatIsALinkIsWrittenThroughToWhereItLeads) {
    const fs::path target = elsewhere.path() / "my-five-keys.store";
    {
        const PreferenceFile there(target);
        PreferenceStore store = storeWith(3);
        ASSERT_TRUE(there.save(store, log));
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    }
    fs::create_symlink(target, file());
    const PreferenceFile prefs(file());
    PreferenceStore store;
    ASSERT_TRUE(prefs.load(store, log));
    EXPECT_EQ(store.getInt("level3"), 1);
    store = storeWith(4);
    ASSERT_TRUE(prefs.save(store, log)) << log.last();

    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), target);
    EXPECT_EQ(readFile(target), PreferenceFile::encode(storeWith(4)));
    EXPECT_EQ(readFile(target.string() + ".1"), PreferenceFile::encode(storeWith(3)));
    EXPECT_EQ(modeOf(target), 0600u);

    // Its target gone: refused, said why, and the link stays a link.
    fs::remove(target);
    log.clear();
    store.setInt("level5", 1);
    EXPECT_FALSE(prefs.save(store, log));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(prefs.problem().find("is a link that leads nowhere"), std::string::npos) << prefs.problem();
}

TEST_F(PreferenceFiles, ADamagedStoreFallsBackToTheCopyBeforeIt) {
    const PreferenceFile prefs(file());
    for (int level = 1; level <= 2; ++level) {
        PreferenceStore store = storeWith(level);
        ASSERT_TRUE(prefs.save(store, log));
    }
    std::string damaged = readFile(file());
    damaged[damaged.find("level2")] = 'L';
    writeFile(file(), damaged);

    PreferenceStore store;
    EXPECT_FALSE(prefs.load(store, log));
    EXPECT_EQ(store.getInt("level1"), 1);
    EXPECT_EQ(store.getInt("level2"), 0);
    EXPECT_TRUE(store.dirty()) << "so that the next save writes it back as the newest";
    EXPECT_NE(prefs.notice(), "");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.last().find("took the copy before it"), std::string::npos) << log.last();
    EXPECT_FALSE(fs::exists(file())) << "the damaged store is set aside";

    ASSERT_TRUE(prefs.save(store, log));
    PreferenceStore again;
    EXPECT_TRUE(prefs.load(again, log));
    EXPECT_EQ(again.getInt("level1"), 1);
    EXPECT_EQ(prefs.notice(), "");

    // Both copies damaged: a fresh start, said so.
    writeFile(file(), "damaged");
    writeFile(prefs.previousPath(), "damaged too");
    log.clear();
    EXPECT_FALSE(prefs.load(again, log));
    EXPECT_EQ(again.size(), 0u);
    EXPECT_NE(prefs.notice().find("afresh"), std::string::npos) << "the player is told too: " << prefs.notice();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.last().find("started with empty preferences"), std::string::npos) << log.last();
}

// A game that only reads along (another one holds the folder) leaves a
// damaged store where it is for the writer to deal with.
TEST_F(PreferenceFiles, OnlyTheWriterMovesADamagedStore) {
    writeFile(file(), "damaged");
    const PreferenceFile prefs(file());
    PreferenceStore store;
    EXPECT_FALSE(prefs.load(store, log, false));
    EXPECT_EQ(readFile(file()), "damaged");
    EXPECT_FALSE(prefs.load(store, log, true));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PreferenceFiles, OneGameAtATimeHoldsAFolder) {
    const fs::path folder = dir.path() / "five-keys";
    auto first = std::make_unique<FolderLock>(folder);
    FolderLock second(folder);
    EXPECT_EQ(first->tryTake(), FolderLock::State::held);
    EXPECT_EQ(second.tryTake(), FolderLock::State::taken);
    EXPECT_FALSE(second.held());
    first.reset();
    EXPECT_EQ(second.tryTake(), FolderLock::State::held);

    // A folder that cannot be made holds no lock, and says so rather than "taken".
    writeFile(dir.path() / "blocker", "a file where a folder should be");
    FolderLock nowhere(dir.path() / "blocker" / "five-keys");
    EXPECT_EQ(nowhere.tryTake(), FolderLock::State::unusable);
}

}  // namespace
}  // namespace fk
