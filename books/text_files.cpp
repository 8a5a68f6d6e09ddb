#include "books/text_files.h"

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

// The refusal for an input that failed to open or to be read.
[[noreturn]] void refuse_input(const std::string& path, const platform::Failure& failure) {
    // A read failure without a system error carries its own reason, worded to follow "is";
    // otherwise the system's text is used. Failures of other operations are told by error_number
    // below.
    if (failure.operation == "read") {
        if (failure.system_error == 0) throw Refusal(path, 0, "is " + failure.reason);
        throw Refusal(path, 0, "cannot be read: " + system_error(failure.system_error));
    }
    if (failure.error_number == platform::error::file_not_found ||
        failure.error_number == platform::error::path_not_found)
        throw Refusal(path, 0, "no such file");
    if (failure.error_number == platform::error::bad_file_name) throw Refusal(path, 0, "is not a regular file");
    throw Refusal(path, 0, std::string("cannot be read: ") + platform::error_name(failure.error_number));
}

int open_input(const std::string& path) {
    try {
        return platform::open_regular_input(path, location_read_input);
    } catch (const platform::Failure& failure) {
        refuse_input(path, failure);
    }
}

}  // namespace

InputLines::InputLines(const std::string& path) : path_(path) {
    if (path == "-") {
        fd_ = 0;
        // Descriptor 0 is borrowed, so neither the destructor nor the failure paths here may close
        // it.
        owned_ = false;
    } else {
        fd_ = open_input(path);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        // The destructor does not run when a constructor throws, so an owned descriptor has to be
        // closed here. errno was saved first because close may change it.
        if (owned_) ::close(fd_);
        throw Refusal(path, 0, "cannot be read: " + system_error(error));
    }
    if (S_ISDIR(info.st_mode)) {
        if (owned_) ::close(fd_);
        throw Refusal(path, 0, "is not a regular file");
    }
    identity_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    buffer_.resize(std::size_t{1} << 16);
}

InputLines::~InputLines() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool InputLines::next(std::string_view& line) {
    for (;;) {
        const char* data = buffer_.data();
        const void* found = std::memchr(data + start_, '\n', end_ - start_);
        // At the end of the input a last line without LF is still handed on. A file that ends in
        // LF leaves start_ equal to end_, so no extra empty line follows.
        if (found != nullptr || (at_end_ && start_ < end_)) {
            const std::size_t stop = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : end_;
            line = std::string_view(data + start_, stop - start_);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            start_ = found != nullptr ? stop + 1 : end_;
            return true;
        }
        if (at_end_) return false;
        // Keep the part line at the front and read behind it.
        if (start_ > 0) {
            // The ranges may overlap, hence memmove. This overwrites the bytes behind the view
            // handed out last, which is why a view holds only until the next call.
            std::memmove(buffer_.data(), data + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        // After the move the buffer holds one unfinished line from its front, so a full buffer
        // means that this line needs more room, not that old lines fill it.
        if (end_ == buffer_.size()) {
            if (buffer_.size() > line_limit) throw Refusal(path_, 0, "has a line longer than 1 MiB: not a journal");
            buffer_.resize(buffer_.size() * 2);
        }
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        // A signal interrupted the read before any byte came; nothing has changed, so the loop
        // just tries again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Refusal(path_, 0, "cannot be read: " + system_error(errno));
        if (n == 0) at_end_ = true;
        end_ += static_cast<std::size_t>(n);
    }
}

std::string read_text_file(const std::string& path, std::int64_t limit) {
    try {
        return platform::read_regular_file(path, limit, location_read_input);
    } catch (const platform::Failure& failure) {
        refuse_input(path, failure);
    }
}

bool name_taken(const std::string& name, std::string& found) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
    // name.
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
