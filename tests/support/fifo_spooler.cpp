/*
 * A background thread turns each writer's session on a FIFO into one entry of a job list. It
 * gathers the bytes in a local string and takes the mutex just to append the finished job, then
 * wakes callers waiting in jobs(). The stall limit, stop flag and progress count are atomics, so
 * they cross threads without that lock.
 */
#include "tests/support/fifo_spooler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace test_support {

FifoSpooler::FifoSpooler(std::string path, Pace pace)
    : path_(std::move(path)), pace_(pace), stall_after_(pace.stall_after), thread_([this] { run(); }) {}

FifoSpooler::~FifoSpooler() {
    stop_.store(true);
    resume();
    // A spooler waiting in its opening for a writer is given one that writes nothing.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    thread_.join();
}

std::vector<std::string> FifoSpooler::jobs(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // On a timeout the list is returned as it stands, possibly shorter than count.
    finished_.wait_for(lock, timeout, [&] { return jobs_.size() >= count; });
    return jobs_;
}

void FifoSpooler::run() {
    while (!stop_.load()) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        std::string job;
        std::vector<char> buffer(pace_.chunk);
        // The stall limit is tested between reads, so a job can pass it: limit 10 with full reads
        // of 4 holds at 12 bytes.
        for (;;) {
            while (job.size() >= stall_after_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (pace_.pause.count() > 0 && !stop_.load()) std::this_thread::sleep_for(pace_.pause);
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            job.append(buffer.data(), static_cast<std::size_t>(got));
            reading_.store(job.size());
        }
        ::close(fd);
        reading_.store(0);
        // The destructor's opening can yield a job of no bytes, which is dropped here; one with
        // bytes is still kept.
        if (stop_.load() && job.empty()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        finished_.notify_all();
    }
}

}  // namespace test_support
