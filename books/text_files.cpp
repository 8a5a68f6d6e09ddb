#include "books/text_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <cerrno>
#include <csignal>
#include <iterator>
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

int open_input(const std::string& path) {
    try {
        return platform::open_regular_input(path, location_read_input);
    } catch (const platform::Failure& failure) {
        if (failure.error_number == platform::error::file_not_found ||
            failure.error_number == platform::error::path_not_found)
            throw Refusal(path, 0, "no such file");
        if (failure.error_number == platform::error::bad_file_name) throw Refusal(path, 0, "is not a regular file");
        throw Refusal(path, 0, std::string("cannot be read: ") + platform::error_name(failure.error_number));
    }
}

}  // namespace

InputLines::InputLines(const std::string& path) : path_(path) {
    if (path == "-") {
        fd_ = 0;
        owned_ = false;
    } else {
        fd_ = open_input(path);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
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
            std::memmove(buffer_.data(), data + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        if (end_ == buffer_.size()) {
            if (buffer_.size() > line_limit) throw Refusal(path_, 0, "has a line longer than 1 MiB: not a journal");
            buffer_.resize(buffer_.size() * 2);
        }
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Refusal(path_, 0, "cannot be read: " + system_error(errno));
        if (n == 0) at_end_ = true;
        end_ += static_cast<std::size_t>(n);
    }
}

namespace {
// Holds back the signals that end a program from a terminal or a supervisor
// while a file is written and renamed into place; one that comes meanwhile
// acts at the end, so it never leaves a half-written file behind.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The new files being written, which a signal that ends the program removes
// on its way out, so that none is left beside the file it was to replace.
// Slots are filled before they are marked in use, so the handler only ever
// sees whole names.
constexpr int signals_that_end[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t temporary_slots = 8;
char temporary_names[temporary_slots][PATH_MAX];
volatile std::sig_atomic_t temporary_in_use[temporary_slots];
struct sigaction previous_actions[std::size(signals_that_end)];
int temporaries_open = 0;

extern "C" void remove_temporaries(int signal) {
    for (std::size_t k = 0; k < temporary_slots; ++k)
        if (temporary_in_use[k] != 0) ::unlink(temporary_names[k]);
    for (std::size_t k = 0; k < std::size(signals_that_end); ++k)
        if (signals_that_end[k] == signal) ::sigaction(signal, &previous_actions[k], nullptr);
    ::raise(signal);
}

// The slot a temporary name takes, or -1 when none is free (or the name too long).
int note_temporary(const std::string& name) {
    if (name.size() >= PATH_MAX) return -1;
    for (std::size_t k = 0; k < temporary_slots; ++k) {
        if (temporary_in_use[k] != 0) continue;
        std::memcpy(temporary_names[k], name.c_str(), name.size() + 1);
        temporary_in_use[k] = 1;
        if (temporaries_open++ == 0) {
            struct sigaction action {};
            action.sa_handler = remove_temporaries;
            sigemptyset(&action.sa_mask);
            for (std::size_t s = 0; s < std::size(signals_that_end); ++s)
                ::sigaction(signals_that_end[s], &action, &previous_actions[s]);
        }
        return static_cast<int>(k);
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot < 0) return;
    temporary_in_use[slot] = 0;
    if (--temporaries_open == 0)
        for (std::size_t s = 0; s < std::size(signals_that_end); ++s)
            ::sigaction(signals_that_end[s], &previous_actions[s], nullptr);
}

}  // namespace

std::string read_text_file(const std::string& path, std::int64_t limit) {
    const int fd = open_input(path);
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

void check_replaceable(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        throw Refusal(path, 0, "is not a regular file; not replaced");
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path), temporary_(path + ".new-XXXXXX") {
    check_replaceable(path);
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) throw Refusal(path, 0, "cannot be written: " + system_error(errno));
    slot_ = note_temporary(temporary_);
}

ReplacementFile::~ReplacementFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    forget_temporary(slot_);
}

void ReplacementFile::fail(int error) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    forget_temporary(slot_);
    throw Refusal(path_, 0, "cannot be written: " + system_error(error));
}

void ReplacementFile::write(std::string_view bytes) {
    constexpr std::size_t piece = std::size_t{1} << 16;
    if (pending_.size() + bytes.size() < piece) {
        pending_.append(bytes);
        return;
    }
    flush();
    write_all(bytes);
}

void ReplacementFile::write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

void ReplacementFile::flush() {
    write_all(pending_);
    pending_.clear();
}

void ReplacementFile::commit() {
    flush();
    const SignalsHeld held;
    if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    const int close_result = ::close(fd);
    const int close_error = errno;
    const int rename_result = close_result == 0 ? ::rename(temporary_.c_str(), path_.c_str()) : -1;
    const int error = close_result != 0 ? close_error : errno;
    if (rename_result != 0) ::unlink(temporary_.c_str());
    forget_temporary(slot_);
    if (rename_result != 0) throw Refusal(path_, 0, "cannot be written: " + system_error(error));
}

void replace_file(const std::string& path, std::string_view bytes) {
    const SignalsHeld held;
    ReplacementFile file(path);
    file.write(bytes);
    file.commit();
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
