#include "platform/engine/sequence.hpp"

#include "platform/engine/object.hpp"

namespace fk {

namespace {
// Waits compare sums of float frame times; this absorbs their rounding so
// that a 0.3 s wait at 0.02 s frames ends after exactly 15 frames.
constexpr double timeTolerance = 1e-6;
}  // namespace

void WaitSeconds::await_suspend(co::coroutine_handle<Sequence::promise_type> h) const noexcept {
    auto& promise = h.promise();
    promise.resumeAt = promise.scheduler->now() + static_cast<double>(seconds);
}

SequenceScheduler::~SequenceScheduler() { clear(); }

void SequenceScheduler::start(Component& owner, Sequence sequence) {
    auto handle = sequence.handle;
    sequence.handle = nullptr;
    handle.promise().scheduler = this;
    entries_.push_back({owner.weak_from_this(), handle});
    std::size_t index = entries_.size() - 1;
    handle.resume();
    // The first step may have started more sequences; find ours again.
    for (std::size_t i = index; i < entries_.size(); ++i) {
        if (entries_[i].handle == handle) {
            if (handle.done()) finish(i);
            return;
        }
    }
}

bool SequenceScheduler::ownerGone(const Entry& entry) const {
    auto owner = entry.owner.lock();
    return !owner || isDestroyed(*owner);
}

void SequenceScheduler::finish(std::size_t index) {
    entries_[index].handle.destroy();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void SequenceScheduler::advance() {
    // Sequences started while we walk are appended; they have just run their
    // first step and wait from this frame on, so they may resume here only
    // when their wait is already over.
    for (std::size_t i = 0; i < entries_.size();) {
        Entry& entry = entries_[i];
        if (ownerGone(entry)) {
            finish(i);
            continue;
        }
        if (entry.handle.promise().resumeAt <= now_ + timeTolerance) {
            auto handle = entry.handle;
            handle.resume();
            // Resuming may have appended entries; ours is still at index i.
            if (entries_[i].handle.done()) {
                finish(i);
                continue;
            }
        }
        ++i;
    }
}

void SequenceScheduler::dropOrphans() {
    for (std::size_t i = 0; i < entries_.size();) {
        if (ownerGone(entries_[i]))
            finish(i);
        else
            ++i;
    }
}

void SequenceScheduler::clear() {
    for (auto& entry : entries_) entry.handle.destroy();
    entries_.clear();
}

}  // namespace fk
