#pragma once
// A queue of the system's print service (CUPS) as the printer: the destination
// "cups:QUEUE", or "cups:" for the user's default queue, with options after a
// "?" (no queue name may hold one): "cups:office?paper=a4,fit". A path that
// only looks like one ("./cups:x") is a file as any other.
//
// Every printout is one job. Its bytes are handed, as they are printed, to the
// helper program quorvel-print, which alone links the service's client
// library: the queue is asked whether it exists and takes jobs when the first
// byte of the printout comes, and the job is sent when the printout ends. A
// printout that never ends (a failure cut it short, the program stopped) is
// never sent. Bytes printed between printouts, and a printout that holds only
// pitch bytes, go with the next printout, never as a job of their own.
//
// What the service refuses is a printer failure (see printer_device.h), with
// the service's own words as the failure's reason:
//   24 Device timeout  the service cannot be reached, or does not answer within the
//                      printer's time limit (QUORVEL_PRINTER_TIMEOUT)
//   64 Bad file name   no such queue, or no default queue
//   25 Device fault    the queue is stopped, does not accept jobs, or refused the job
//   27 Out of paper    the queue is stopped for want of paper; no room to hold the job
//   70 Permission denied  the service does not let this user print there
//   57 Device I/O error   quorvel-print cannot be run, or ended without an answer

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_device.h"

namespace platform {

// The form a queue gets: the printer bytes as they are, or the printout laid
// out as PDF pages. Automatic asks the queue what it takes.
enum class QueueForm { automatic, raw, pdf };

struct QueueDestination {
    std::string queue;  // empty: the user's default queue
    QueueForm form = QueueForm::automatic;
    std::string paper;  // "letter" or "a4"; empty: the queue's default media
    bool fit = false;
    bool operator==(const QueueDestination&) const = default;
};

// True when the destination names a queue: it begins with "cups:".
bool is_queue_destination(std::string_view destination);

// Reads a "cups:" destination; a message naming what is wrong, if anything.
// Options, separated by commas: form=raw|pdf, paper=letter|a4, fit.
std::optional<std::string> parse_queue_destination(std::string_view text, QueueDestination& destination);

// The words quorvel-print answers with, one line on its standard output:
// "job ID" when the job was sent, or "fail KIND MESSAGE".
namespace queue_answer {
inline constexpr std::string_view unreachable = "unreachable";
inline constexpr std::string_view no_queue = "no-queue";
inline constexpr std::string_view stopped = "stopped";
inline constexpr std::string_view out_of_paper = "out-of-paper";
inline constexpr std::string_view forbidden = "forbidden";
inline constexpr std::string_view refused = "refused";
inline constexpr std::string_view full = "full";
inline constexpr std::string_view broken = "broken";
}  // namespace queue_answer

// The printer of a destination: a print queue for "cups:...", with
// quorvel-print found where the helper programs are, else a file or device in `mode`
// that is never one of the protected files.
std::unique_ptr<PrinterDevice> make_printer(const std::string& destination, FilePrinter::Mode mode,
                                            ProtectedFiles protected_files);

// A queue destination as messages name it: without its options, and "the
// default print queue" for "cups:".
std::string queue_shown_name(const std::string& destination);

// The error number for a KIND of quorvel-print's answer.
int queue_error(std::string_view kind);

class QueuePrinter : public PrinterDevice {
public:
    // `destination` is a "cups:" destination; one that does not parse fails
    // at its first printed byte as a bad file name. `helper` is the path of
    // quorvel-print. The service may keep the work waiting, at any one point,
    // for the patience's notice time before the watcher is told that it is
    // not answering, and for its limit before the printout fails.
    QueuePrinter(const std::string& destination, std::string helper, PrinterPatience patience = printer_patience());
    QueuePrinter(const QueuePrinter&) = delete;
    QueuePrinter& operator=(const QueuePrinter&) = delete;
    ~QueuePrinter() override;

    // A printout still on is abandoned: its job is never sent.
    void begin_printout(std::string_view title, int location) override;
    void send(std::string_view bytes, int location) override;
    // Sends the job, waiting for the service's answer; throws Failure when it
    // refuses. A printout that printed nothing makes no job.
    void end_printout(int location) override;
    void abandon_printout(int) override { abandon_job(); }
    void watch_stalls(StallWatcher watcher) override { watcher_ = std::move(watcher); }

    // The id of the last job sent ("office-42"); empty before the first.
    const std::string& last_job() const { return last_job_; }

private:
    void start_job(int location);
    // Adds to `taken` the bytes the helper takes, also when it then refuses.
    void write_job(std::string_view bytes, int location, std::size_t& taken);
    void abandon_job() noexcept;
    // The helper's answer once it has ended; throws the failure it names.
    std::string collect_answer(int location);
    [[noreturn]] void fail_job(int number, int location, const std::string& reason);

    QueueDestination destination_;
    std::optional<std::string> problem_;  // what is wrong with the destination
    std::string shown_;                   // its name in messages
    std::string helper_;
    PrinterPatience patience_;
    std::string notice_;  // told to the watcher when the service keeps the work waiting
    StallWatcher watcher_;
    std::string title_;
    bool in_printout_ = false;
    std::string held_;  // bytes waiting for the next job
    pid_t helper_pid_ = -1;
    int data_fd_ = -1;    // the printout's bytes, to the helper's standard input
    int commit_fd_ = -1;  // one byte when the printout is whole
    int answer_fd_ = -1;  // the helper's answer
    std::string last_job_;
};

}  // namespace platform
