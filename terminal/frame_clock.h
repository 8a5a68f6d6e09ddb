#pragma once
// The frame clock of the terminal presenter, on a thread of its own: every
// frame interval (about 30 a second) it raises the frame flag, which the work
// only reads. While the work waits outside the console (a printer send that
// may block for long) it shows the console itself through the function it was
// given, so the rows run so far stand on the screen while the printer keeps
// the work waiting; the work's own thread does not touch the terminal then,
// and waits for such a frame to end before it goes on. A flag that nobody took
// since the last tick means nothing runs (the program waits for a key): the
// clock then sleeps until a frame is shown or a wait begins.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "screen/console.h"

namespace terminal {

class FrameClock {
public:
    FrameClock(std::chrono::milliseconds interval, std::function<void(const screen::Console&)> show);
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    const std::atomic<bool>& due() const { return due_; }

    // A frame has been shown: the flag is down until the next tick.
    void lower();

    // The work waits outside the console: frames are the clock's until wait_ends.
    void wait_begins(const screen::Console& console);
    void wait_ends();

private:
    bool idle() const { return due_.load() && waiting_.load() == nullptr; }
    void wake();
    void run();

    std::chrono::milliseconds interval_;
    std::function<void(const screen::Console&)> show_;
    std::atomic<bool> due_{false};
    std::atomic<bool> sleeping_{false};
    std::atomic<const screen::Console*> waiting_{nullptr};
    std::mutex showing_;  // held while the clock shows a frame
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
};

}  // namespace terminal
