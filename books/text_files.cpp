#include "books/text_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "books/journal.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace books {
namespace {

constexpr int location_read_input = 864;

std::string system_error(int error) { return std::strerror(error); }

}  // namespace

std::string read_text_file(const std::string& path, std::int64_t limit) {
    int fd = -1;
    try {
        fd = platform::open_regular_input(path, location_read_input);
    } catch (const platform::Failure& failure) {
        if (failure.error_number == platform::error::file_not_found ||
            failure.error_number == platform::error::path_not_found)
            throw Refusal(path, 0, "no such file");
        if (failure.error_number == platform::error::bad_file_name) throw Refusal(path, 0, "is not a regular file");
        throw Refusal(path, 0, std::string("cannot be read: ") + platform::error_name(failure.error_number));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw Refusal(path, 0, "cannot be read: " + system_error(errno));
    if (info.st_size > limit) throw Refusal(path, 0, "is larger than " + std::to_string(limit >> 20) + " MiB");
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    // Read to the end, which may move: the file can grow or be cut while it is read.
    for (;;) {
        if (have == text.size()) {
            if (static_cast<std::int64_t>(text.size()) >= limit)
                throw Refusal(path, 0, "is larger than " + std::to_string(limit >> 20) + " MiB");
            text.resize(text.size() + 65536);
        }
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Refusal(path, 0, "cannot be read: " + system_error(errno));
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    return text;
}

bool name_taken(const std::string& name, std::string& found) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0) {
        found = name;
        return true;
    }
    if (platform::is_bare_name(name)) {
        if (const auto on_disk = platform::find_file(name)) {
            found = *on_disk;
            return true;
        }
    }
    return false;
}

}  // namespace books
