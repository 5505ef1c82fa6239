// The diagnostic log: what reaches the terminal, and the file that keeps every line.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/audio_system.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/log.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fk::test {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines one of each kind: a frame's chatter, a warning, an error, what the player is told.
void writeOneOfEach(Log& log) {
    log.write("keEEEEy2");
    log.warn("the store was set aside");
    log.write("error: no scene \"attic\"");
    log.tell("sound: no sound device, the game plays silently");
}

TEST(Log, TheTerminalGetsAsMuchAsAskedAndTheRingKeepsEverything) {
    const struct {
        LogEcho echo;
        const char* printed;
    } cases[] = {
        {LogEcho::none, ""},
        {LogEcho::problems,
         "warning: the store was set aside\nerror: no scene \"attic\"\nsound: no sound device, the game plays silently\n"},
        {LogEcho::everything,
         "keEEEEy2\nwarning: the store was set aside\nerror: no scene \"attic\"\nsound: no sound device, the game "
         "plays silently\n"},
    };
    for (const auto& c : cases) {
        Log log;
        log.setEcho(c.echo);
        ::testing::internal::CaptureStderr();
        writeOneOfEach(log);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed) << int(c.echo);
        EXPECT_EQ(log.size(), 4u);  // tests and tools read every line back, whatever was printed
        EXPECT_TRUE(log.contains("keEEEEy2"));
    }
}

TEST(Log, TheFileKeepsEveryLineBeginsAfreshAndKeepsTheOneBefore) {
    TempDir dir;
    const auto path = dir.path() / "log.txt";
    {
        Log log;
        log.setFile(path);
        writeOneOfEach(log);
    }
    EXPECT_EQ(readFile(path),
              "keEEEEy2\nwarning: the store was set aside\nerror: no scene \"attic\"\nsound: no sound device, the game "
              "plays silently\n");
    {
        Log log;
        log.setFile(path);
        log.write("second run");
    }
    EXPECT_EQ(readFile(path), "second run\n");
    EXPECT_EQ(readFile(dir.path() / "log.txt.old").substr(0, 9), "keEEEEy2\n");
}

TEST(Log, AFileThatWouldOutgrowItsLimitBeginsAgain) {
    TempDir dir;
    const auto path = dir.path() / "log.txt";
    Log log;
    log.setFile(path, 100);
    for (int i = 0; i < 30; ++i) log.write("line " + std::to_string(i));  // 7 or 8 bytes each
    log.setFile({});
    EXPECT_LE(std::filesystem::file_size(path), 100u);
    EXPECT_LE(std::filesystem::file_size(dir.path() / "log.txt.old"), 100u);
    EXPECT_NE(readFile(path).find("line 29\n"), std::string::npos);
}

TEST(Log, AFileThatCannotBeOpenedIsToldOnceAndTheLogGoesOn) {
    TempDir dir;
    Log log;
    log.setFile(dir.path() / "no such folder" / "log.txt");
    log.write("after");
    EXPECT_EQ(log.count("warning: the log cannot be written to " + (dir.path() / "no such folder" / "log.txt").string()),
              1u);
    EXPECT_EQ(log.last(), "after");
    EXPECT_TRUE(log.filePath().empty());
}

// A player's run writes its log into the data folder; a second game over the
// same folder leaves the first one's file alone.
TEST(Log, APlayersRunWritesTheDataFoldersLogFile) {
    TempDir data;
    Engine::Options options;
    options.contentDir = Engine::defaultContentDir();
    options.dataDir = data.path();
    options.logFile = true;
    const auto path = data.path() / Engine::logFileName;
    Engine first(options);
    first.log().write("the first game");
    {
        Engine second(options);
        second.log().write("the second game");
    }
    first.log().setFile({});  // closed, so its lines are all on disk
    const std::string text = readFile(path);
    EXPECT_NE(text.find("the first game\n"), std::string::npos);
    EXPECT_EQ(text.find("the second game"), std::string::npos);
}

// The sound library's backends complain about a missing device on standard
// error in lines of their own; the terminal gets the game's one line, or
// nothing where there is a device.
TEST(Log, TheSoundLibrarysOwnComplaintsStayOffTheTerminal) {
    TestGame game({{"s", R"({"objects": []})"}});
    game->log().setEcho(LogEcho::problems);
    audio::AudioSystem::Options options;
    options.soundsFile = Engine::defaultContentDir() / "sounds.json";
    ::testing::internal::CaptureStderr();
    {
        audio::AudioSystem sound(game.engine(), options);  // the system's default device, if any
        sound.update();
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("sound: ") || Log::isProblem(line)) << "not the game's own: " << line;
}

}  // namespace
}  // namespace fk::test
