#pragma once
// A time limit of a test's own, for code that could loop without ever asking
// for a key (a broken mask in the field editor): past the limit the test
// program says which test spun and ends at once, failed, rather than waiting
// for the suite's timeout. Lives for one scope; leaving it in time disarms it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class TimeLimit {
public:
    TimeLimit(std::string what, std::chrono::seconds limit)
        : watchdog_([this, what = std::move(what), limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "%s: still running after %lld s; stopped\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          }) {}
    ~TimeLimit() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        watchdog_.join();
    }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread watchdog_;  // last: starts once the members it uses exist
};

}  // namespace test_support
