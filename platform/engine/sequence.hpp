#pragma once
// Timed sequences: coroutines owned by a component that wait in scaled game
// time. A body reads like the steps it performs:
//
//   Sequence raycastscript::GC() {
//       gameObject().setTag("Untagged");
//       co_await wait(5);
//       ...
//   }
//   startSequence(GC());
//
// A wait of t seconds ends in the first frame in which at least t scaled
// seconds have passed since the frame it began in; at time scale 0 it stands
// still.
#include <memory>
#include <vector>

#include "platform/engine/coroutine.hpp"

namespace fk {

class Component;
class SequenceScheduler;

struct Sequence {
    struct promise_type {
        SequenceScheduler* scheduler = nullptr;
        double resumeAt = 0;

        Sequence get_return_object() { return Sequence{co::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Suspended until the owner starts it, which runs the first step at once.
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };

    explicit Sequence(co::coroutine_handle<promise_type> h) : handle(h) {}
    Sequence(Sequence&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
    Sequence& operator=(Sequence&&) = delete;
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (handle) handle.destroy();
    }

    co::coroutine_handle<promise_type> handle;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<Sequence::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }

class SequenceScheduler {
public:
    SequenceScheduler() = default;
    SequenceScheduler(const SequenceScheduler&) = delete;
    ~SequenceScheduler();

    // Scaled time of the current frame.
    double now() const { return now_; }
    void setNow(double now) { now_ = now; }

    void start(Component& owner, Sequence sequence);
    // Resumes every sequence whose wait has ended; drops those whose owner is gone.
    void advance();
    // Ends every sequence whose owner is no longer there.
    void dropOrphans();
    void clear();
    std::size_t running() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<Component> owner;
        co::coroutine_handle<Sequence::promise_type> handle;
    };
    bool ownerGone(const Entry& entry) const;
    void finish(std::size_t index);

    std::vector<Entry> entries_;
    double now_ = 0;
};

}  // namespace fk
