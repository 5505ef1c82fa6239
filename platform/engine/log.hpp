#pragma once
// The diagnostic log: plain lines kept in a bounded ring that tests and tools
// read back; echoed to standard error only when asked.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fk {

class Log {
public:
    explicit Log(std::size_t capacity = 4096);

    void write(std::string_view line);
    void warn(std::string_view line);  // the same ring, with a "warning: " prefix

    void setEcho(bool echo) { echo_ = echo; }
    // Sees every line as it is written, for tools that keep a whole run.
    void setListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
    bool echo() const { return echo_; }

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
    bool echo_ = false;
    std::function<void(const std::string&)> listener_;
};

}  // namespace fk
