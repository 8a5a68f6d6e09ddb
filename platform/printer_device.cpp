#include "platform/printer_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "platform/failure.h"

namespace platform {

namespace {

// A pipe whose reader has gone must give a failed send (EPIPE), not end the program.
void ignore_sigpipe_once() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

std::string printer_destination() {
    const char* named = std::getenv("QUORVEL_PRINTER");
    if (named != nullptr && *named != '\0') return named;
    return "LPT1.PRN";
}

int printer_error_from_errno(int errno_value) {
    switch (errno_value) {
    case EACCES:
    case EPERM:
    case EROFS: return error::permission_denied;
    case ENOENT:
    case ENOTDIR: return error::path_not_found;
    case EISDIR:
    case ENAMETOOLONG:
    case EINVAL: return error::bad_file_name;
    case ENXIO:
    case ENODEV:
    case ETIMEDOUT: return error::device_timeout;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::out_of_paper;
    case EIO:
    case EPIPE:
    case EBUSY: return error::device_fault;
    default: return error::device_io_error;
    }
}

FilePrinter::FilePrinter(std::string path, Mode mode) : path_(std::move(path)), mode_(mode) {
    ignore_sigpipe_once();
}

FilePrinter::~FilePrinter() { close_destination(); }

void FilePrinter::open_destination(int location) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    flags |= (mode_ == Mode::truncate && !opened_before_) ? O_TRUNC : O_APPEND;
    // Opened without blocking, so a pipe that no one reads fails at once
    // instead of hanging the program; writes then block as usual.
    int fd;
    do {
        fd = ::open(path_.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int saved = errno;
        fail_on_file(printer_error_from_errno(saved), location, saved, "open", path_);
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    fd_ = fd;
    opened_before_ = true;
}

void FilePrinter::close_destination() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FilePrinter::send(std::string_view bytes, int location) {
    if (fd_ < 0) open_destination(location);
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd_, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of nothing would repeat for ever: count it as a device that does not answer.
            const int saved = written < 0 ? errno : 0;
            const int number = written < 0 ? printer_error_from_errno(saved) : error::device_timeout;
            close_destination();
            fail_on_file(number, location, saved, "write", path_);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace platform
