/*
 * Keeps the newest lines in a ring of fixed size and passes each one on to standard error, a file
 * and a listener, as far as these are set. Plain, told and warning lines all go through emit(),
 * which stores the line before sending it anywhere. The file starts afresh when the next line
 * would take it past its limit, with the previous one kept beside it as ".old".
 */
#include "platform/engine/log.hpp"

#include <cstdio>

namespace fk {

// Room made in every slot at the start, so that the lines a game logs frame
// after frame (most are short) are written without allocating.
constexpr std::size_t slotRoom = 31;

// At least one slot, since every index is taken modulo the ring's size.
Log::Log(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {
    for (std::string& slot : ring_) slot.reserve(slotRoom);
}

Log::~Log() {
    if (file_) std::fclose(file_);
}

bool Log::isProblem(std::string_view line) { return line.starts_with("warning: ") || line.starts_with("error: "); }

void Log::write(std::string_view line) { emit(line, false); }

void Log::tell(std::string_view line) { emit(line, true); }

void Log::emit(std::string_view line, bool told) {
    std::string& slot = ring_[next_];
    slot.assign(line);
    next_ = (next_ + 1) % ring_.size();
    if (count_ < ring_.size()) ++count_;
    const bool problem = told || isProblem(line);
    if (echo_ == LogEcho::everything || (echo_ == LogEcho::problems && problem))
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (file_) {
        // The 1 is the newline: with a limit of 100 and 95 bytes written, a 5-character line makes
        // 101 and opens a new file.
        if (fileBytes_ + line.size() + 1 > largest_) openFile();
        // Asked again because openFile() leaves no file when it fails.
        if (file_) {
            std::fwrite(line.data(), 1, line.size(), file_);
            std::fputc('\n', file_);
            fileBytes_ += line.size() + 1;
            // Problems reach the disk at once: they are what a crash report needs.
            if (problem) std::fflush(file_);
        }
    }
    if (listener_) listener_(slot);
}

void Log::setFile(const std::filesystem::path& path, std::size_t largest) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    filePath_ = path;
    largest_ = largest;
    if (!path.empty()) openFile();
}

void Log::openFile() {
    if (file_) std::fclose(file_);
    std::error_code ignored;
    std::filesystem::path old = filePath_;
    old += ".old";
    // The rename replaces an earlier ".old", so one past file is kept.
    if (std::filesystem::exists(filePath_, ignored)) std::filesystem::rename(filePath_, old, ignored);
    file_ = std::fopen(filePath_.c_str(), "w");
    fileBytes_ = 0;
    if (!file_) {
        const std::string why = "warning: the log cannot be written to " + filePath_.string();
        filePath_.clear();
        // file_ is null here, so this emit() skips the file and cannot come back to openFile().
        emit(why, false);
    }
}

void Log::warn(std::string_view line) {
    std::string text = "warning: ";
    text += line;
    write(text);
}

std::vector<std::string> Log::lines() const {
    std::vector<std::string> out;
    out.reserve(count_);
    // The oldest line: with 4 slots, 3 lines and next_ at 3, (3 + 4 - 3) % 4 = 0. Adding the size
    // first keeps the unsigned subtraction from wrapping.
    std::size_t start = (next_ + ring_.size() - count_) % ring_.size();
    for (std::size_t i = 0; i < count_; ++i) out.push_back(ring_[(start + i) % ring_.size()]);
    return out;
}

bool Log::contains(std::string_view line) const { return count(line) > 0; }

std::size_t Log::count(std::string_view line) const {
    std::size_t n = 0;
    std::size_t start = (next_ + ring_.size() - count_) % ring_.size();
    for (std::size_t i = 0; i < count_; ++i)
        if (ring_[(start + i) % ring_.size()] == line) ++n;
    return n;
}

const std::string& Log::last() const {
    static const std::string empty;
    if (count_ == 0) return empty;
    return ring_[(next_ + ring_.size() - 1) % ring_.size()];
}

void Log::clear() {
    // The slots keep their text and room; a count of 0 hides them.
    next_ = 0;
    count_ = 0;
}

}  // namespace fk
