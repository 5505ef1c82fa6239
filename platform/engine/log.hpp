#pragma once
// The diagnostic log: plain lines kept in a bounded ring that tests and tools
// read back, written to a file when one is given (a player's data folder),
// and echoed to standard error as far as asked: a player's terminal gets
// the problems (warnings, errors) and the lines told to the player, a
// developer's every line.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fk {

// How much of the log reaches standard error.
enum class LogEcho {
    none,
    problems,    // warnings, errors and what the player is told
    everything,  // every line (a developer's --log, the page's ?log=1)
};

class Log {
public:
    explicit Log(std::size_t capacity = 4096);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(std::string_view line);
    void warn(std::string_view line);  // the same ring, with a "warning: " prefix
    // A line the player needs to see (no sound, for one): echoed with the problems.
    void tell(std::string_view line);
    // Whether a line is a problem: a warning or an error.
    static bool isProblem(std::string_view line);

    void setEcho(LogEcho echo) { echo_ = echo; }
    // Writes every later line to `path` as well, the file begun afresh (the
    // one before kept beside it as NAME.old); a file that cannot be opened is
    // told once and the log goes on without it. A file that would outgrow
    // `largest` bytes begins again the same way, so a game left running for
    // days never fills the disk. An empty path closes the file.
    static constexpr std::size_t largestFile = 8u << 20;
    void setFile(const std::filesystem::path& path, std::size_t largest = largestFile);
    const std::filesystem::path& filePath() const { return filePath_; }
    // Sees every line as it is written, for tools that keep a whole run.
    void setListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
    LogEcho echo() const { return echo_; }

    // Oldest first.
    std::vector<std::string> lines() const;
    std::size_t size() const { return count_; }
    bool contains(std::string_view line) const;
    // Number of lines in the ring equal to `line`.
    std::size_t count(std::string_view line) const;
    const std::string& last() const;
    void clear();

private:
    std::vector<std::string> ring_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    void emit(std::string_view line, bool told);
    void openFile();

    LogEcho echo_ = LogEcho::none;
    std::function<void(const std::string&)> listener_;
    std::FILE* file_ = nullptr;
    std::filesystem::path filePath_;
    std::size_t fileBytes_ = 0;
    std::size_t largest_ = largestFile;
};

}  // namespace fk
