#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/directory.h"
#include "platform/failure.h"

namespace platform {
namespace {

// Large files are mapped a window at a time; small ones (the account and
// scratch files) fit in one window whole.
constexpr std::int64_t window_bytes = 1 << 20;
constexpr std::size_t sequential_buffer_bytes = 1 << 16;

[[noreturn]] void fail_errno(int location) { fail(error_from_errno(errno), location); }
[[noreturn]] void fail_errno(int location, const char* operation, const std::string& name) {
    const int saved = errno;
    fail_on_file(error_from_errno(saved), location, saved, operation, name);
}

std::int64_t page_size() {
    static const std::int64_t size = sysconf(_SC_PAGESIZE);
    return size;
}

// The name to hand to the system: a bare name as it is spelled on disk.
std::string disk_name(const std::string& name) {
    if (!is_bare_name(name)) return name;
    return find_file(name).value_or(name);
}

// Opens and checks that the name is a regular file; -1 with errno set when the
// system refuses the open itself. The open does not block: a FIFO or a device
// in place of a file opens at once and is then refused as not a regular file,
// where a plain open of a FIFO would wait for a writer for ever. O_NONBLOCK is
// cleared again once the file is known to be regular.
int try_open_regular(const std::string& name, int flags, int location) {
    int fd;
    do fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        fail_on_file(error_from_errno(saved), location, saved, "open", name);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail_on_file(error::bad_file_name, location, 0, "open", name);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

int open_regular(const std::string& name, int flags, int location) {
    const int fd = try_open_regular(name, flags, location);
    if (fd < 0) fail_errno(location, "open", name);
    return fd;
}

// The byte offset of record n; true when it does not fit in a file offset.
bool offset_of(std::int64_t n, std::int64_t length, std::int64_t& offset) {
    return __builtin_mul_overflow(n - 1, length, &offset) || offset > std::numeric_limits<std::int64_t>::max() - length;
}

std::int64_t file_length(int fd, int location) {
    struct stat st {};
    if (fstat(fd, &st) != 0) fail_errno(location);
    return st.st_size;
}

}  // namespace

// ---------------------------------------------------------------- RecordFile

RecordFile::RecordFile(RecordFile&& other) noexcept { *this = std::move(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        record_length_ = std::exchange(other.record_length_, 0);
        access_ = other.access_;
        length_ = std::exchange(other.length_, 0);
        map_ = std::exchange(other.map_, nullptr);
        window_start_ = std::exchange(other.window_start_, 0);
        mapped_bytes_ = std::exchange(other.mapped_bytes_, 0);
    }
    return *this;
}

RecordFile::~RecordFile() { close(); }

void RecordFile::open(const std::string& name, std::size_t record_length, Access access, int location) {
    assert(record_length > 0);
    close();
    const std::string path = disk_name(name);
    int fd;
    if (access == Access::read_only) {
        // The plain open first, so that an existing file on a read-only disk
        // or in a read-only directory opens without asking to create anything.
        fd = try_open_regular(path, O_RDONLY, location);
        if (fd < 0 && errno == ENOENT) fd = try_open_regular(path, O_RDONLY | O_CREAT, location);
        if (fd < 0) fail_errno(location, "open", path);
    } else {
        fd = open_regular(path, O_RDWR | O_CREAT, location);
    }
    fd_ = fd;
    record_length_ = record_length;
    access_ = access;
    try {
        length_ = file_length(fd_, location);
        // A file that another program left sparse would need blocks when a
        // mapped page is first stored into; allocate them now, while a full
        // disk is still an error code and not a fault.
        if (access_ == Access::read_write && length_ > 0) {
            const int result = posix_fallocate(fd_, 0, length_);
            if (result != 0 && result != EOPNOTSUPP && result != EINVAL) fail(error_from_errno(result), location);
        }
    } catch (...) {
        close();
        throw;
    }
}

void RecordFile::close() noexcept {
    if (map_ != nullptr) munmap(map_, mapped_bytes_);
    map_ = nullptr;
    window_start_ = 0;
    mapped_bytes_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    length_ = 0;
}

std::int64_t RecordFile::length_bytes() const { return file_length(fd_, 0); }

void RecordFile::remap(std::int64_t offset, std::int64_t bytes, int location) const {
    if (map_ != nullptr) munmap(map_, mapped_bytes_);
    map_ = nullptr;
    mapped_bytes_ = 0;
    const std::int64_t start = offset - offset % page_size();
    const std::int64_t end = std::min(length_, std::max(start + window_bytes, offset + bytes));
    const int protection = access_ == Access::read_write ? PROT_READ | PROT_WRITE : PROT_READ;
    void* map = mmap(nullptr, static_cast<std::size_t>(end - start), protection, MAP_SHARED | MAP_POPULATE, fd_,
                     static_cast<off_t>(start));
    if (map == MAP_FAILED) fail_errno(location);
    map_ = static_cast<char*>(map);
    window_start_ = start;
    mapped_bytes_ = static_cast<std::size_t>(end - start);
}

void RecordFile::read(std::int64_t n, char* out, int location) const {
    const auto length = static_cast<std::int64_t>(record_length_);
    std::int64_t offset = 0;
    const bool addressable = n >= 1 && !offset_of(n, length, offset);
    // The common case first: a whole record inside the mapped window.
    if (addressable && offset >= window_start_ &&
        offset + length <= window_start_ + static_cast<std::int64_t>(mapped_bytes_)) {
        std::memcpy(out, map_ + (offset - window_start_), record_length_);
        return;
    }
    if (fd_ < 0) fail(error::bad_file_mode, location);
    if (!addressable) fail(error::bad_record_number, location);
    const std::int64_t present = std::clamp<std::int64_t>(length_ - offset, 0, length);
    if (present > 0) {
        if (map_ == nullptr || offset < window_start_ ||
            offset + present > window_start_ + static_cast<std::int64_t>(mapped_bytes_))
            remap(offset, present, location);
        std::memcpy(out, map_ + (offset - window_start_), static_cast<std::size_t>(present));
    }
    if (present < length) std::memset(out + present, ' ', static_cast<std::size_t>(length - present));
}

std::string RecordFile::read(std::int64_t n, int location) const {
    std::string out(record_length_, ' ');
    read(n, out.data(), location);
    return out;
}

void RecordFile::write(std::int64_t n, std::string_view bytes, int location) {
    assert(bytes.size() == record_length_);
    if (fd_ < 0) fail(error::bad_file_mode, location);
    if (access_ != Access::read_write) fail(error::permission_denied, location);
    const auto length = static_cast<std::int64_t>(record_length_);
    std::int64_t offset = 0;
    if (n < 1 || offset_of(n, length, offset)) fail(error::bad_record_number, location);
    if (offset + length > length_) {
        grow(offset, bytes, location);
        return;
    }
    if (map_ == nullptr || offset < window_start_ ||
        offset + length > window_start_ + static_cast<std::int64_t>(mapped_bytes_))
        remap(offset, length, location);
    // A store into the shared map is in the file at once: other readers of the
    // file see it, and it stays there whatever happens to this program next.
    std::memcpy(map_ + (offset - window_start_), bytes.data(), bytes.size());
}

// Extends the file to hold the record at `offset`. Records skipped over on the
// way are filled with spaces, so a gap reads like a record beyond the end.
void RecordFile::grow(std::int64_t offset, std::string_view bytes, int location) {
    std::int64_t at = std::min(offset, length_);
    std::string chunk;
    while (at < offset + static_cast<std::int64_t>(bytes.size())) {
        chunk.clear();
        if (at < offset) {
            chunk.assign(static_cast<std::size_t>(std::min<std::int64_t>(offset - at, sequential_buffer_bytes)), ' ');
        } else {
            chunk.assign(bytes.substr(static_cast<std::size_t>(at - offset)));
        }
        std::size_t done = 0;
        while (done < chunk.size()) {
            const ssize_t written = pwrite(fd_, chunk.data() + done, chunk.size() - done, static_cast<off_t>(at));
            if (written < 0) {
                if (errno == EINTR) continue;
                fail_errno(location);
            }
            if (written == 0) fail(error::disk_full, location);
            done += static_cast<std::size_t>(written);
            at += written;
            length_ = std::max(length_, at);
        }
    }
}

// ------------------------------------------------------------ SequentialFile

SequentialFile::SequentialFile(SequentialFile&& other) noexcept { *this = std::move(other); }

SequentialFile& SequentialFile::operator=(SequentialFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        position_ = std::exchange(other.position_, 0);
        eof_ = std::exchange(other.eof_, false);
    }
    return *this;
}

SequentialFile::~SequentialFile() { close(); }

void SequentialFile::open(const std::string& name, int location) {
    close();
    fd_ = open_regular_input(name, location);
    buffer_.clear();
    position_ = 0;
    eof_ = false;
}

void SequentialFile::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    position_ = 0;
    eof_ = false;
}

// Refills the buffer when it is used up; false when the file has no more bytes.
bool SequentialFile::fill(int location) {
    if (position_ < buffer_.size()) return true;
    if (fd_ < 0) fail(error::bad_file_mode, location);
    if (eof_) return false;
    buffer_.resize(sequential_buffer_bytes);
    ssize_t got;
    do got = ::read(fd_, buffer_.data(), buffer_.size());
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        buffer_.clear();
        position_ = 0;
        fail_errno(location);
    }
    buffer_.resize(static_cast<std::size_t>(got));
    position_ = 0;
    if (got == 0) eof_ = true;
    return got > 0;
}

bool SequentialFile::at_end(int location) { return !fill(location); }

int SequentialFile::peek(int location) {
    if (!fill(location)) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
}

int SequentialFile::get(int location) {
    if (!fill(location)) return -1;
    return static_cast<unsigned char>(buffer_[position_++]);
}

std::string SequentialFile::read_line(int location) {
    if (!fill(location)) fail(error::input_past_end, location);
    std::string line;
    while (fill(location)) {
        const char* begin = buffer_.data() + position_;
        const std::size_t available = buffer_.size() - position_;
        const char* end = begin;
        const char* const stop = begin + available;
        while (end != stop && *end != '\n' && *end != '\r') ++end;
        line.append(begin, end);
        position_ += static_cast<std::size_t>(end - begin);
        if (position_ == buffer_.size()) continue;  // no line end in this buffer
        if (get(location) == '\r' && peek(location) == '\n') ++position_;
        return line;
    }
    return line;  // the last line has no line end
}

std::size_t SequentialFile::read_some(char* out, std::size_t max, int location) {
    if (max == 0 || !fill(location)) return 0;
    const std::size_t count = std::min(max, buffer_.size() - position_);
    std::memcpy(out, buffer_.data() + position_, count);
    position_ += count;
    return count;
}

void SequentialFile::rewind(int location) {
    if (fd_ < 0) fail(error::bad_file_mode, location);
    if (::lseek(fd_, 0, SEEK_SET) < 0) fail_errno(location);
    buffer_.clear();
    position_ = 0;
    eof_ = false;
}

// ----------------------------------------------------------------- functions

namespace {

std::optional<FileIdentity> identity_of(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> regular_file_identity(const std::string& name) {
    return name.empty() ? std::nullopt : regular_file_identity_on_disk(disk_name(name));
}

std::optional<FileIdentity> regular_file_identity_on_disk(const std::string& disk_name) {
    struct stat st {};
    if (disk_name.empty() || ::stat(disk_name.c_str(), &st) != 0) return std::nullopt;
    return identity_of(st);
}

std::optional<FileIdentity> regular_file_identity(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
    return identity_of(st);
}

int open_regular_input(const std::string& name, int location) {
    return open_regular(disk_name(name), O_RDONLY, location);
}

std::string read_regular_file(const std::string& name, std::int64_t limit, int location) {
    const int fd = open_regular_input(name, location);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const auto too_large = [&] {
        fail_on_file(error::bad_file_name, location, 0, "read", name,
                     "larger than " + std::to_string(limit >> 20) + " MiB");
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail_errno(location, "read", name);
    if (info.st_size > limit) too_large();
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (static_cast<std::int64_t>(text.size()) >= limit) too_large();
            text.resize(text.size() + 65536);
        }
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_errno(location, "read", name);
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    return text;
}

void test_open_for_reading(const std::string& name, int location) {
    ::close(open_regular_input(name, location));
}

void delete_file(const std::string& name, int location) {
    const std::string path = disk_name(name);
    if (::unlink(path.c_str()) != 0) fail_errno(location, "remove", path);
}

}  // namespace platform
