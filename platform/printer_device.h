#pragma once
// The printer port: a write-only byte stream. On this system the stream goes to
// a file or a device: LPT1.PRN in the current directory, appended to, or the
// path that the environment variable QUORVEL_PRINTER names. Each send is
// written through at once, so the operation whose bytes were refused is the one
// that fails.
//
// A refused send throws Failure with the caller's location and one of:
//   70 Permission denied  the destination may not be opened for writing
//   76 Path not found     a directory on the way to it is missing
//   64 Bad file name      the destination is a directory or an unusable name
//   24 Device timeout     nobody at the other end (a device that is gone, a pipe no one reads)
//   27 Out of paper       no room for the bytes (the lp driver's out-of-paper, a full disk, /dev/full)
//   25 Device fault       the device refused them (printer off line or in error, a closed pipe)
//   57 Device I/O error   anything else
//
// The destination is never one of the files the program reads (the books, the
// report file): it is opened, and only then compared by identity with them, so
// no name, symbolic link or hard link can lead the printer into them. A link to
// a device (LPT1.PRN -> /dev/usb/lp0) is as good as the device.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/output_file.h"

namespace platform {

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // Sends the bytes in order; throws platform::Failure when they are refused.
    virtual void send(std::string_view bytes, int location) = 0;
    // A printout begins (a report, the instructions): a device that holds its
    // destination open lets it go, so the next send opens it afresh.
    virtual void start_printout() {}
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
    // Nothing is opened until the first send; truncate mode empties the file at
    // that first opening only. A failed opening is tried again at the next send
    // (the printer may have been switched on since); after a refused write the
    // destination is closed and opened afresh at the next send. Bytes of a send
    // that were written before a refusal stay written; the rest are dropped.
    FilePrinter(std::string path, Mode mode);
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;
    ~FilePrinter() override;
    void send(std::string_view bytes, int location) override;
    // Closes the destination; the next send opens it again, creating it anew
    // when it was moved or deleted meanwhile.
    void start_printout() override { close_destination(); }
    // The files the destination must never be, checked at every opening.
    void protect(ProtectedFiles files) { protected_ = std::move(files); }
    const std::string& path() const { return path_; }

private:
    void open_destination(int location);
    void close_destination();

    std::string path_;
    Mode mode_;
    ProtectedFiles protected_;
    int fd_ = -1;
    bool opened_before_ = false;
};

}  // namespace platform
