#pragma once
// The printer port: a write-only byte stream. On this system the stream goes to
// a file or a device: LPT1.PRN in the current directory, appended to, or the
// path that the environment variable QUORVEL_PRINTER names. Each send is
// written through at once; a send refused part way says how many of its bytes
// were taken, so the caller can tell whose bytes were refused.
//
// Bytes go out in printouts: a report, or the instructions. A printout is
// begun, sent and ended, and the destination is opened once for it and kept
// open to its end, so a FIFO that a spooler reads, a pipe to a print command or
// a device gets every printout whole, as one stream.
//
// A printer that takes nothing keeps the work waiting only for a while: after
// the notice time it is "not responding" (a watcher is told, and told again
// when it takes bytes), and after the time limit it fails with Device timeout,
// as a printer that is switched off does. A FIFO or device with no reader yet
// is such a printer too: its opening is tried again until the limit.
//
// A refused send throws Failure with the caller's location and one of:
//   70 Permission denied  the destination may not be opened for writing
//   76 Path not found     a directory on the way to it is missing
//   64 Bad file name      the destination is a directory or an unusable name
//   24 Device timeout     nobody at the other end for the time limit (a device
//                         that is gone, a pipe no one reads or no longer reads)
//   27 Out of paper       no room for the bytes (the lp driver's out-of-paper, a full disk, /dev/full)
//   25 Device fault       the device refused them (printer off line or in error, a closed pipe)
//   57 Device I/O error   anything else
//
// The destination is never one of the files the program reads (the books, the
// report file): it is opened, and only then compared by identity with them, so
// no name, symbolic link or hard link can lead the printer into them. A link to
// a device (LPT1.PRN -> /dev/usb/lp0) is as good as the device.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/output_file.h"

namespace platform {

// A send refused after the device took the first `taken` of its bytes. A send
// that fails with a plain Failure took none of them. What was taken stays
// taken: it is never sent again.
struct PrinterRefusal : Failure {
    PrinterRefusal(const Failure& failure, std::size_t bytes_taken) : Failure(failure), taken(bytes_taken) {}
    std::size_t taken;
};

// Told, with a line for the user ("The printer is not responding; waiting up
// to 120 seconds: LPT1.PRN"), when the printer has taken nothing for the
// notice time, and, with the empty text, when it takes bytes again or the
// wait ends in a failure.
using StallWatcher = std::function<void(const std::string& notice)>;

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // A printout begins (a report, the instructions), titled by what it
    // prints ("BALANCE.REP 11-11", "INSTRUCT.DOC"); what is sent until
    // end_printout belongs to it. May fail at `location` when the device
    // opens its destination at once.
    virtual void begin_printout(std::string_view title, int location) {
        (void)title;
        (void)location;
    }
    // Sends the bytes in order; throws platform::Failure when they are
    // refused, a PrinterRefusal when some of them were taken first.
    virtual void send(std::string_view bytes, int location) = 0;
    // The printout is over and whole: the destination is let go, so its
    // reader sees the end, and the next printout opens it afresh; a device
    // that sends printouts as jobs sends it now. May fail at `location`.
    virtual void end_printout(int location) { (void)location; }
    // The printout is over, cut short by a failure. A stream has nothing to
    // take back (what reached the printer stays printed), so by default it
    // ends as any printout; a device that sends printouts as jobs never sends it.
    virtual void abandon_printout(int location) { end_printout(location); }
    // Whom to tell when the printer stops taking bytes and starts again.
    virtual void watch_stalls(StallWatcher watcher) { (void)watcher; }
};

// How long a printer may keep the work waiting: taking nothing for `notice`
// it is not responding; for `limit` it fails with Device timeout.
struct PrinterPatience {
    std::chrono::milliseconds notice{3000};
    std::chrono::milliseconds limit{120000};
};

// The patience of the printer: QUORVEL_PRINTER_TIMEOUT gives the limit and
// QUORVEL_PRINTER_NOTICE the notice time, in seconds (fractions allowed); a
// value that is not a number of seconds from 0 up leaves the default.
PrinterPatience printer_patience();

// "120 seconds", "0.5 seconds", "1 second": a time for messages.
std::string seconds_text(std::chrono::milliseconds time);

// One wait of a printer that takes nothing: since when it has taken nothing,
// and whether the watcher has been told that it is not responding. A printer
// that takes every byte at once never reads the clock. A watcher told of a
// stall hears that it is over (an empty notice) when the printer takes bytes
// again or the wait ends.
class PrinterWait {
public:
    // NOTICE is what the watcher is told once the printer has taken nothing
    // for the patience's notice time; all three outlive the wait.
    PrinterWait(const PrinterPatience& patience, const StallWatcher& watcher, const std::string& notice)
        : patience_(patience), watcher_(watcher), notice_(notice) {}
    ~PrinterWait();
    PrinterWait(const PrinterWait&) = delete;
    PrinterWait& operator=(const PrinterWait&) = delete;

    // The printer took bytes: a wait begins afresh at the next refusal, and a stall is over.
    void progress();
    // The wait ends; a watcher told of a stall hears that it is over.
    void over();
    // Waits a moment for `fd` to be ready for `events` (POLLOUT to take
    // bytes, POLLIN to answer), or, with -1, before an opening is tried
    // again. False once the printer has taken nothing for the limit.
    bool pause(int fd, short events);

private:
    using Clock = std::chrono::steady_clock;
    const PrinterPatience& patience_;
    const StallWatcher& watcher_;
    const std::string& notice_;
    bool waiting_ = false;
    Clock::time_point since_;
    bool told_ = false;
    bool ready_before_ = false;
};

// Opens an output destination for writing without blocking (a pipe no one
// reads fails at once with ENXIO; writes then block as usual), creating a
// missing file and, when `empty`, emptying a regular file. Returns -1 with errno
// set when the system refuses. Throws, at `location`: permission denied when
// the opened file is one of `protected_files` (nothing is emptied or written),
// bad file name when the name is a symbolic link to nothing, which would create
// a file elsewhere.
int open_output(const std::string& path, bool empty, const ProtectedFiles& protected_files, int location);

// The destination of the interactive program: $QUORVEL_PRINTER, or LPT1.PRN.
std::string printer_destination();

// The error number for a printer opening or write that failed with errno_value.
int printer_error_from_errno(int errno_value);

class FilePrinter : public PrinterDevice {
public:
    enum class Mode { append, truncate };
    // The destination is opened at the first send of a printout (in append
    // mode) and closed at its end, so each printout opens it afresh: a
    // LPT1.PRN moved away or deleted is made anew. Truncate mode opens it when
    // the first printout begins and empties it then, and only then, so a run
    // that fails before it prints leaves no earlier printout behind. A failed
    // opening is tried again at the next send (the printer may have been
    // switched on since); after a refused write the destination is closed and
    // opened afresh at the next send. Bytes of a send that were written before
    // a refusal stay written, and the PrinterRefusal counts them; the rest are
    // dropped. A send outside a printout
    // opens the destination as well and leaves it open until the next
    // printout begins or ends.
    FilePrinter(std::string path, Mode mode, PrinterPatience patience = printer_patience());
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;
    ~FilePrinter() override;
    void begin_printout(std::string_view title, int location) override;
    void send(std::string_view bytes, int location) override;
    void end_printout(int) override { close_destination(); }
    void watch_stalls(StallWatcher watcher) override { watcher_ = std::move(watcher); }
    // The files the destination must never be, checked at every opening.
    void protect(ProtectedFiles files) { protected_ = std::move(files); }
    const std::string& path() const { return path_; }

private:
    void open_destination(int location);
    void close_destination();

    std::string path_;
    Mode mode_;
    PrinterPatience patience_;
    std::string notice_;  // told to the watcher when the printer stalls
    StallWatcher watcher_;
    ProtectedFiles protected_;
    int fd_ = -1;
    bool opened_before_ = false;
};

}  // namespace platform
