#pragma once
// A spooler on a FIFO, as `while :; do cat fifo > job$n; done` is: it opens the
// FIFO for reading (waiting for a writer), reads to the end, keeps what it
// read as one job, and opens it again for the next. It may read slowly (a
// pause before every read) or stop reading after so many bytes of a job (a
// stalled spooler) until it is let go.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class FifoSpooler {
public:
    struct Pace {
        std::chrono::milliseconds pause{0};                            // before every read
        std::size_t chunk = 65536;                                     // bytes asked for by each read
        std::size_t stall_after = std::numeric_limits<std::size_t>::max();  // of each job, then no more reads
    };

    explicit FifoSpooler(std::string path) : FifoSpooler(std::move(path), Pace{}) {}
    FifoSpooler(std::string path, Pace pace);
    ~FifoSpooler();  // lets a stall go, reads what is left, stops
    FifoSpooler(const FifoSpooler&) = delete;
    FifoSpooler& operator=(const FifoSpooler&) = delete;

    // The jobs finished so far (their writer closed the FIFO), waiting up to
    // `timeout` for there to be at least `count` of them.
    std::vector<std::string> jobs(std::size_t count, std::chrono::milliseconds timeout);
    // Bytes of the job being read now.
    std::size_t reading() const { return reading_.load(); }
    // Reads again after a stall.
    void resume() { stall_after_.store(std::numeric_limits<std::size_t>::max()); }

private:
    void run();

    std::string path_;
    Pace pace_;
    std::atomic<std::size_t> stall_after_;
    std::atomic<std::size_t> reading_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::string> jobs_;
    std::thread thread_;
};

}  // namespace test_support
