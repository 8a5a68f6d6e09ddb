#include "terminal/frame_clock.h"

#include <pthread.h>

#include <csignal>
#include <utility>

#include "terminal/terminal_restore.h"

namespace terminal {

FrameClock::FrameClock(std::chrono::milliseconds interval, std::function<void(const screen::Console&)> show)
    : interval_(interval), show_(std::move(show)) {
    // Signals go to the program's own thread, whose handlers restore the terminal.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

FrameClock::~FrameClock() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FrameClock::lower() {
    due_.store(false);
    if (sleeping_.load()) wake();
}

void FrameClock::wait_begins(const screen::Console& console) {
    waiting_.store(&console);
    if (sleeping_.load()) wake();
}

void FrameClock::wait_ends() {
    const std::lock_guard<std::mutex> lock(showing_);
    waiting_.store(nullptr, std::memory_order_relaxed);
}

void FrameClock::wake() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

void FrameClock::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stop_; })) {
        if (idle()) {
            // Announced first and checked again, so that a frame or a wait that
            // comes meanwhile either sees the announcement or is seen here.
            sleeping_.store(true);
            if (idle()) wake_.wait(lock, [this] { return stop_ || woken_; });
            woken_ = false;
            sleeping_.store(false);
            continue;
        }
        due_.store(true);
        if (waiting_.load() == nullptr) continue;
        const std::lock_guard<std::mutex> showing(showing_);
        // Once the terminal has been restored (a signal ends the program) a frame would undo it.
        const screen::Console* console = waiting_.load();
        if (console != nullptr && terminal_restore::armed()) {
            show_(*console);
            due_.store(false);
        }
    }
}

}  // namespace terminal
