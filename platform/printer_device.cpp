#include "platform/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/failure.h"

namespace platform {

int open_output(const std::string& path, bool empty, const ProtectedFiles& protected_files, int location) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd;
    bool created = false;
    do fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) {
        // Created only where the name itself stands: O_EXCL does not follow a
        // symbolic link, so a link to nothing is refused, not followed.
        do fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        while (fd < 0 && errno == EINTR);
        created = fd >= 0;
        struct stat st {};
        if (fd < 0 && errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            fail_on_file(error::bad_file_name, location, 0, "open", path, "a symbolic link to nothing");
    }
    if (fd < 0) return -1;
    if (protected_files) {
        const std::vector<ProtectedFile> files = protected_files();
        if (const ProtectedFile* file = find_protected(files, regular_file_identity(fd))) {
            // A file made just now under the name of books is taken away again:
            // the refusal leaves the folder as it was.
            if (created) ::unlink(path.c_str());
            ::close(fd);
            fail_on_file(error::permission_denied, location, 0, "open", path,
                         created || file->name == path ? "the name of a ledger file, which is only read"
                                                       : "the same file as " + file->name + ", which is only read");
        }
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (empty && regular_file_identity(fd) && ::ftruncate(fd, 0) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

std::string printer_destination() {
    const char* named = std::getenv("QUORVEL_PRINTER");
    if (named != nullptr && *named != '\0') return named;
    return "LPT1.PRN";
}

namespace {

// Seconds from the environment, or `fallback` when the variable is unset or
// is not a number of seconds from 0 up (a day at most).
std::chrono::milliseconds seconds_from(const char* variable, std::chrono::milliseconds fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return fallback;
    // Read as C reads it, whatever the locale's decimal point.
    const char* end = text + std::strlen(text);
    double seconds = -1;
    const auto [stop, problem] = std::from_chars(text, end, seconds, std::chars_format::fixed);
    if (problem != std::errc() || stop != end || !(seconds >= 0 && seconds <= 86400)) return fallback;
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

}  // namespace

PrinterPatience printer_patience() {
    const PrinterPatience defaults;
    return {seconds_from("QUORVEL_PRINTER_NOTICE", defaults.notice),
            seconds_from("QUORVEL_PRINTER_TIMEOUT", defaults.limit)};
}

std::string seconds_text(std::chrono::milliseconds time) {
    const long long ms = time.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text + (ms == 1000 ? " second" : " seconds");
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

PrinterWait::~PrinterWait() {
    try {
        over();
    } catch (...) {  // a notice that cannot be taken away leaves the wait as over all the same
    }
}

void PrinterWait::progress() {
    waiting_ = false;
    ready_before_ = false;
    over();
}

void PrinterWait::over() {
    if (!told_) return;
    told_ = false;
    if (watcher_) watcher_("");
}

bool PrinterWait::pause(int fd, short events) {
    if (!waiting_) {
        waiting_ = true;
        since_ = Clock::now();
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since_);
    if (waited >= patience_.limit) return false;
    if (!told_ && waited >= patience_.notice) {
        told_ = true;
        if (watcher_) watcher_(notice_);
    }
    const auto next = told_ || patience_.notice >= patience_.limit ? patience_.limit : patience_.notice;
    const auto slice = std::clamp(next - waited, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
    if (fd < 0 || ready_before_) {
        // A device whose poll says ready while its writes still refuse
        // (one that has no poll of its own) is tried again a little later.
        ready_before_ = false;
        std::this_thread::sleep_for(std::min(slice, std::chrono::milliseconds(fd < 0 ? 50 : 10)));
        return true;
    }
    pollfd wanted{fd, events, 0};
    ready_before_ = ::poll(&wanted, 1, static_cast<int>(slice.count())) > 0;
    return true;
}

FilePrinter::FilePrinter(std::string path, Mode mode, PrinterPatience patience)
    : path_(std::move(path)), mode_(mode), patience_(patience),
      notice_("The printer is not responding; waiting up to " + seconds_text(patience_.limit) + ": " + path_) {
    ignore_write_signals();
}

FilePrinter::~FilePrinter() { close_destination(); }

void FilePrinter::begin_printout(std::string_view, int location) {
    close_destination();
    if (mode_ == Mode::truncate && !opened_before_) open_destination(location);
}

void FilePrinter::open_destination(int location) {
    const bool empty = mode_ == Mode::truncate && !opened_before_;
    int fd;
    int saved = 0;
    {
        PrinterWait wait(patience_, watcher_, notice_);
        // A FIFO or device with no reader yet refuses with ENXIO: a printer
        // that is not ready, waited for as one that is switched off.
        while ((fd = open_output(path_, empty, protected_, location)) < 0 && errno == ENXIO) {
            if (wait.pause(-1, POLLOUT)) continue;
            wait.over();
            struct stat st {};
            const bool fifo = ::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
            fail_on_file(error::device_timeout, location, 0, "open", path_,
                         (fifo ? "nothing read it for " : "the device was not ready for ") +
                             seconds_text(patience_.limit));
        }
        saved = errno;
    }
    if (fd < 0) {
        fail_on_file(printer_error_from_errno(saved), location, saved, "open", path_);
    }
    // Every send goes to the end, whoever else writes the file; a stream that
    // takes nothing is waited for here, never inside a write.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status | O_APPEND | O_NONBLOCK);
    fd_ = fd;
    opened_before_ = true;
}

void FilePrinter::close_destination() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FilePrinter::send(std::string_view bytes, int location) {
    if (fd_ < 0) open_destination(location);
    const std::size_t size = bytes.size();
    PrinterWait wait(patience_, watcher_, notice_);
    try {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(written));
                wait.progress();
                continue;
            }
            const int saved = written < 0 ? errno : 0;
            if (saved == EINTR) continue;
            if ((saved == EAGAIN || saved == EWOULDBLOCK) && wait.pause(fd_, POLLOUT)) continue;
            wait.over();
            close_destination();
            if (saved == EAGAIN || saved == EWOULDBLOCK)
                fail_on_file(error::device_timeout, location, 0, "write", path_,
                             "the printer took nothing for " + seconds_text(patience_.limit));
            // A write of nothing would repeat for ever: count it as a device that does not answer.
            fail_on_file(saved != 0 ? printer_error_from_errno(saved) : error::device_timeout, location, saved,
                         "write", path_);
        }
    } catch (const Failure& failure) {
        throw PrinterRefusal(failure, size - bytes.size());
    }
}

}  // namespace platform
