#include "engine/ledger_file.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/map_guard.h"
#include "platform/failure.h"
#include "platform/opening.h"

namespace engine {
namespace {

[[noreturn]] void fail_errno(int location) { platform::fail(platform::error_from_errno(errno), location); }

std::int64_t file_length(int fd, int location) {
    struct stat st {};
    if (fstat(fd, &st) != 0) fail_errno(location);
    return st.st_size;
}

// pread/pwrite of all the bytes asked for, past interruptions; the bytes done.
std::size_t read_at(int fd, char* out, std::size_t bytes, std::int64_t offset, int location) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = pread(fd, out + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail_errno(location);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Writes all the bytes; on a failure `error_number` is set and the bytes
// written so far are returned.
std::size_t write_at(int fd, const char* bytes, std::size_t count, std::int64_t offset, int& error_number) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR) continue;
            error_number = platform::error_from_errno(errno);
            return done;
        }
        if (put == 0) {
            error_number = platform::error::disk_full;
            return done;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

// The scratch file, opened for the run and locked for it. Another run in this
// folder holds it locked for the whole of its report, its removal included:
// this run is refused before it writes anything. A file whose name was
// removed or given to another file between the opening and the lock (the
// other run ending) guards nothing, and the name is opened again. A file
// system without locks lets the run go on.
int open_locked_scratch(const std::string& name, int location, const std::vector<platform::FileIdentity>& books) {
    for (int attempt = 0;; ++attempt) {
        const int fd = platform::open_own_file(name, location, books);
        int locked;
        do locked = flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            platform::fail_on_file(platform::error::file_already_open, location, 0, "open", name,
                                   "another run of the program is using it for its report");
        }
        struct stat opened {}, named {};
        const bool still_named = fstat(fd, &opened) == 0 && lstat(name.c_str(), &named) == 0 &&
                                 opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        if (locked != 0 || still_named || attempt == 10) return fd;
        ::close(fd);
    }
}

}  // namespace

void LedgerFile::open(const std::string& name, std::size_t record_length, Kind kind, int location,
                      std::initializer_list<const LedgerFile*> not_the_same_as) {
    close();
    // The books are only ever read; the scratch file is the program's own.
    if (kind == Kind::scratch) {
        std::vector<platform::FileIdentity> books;
        for (const LedgerFile* other : not_the_same_as)
            if (const auto identity = other->identity()) books.push_back(*identity);
        fd_ = open_locked_scratch(name, location, books);
    } else {
        fd_ = platform::open_read_only_book(name, location);
    }
    record_length_ = record_length;
    kind_ = kind;
    try {
        length_ = file_length(fd_, location);
        const auto kept = static_cast<std::int64_t>(record_length_) * account_range;
        if (kind_ == Kind::scratch && length_ > kept) {
            // A leftover holds no records beyond the accounts: cut it, so that
            // a huge or sparse leftover costs nothing and reads nothing stale.
            if (ftruncate(fd_, kept) != 0) fail_errno(location);
            length_ = kept;
        }
        if (kind_ != Kind::streamed_book) map(location);
    } catch (...) {
        close();
        throw;
    }
}

void LedgerFile::map(int location) {
    unmap();
    const auto records = std::min<std::int64_t>(length_ / static_cast<std::int64_t>(record_length_), account_range);
    if (records == 0) return;
    const std::size_t bytes = static_cast<std::size_t>(records) * record_length_;
    const int protection = kind_ == Kind::scratch ? PROT_READ | PROT_WRITE : PROT_READ;
    void* map = mmap(nullptr, bytes, protection, MAP_SHARED | MAP_POPULATE, fd_, 0);
    if (map == MAP_FAILED) fail_errno(location);
    map_ = static_cast<char*>(map);
    mapped_bytes_ = bytes;
    guard_ = guard_map(map_, bytes);
    mapped_records_ = records;
}

void LedgerFile::unmap() noexcept {
    mapped_records_ = 0;
    release_guard(guard_);
    guard_ = -1;
    if (map_ != nullptr) munmap(map_, mapped_bytes_);
    map_ = nullptr;
    mapped_bytes_ = 0;
}

void LedgerFile::close() noexcept {
    unmap();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    length_ = 0;
}

std::int64_t LedgerFile::length_bytes() const { return file_length(fd_, 0); }

int LedgerFile::cut_location() const {
    switch (kind_) {
    case Kind::mapped_book: return location_accounts_cut;
    case Kind::streamed_book: return location_transactions_cut;
    case Kind::scratch: return location_scratch_cut;
    }
    return location_accounts_cut;
}

// What the file must still hold: what the transaction file held at its
// opening, what the other files have mapped.
std::int64_t LedgerFile::known_length() const {
    return kind_ == Kind::streamed_book ? length_ : static_cast<std::int64_t>(mapped_bytes_);
}

void LedgerFile::check_whole() const {
    if (guard_found_cut(guard_)) platform::fail(platform::error::device_io_error, cut_location());
}

void LedgerFile::check_length() const {
    check_whole();
    if (fd_ < 0) return;
    if (file_length(fd_, cut_location()) < known_length())
        platform::fail(platform::error::device_io_error, cut_location());
}

void LedgerFile::read(std::int64_t n, char* out, int location) const {
    if (const char* record = mapped(n)) {
        std::memcpy(out, record, record_length_);
        check_whole();
        return;
    }
    if (fd_ < 0) platform::fail(platform::error::bad_file_mode, location);
    const auto length = static_cast<std::int64_t>(record_length_);
    std::int64_t offset = 0;
    if (n < 1 || __builtin_mul_overflow(n - 1, length, &offset) ||
        offset > std::numeric_limits<std::int64_t>::max() - length)
        platform::fail(platform::error::bad_record_number, location);
    const std::size_t present = offset < length_ ? read_at(fd_, out, record_length_, offset, location) : 0;
    std::memset(out + present, ' ', record_length_ - present);
}

std::string LedgerFile::read(std::int64_t n, int location) const {
    std::string out(record_length_, ' ');
    read(n, out.data(), location);
    return out;
}

void LedgerFile::write(std::int64_t n, std::string_view bytes, int location) {
    if (fd_ < 0) platform::fail(platform::error::bad_file_mode, location);
    if (kind_ != Kind::scratch) platform::fail(platform::error::permission_denied, location);
    if (char* record = mapped_for_writing(n)) {
        // A store into the shared map is in the file at once.
        std::memcpy(record, bytes.data(), record_length_);
        check_whole();
        return;
    }
    const auto length = static_cast<std::int64_t>(record_length_);
    std::int64_t offset = 0;
    if (n < 1 || __builtin_mul_overflow(n - 1, length, &offset) ||
        offset > std::numeric_limits<std::int64_t>::max() - length)
        platform::fail(platform::error::bad_record_number, location);
    // Records skipped over on the way are filled with spaces, so a gap reads
    // like a record beyond the end.
    int error_number = 0;
    if (offset > length_) {
        const std::string gap(static_cast<std::size_t>(std::min<std::int64_t>(offset - length_, 1 << 16)), ' ');
        while (length_ < offset && error_number == 0) {
            const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(offset - length_, gap.size()));
            length_ += static_cast<std::int64_t>(write_at(fd_, gap.data(), chunk, length_, error_number));
        }
    }
    if (error_number == 0) {
        const std::size_t done = write_at(fd_, bytes.data(), record_length_, offset, error_number);
        length_ = std::max(length_, offset + static_cast<std::int64_t>(done));
    }
    if (error_number != 0) platform::fail(error_number, location);
    if (mapped_records_ < account_range && length_ / length > mapped_records_) map(location);
}

void LedgerFile::read_run(std::int64_t first, std::int64_t count, char* out, int location) const {
    const std::size_t bytes = static_cast<std::size_t>(count) * record_length_;
    const auto offset = (first - 1) * static_cast<std::int64_t>(record_length_);
    // What the file held at its opening; less than that now is a file cut
    // during the run. The rest of a last record cut short reads as spaces.
    const auto present = static_cast<std::size_t>(std::clamp<std::int64_t>(length_ - offset, 0, static_cast<std::int64_t>(bytes)));
    if (read_at(fd_, out, present, offset, location) != present)
        platform::fail(platform::error::device_io_error, cut_location());
    std::memset(out + present, ' ', bytes - present);
}

const char* LedgerFile::map_run(std::int64_t first, std::int64_t count) {
    if (kind_ != Kind::streamed_book || fd_ < 0 || first < 1 || count < 1) return nullptr;
    const auto length = static_cast<std::int64_t>(record_length_);
    const std::int64_t offset = (first - 1) * length;
    const std::int64_t end = offset + count * length;
    if (end > length_) return nullptr;
    if (map_ == nullptr) {
        // The whole file at once, its pages let go behind the runs read: a
        // map per run costs more in the kernel than a copy of the run.
        void* map = mmap(nullptr, static_cast<std::size_t>(length_), PROT_READ, MAP_PRIVATE, fd_, 0);
        if (map == MAP_FAILED) return nullptr;
        map_ = static_cast<char*>(map);
        mapped_bytes_ = static_cast<std::size_t>(length_);
        released_ = 0;
        guard_ = guard_map(map_, mapped_bytes_);
        if (guard_ < 0) {
            // Unguarded, a cut would end the program: read instead.
            unmap();
            return nullptr;
        }
        madvise(map_, mapped_bytes_, MADV_SEQUENTIAL);
    }
    // The pages wholly before this run are read: out of memory with them.
    const auto page = static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
    const std::int64_t done = offset / page * page;
    if (done > released_) {
        madvise(map_ + released_, static_cast<std::size_t>(done - released_), MADV_DONTNEED);
        released_ = done;
    }
    return map_ + offset;
}

bool LedgerFile::is_cut() const noexcept {
    if (guard_found_cut(guard_)) return true;
    if (fd_ < 0) return false;
    struct stat st {};
    return fstat(fd_, &st) == 0 && st.st_size < known_length();
}

std::int64_t LedgerFile::write_blank_records(std::int64_t count, int& error_number) {
    error_number = 0;
    // A leftover that already holds the records is blanked in its map: no
    // write, so nothing a file-size limit or a full disk could refuse.
    if (mapped_records_ >= count) {
        std::memset(map_, ' ', static_cast<std::size_t>(count) * record_length_);
        return count;
    }
    const std::string blanks(static_cast<std::size_t>(count) * record_length_, ' ');
    const std::size_t done = write_at(fd_, blanks.data(), blanks.size(), 0, error_number);
    length_ = std::max(length_, static_cast<std::int64_t>(done));
    if (error_number == 0 && mapped_records_ < count) map(0);
    return static_cast<std::int64_t>(done / record_length_);
}

}  // namespace engine
