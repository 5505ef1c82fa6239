/*
 * Keeps lines in a ring of reused strings: next_ is the slot to write and count_ the number of
 * slots in use. Readers work out the oldest slot from both, and once the ring is full each write
 * replaces the oldest line.
 */
#include "platform/engine/log.hpp"

#include <cstdio>

namespace fk {

// Room made in every slot at the start, so that the lines a game logs frame
// after frame (most are short) are written without allocating.
constexpr std::size_t slotRoom = 31;

// One slot is the minimum, since every index is taken modulo the ring's size.
Log::Log(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {
    for (std::string& slot : ring_) slot.reserve(slotRoom);
}

void Log::write(std::string_view line) {
    std::string& slot = ring_[next_];
    slot.assign(line);
    next_ = (next_ + 1) % ring_.size();
    if (count_ < ring_.size()) ++count_;
    if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (listener_) listener_(slot);
}

void Log::warn(std::string_view line) {
    std::string text = "warning: ";
    text += line;
    write(text);
}

std::vector<std::string> Log::lines() const {
    std::vector<std::string> out;
    out.reserve(count_);
    // Adding the size first keeps the unsigned subtraction from wrapping: with 4 slots, next_ 1
    // and count_ 3, start is (1 + 4 - 3) % 4 = 2.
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
    next_ = 0;
    count_ = 0;
}

}  // namespace fk
