#include "platform/printer_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
    ignore_write_signals();
}

FilePrinter::~FilePrinter() { close_destination(); }

void FilePrinter::open_destination(int location) {
    const bool empty = mode_ == Mode::truncate && !opened_before_;
    const int fd = open_output(path_, empty, protected_, location);
    if (fd < 0) {
        const int saved = errno;
        fail_on_file(printer_error_from_errno(saved), location, saved, "open", path_);
    }
    // Every send goes to the end, whoever else writes the file.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status | O_APPEND);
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
