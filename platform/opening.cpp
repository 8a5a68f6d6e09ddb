#include "platform/opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace platform {
namespace {

// The descriptor when it is a regular file, else it is closed and refused.
// `check` may refuse it further; it is closed then too.
template <typename Check>
int checked(int fd, const std::string& name, int location, Check check) {
    try {
        struct stat st {};
        if (fstat(fd, &st) != 0) fail_opening(name, location);
        if (!S_ISREG(st.st_mode)) refuse_file(name, location, "not a regular file");
        check(st);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

}  // namespace

[[noreturn]] void fail_opening(const std::string& name, int location) {
    const int saved = errno;
    fail_on_file(error_from_errno(saved), location, saved, "open", name);
}

[[noreturn]] void refuse_file(const std::string& name, int location, const char* reason) {
    fail_on_file(error::bad_file_name, location, 0, "open", name, reason);
}

int open_no_wait(const std::string& name, int flags) {
    int fd;
    do fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int open_read_only_book(const std::string& name, int location) {
    int fd = open_no_wait(name, O_RDONLY);
    if (fd < 0 && errno == ENOENT) {
        fd = open_no_wait(name, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd < 0 && errno == EEXIST) refuse_file(name, location, "a symbolic link to nothing");
    }
    if (fd < 0) fail_opening(name, location);
    return checked(fd, name, location, [](const struct stat&) {});
}

int open_own_file(const std::string& name, int location, const std::vector<FileIdentity>& not_the_same_as) {
    // Never through a symlink, so a link planted under this name cannot make
    // the program write (or create) a file elsewhere.
    const int fd = open_no_wait(name, O_RDWR | O_CREAT | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) refuse_file(name, location, "a symbolic link");
    if (fd < 0) fail_opening(name, location);
    return checked(fd, name, location, [&](const struct stat& st) {
        if (st.st_nlink != 1) refuse_file(name, location, "a file of more than one name");
        // Nor one of the books reached under another name (a book that is a
        // symlink to this file).
        const FileIdentity self{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        for (const FileIdentity& other : not_the_same_as)
            if (other == self) refuse_file(name, location, "the same file as one of the books");
    });
}

}  // namespace platform
