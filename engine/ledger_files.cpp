#include "engine/ledger_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <limits>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/failure.h"

namespace engine {
namespace {

constexpr int location_open_accounts = 101;
constexpr int location_open_transactions = 102;
constexpr int location_open_scratch = 103;
constexpr int location_read_account = 111;
constexpr int location_read_transaction = 112;
constexpr int location_read_scratch = 113;
constexpr int location_write_scratch = 114;
constexpr int location_scratch_text = 115;
constexpr int location_delete_name = 120;
constexpr int location_delete_scratch = 121;

std::string field(std::string_view bytes, std::size_t offset, std::size_t width) {
    std::string out(width, ' ');
    if (offset < bytes.size()) bytes.substr(offset, width).copy(out.data(), width);
    return out;
}

void put_field(std::string& out, std::size_t offset, std::size_t width, std::string_view text) {
    text.substr(0, width).copy(out.data() + offset, width);
}

}  // namespace

// ------------------------------------------------------------------ records

AccountRecord parse_account_record(std::string_view bytes) {
    AccountRecord r;
    r.account_name = field(bytes, 0, 25);
    r.type_letter = bytes.size() > 25 ? bytes[25] : ' ';
    r.stored_balance = field(bytes, 26, 10);
    return r;
}

std::string account_record_bytes(const AccountRecord& record) {
    std::string out(account_record_length, ' ');
    put_field(out, 0, 25, record.account_name);
    out[25] = record.type_letter;
    put_field(out, 26, 10, record.stored_balance);
    return out;
}

TransactionRecord parse_transaction_record(std::string_view bytes) {
    TransactionRecord r;
    r.date = field(bytes, 0, 8);
    r.debit_account = field(bytes, 8, 5);
    r.credit_account = field(bytes, 13, 5);
    r.amount = field(bytes, 18, 10);
    r.description = field(bytes, 28, 25);
    return r;
}

std::string transaction_record_bytes(const TransactionRecord& record) {
    std::string out(transaction_record_length, ' ');
    put_field(out, 0, 8, record.date);
    put_field(out, 8, 5, record.debit_account);
    put_field(out, 13, 5, record.credit_account);
    put_field(out, 18, 10, record.amount);
    put_field(out, 28, 25, record.description);
    return out;
}

// ------------------------------------------------------------- fault guard

// A page of a mapped file that was cut away raises SIGBUS when it is touched.
// The handler puts a page of zeros in place of the rest of that map, marks
// the map as cut and returns, so the interrupted copy finishes harmlessly and
// the read or write that made it fails right after with a message. A fault
// outside these maps is handed to whatever handled SIGBUS before (the
// terminal's restore), by putting that handler back and letting the fault
// happen again. mmap is a plain system call on this platform, so calling it
// from the handler is safe.
namespace {

constexpr int guard_slots = 8;
struct GuardSlot {
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> cut{false};
};
GuardSlot guard[guard_slots];
struct sigaction previous_bus_action {};
std::uintptr_t guard_page_size = 4096;

void on_bus_error(int signal_number, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guard) {
        const std::uintptr_t base = slot.base.load();
        const std::size_t bytes = slot.bytes.load();
        if (bytes == 0 || address < base || address >= base + bytes) continue;
        const std::uintptr_t page = address & ~(guard_page_size - 1);
        if (mmap(reinterpret_cast<void*>(page), base + bytes - page, PROT_READ | PROT_WRITE,
                 MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
            break;  // no page to put there: the fault must end the program after all
        slot.cut.store(true);
        mapped_file_cut.store(true);
        return;
    }
    sigaction(signal_number, &previous_bus_action, nullptr);
}

void install_guard() {
    struct sigaction current {};
    sigaction(SIGBUS, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == on_bus_error) return;
    guard_page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    previous_bus_action = current;
    sigaction(SIGBUS, &action, nullptr);
}

int guard_map(const char* map, std::size_t bytes) {
    install_guard();
    for (int i = 0; i < guard_slots; ++i) {
        if (guard[i].bytes.load() != 0) continue;
        guard[i].cut.store(false);
        guard[i].base.store(reinterpret_cast<std::uintptr_t>(map));
        guard[i].bytes.store(bytes);
        return i;
    }
    return -1;
}

void release_guard(int slot) {
    if (slot < 0) return;
    guard[slot].bytes.store(0);
    guard[slot].base.store(0);
    guard[slot].cut.store(false);
    bool cut = false;
    for (const GuardSlot& other : guard) cut = cut || other.cut.load();
    mapped_file_cut.store(cut);
}

[[noreturn]] void fail_errno(int location) { platform::fail(platform::error_from_errno(errno), location); }
// An opening that failed, or a file refused, named for messages on standard error.
[[noreturn]] void fail_opening(const std::string& name, int location) {
    const int saved = errno;
    platform::fail_on_file(platform::error_from_errno(saved), location, saved, "open", name);
}
[[noreturn]] void refuse_file(const std::string& name, int location, const char* reason) {
    platform::fail_on_file(platform::error::bad_file_name, location, 0, "open", name, reason);
}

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

int open_no_wait(const std::string& name, int flags) {
    int fd;
    do fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::atomic<bool> mapped_file_cut{false};

// -------------------------------------------------------------- LedgerFile

void LedgerFile::open(const std::string& name, std::size_t record_length, Kind kind, int location,
                      std::initializer_list<const LedgerFile*> not_the_same_as) {
    close();
    int fd;
    if (kind == Kind::scratch) {
        // Never through a symlink, so a link planted under this name cannot
        // make the program write (or create) a file elsewhere.
        fd = open_no_wait(name, O_RDWR | O_CREAT | O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP) refuse_file(name, location, "a symbolic link");
    } else {
        // The books may be reached through a symlink; only a missing one is
        // created, and then never through a dangling symlink.
        fd = open_no_wait(name, O_RDONLY);
        if (fd < 0 && errno == ENOENT) {
            fd = open_no_wait(name, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
            if (fd < 0 && errno == EEXIST) refuse_file(name, location, "a symbolic link to nothing");
        }
    }
    if (fd < 0) fail_opening(name, location);
    fd_ = fd;
    record_length_ = record_length;
    kind_ = kind;
    try {
        struct stat st {};
        if (fstat(fd_, &st) != 0) fail_opening(name, location);
        if (!S_ISREG(st.st_mode)) refuse_file(name, location, "not a regular file");
        if (kind_ == Kind::scratch && st.st_nlink != 1) refuse_file(name, location, "a file of more than one name");
        // Nor one of the books reached under another name (a book that is a
        // symlink to this file), checked before anything is written.
        for (const LedgerFile* other : not_the_same_as) {
            struct stat book {};
            if (other->fd_ >= 0 && fstat(other->fd_, &book) == 0 && book.st_dev == st.st_dev && book.st_ino == st.st_ino)
                refuse_file(name, location, "the same file as one of the books");
        }
        length_ = st.st_size;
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

void LedgerFile::check_whole() const {
    if (guard_ >= 0 && guard[guard_].cut.load()) platform::fail(platform::error::device_io_error, cut_location());
}

void LedgerFile::check_length() const {
    check_whole();
    if (fd_ < 0) return;
    const std::int64_t known = kind_ == Kind::streamed_book ? length_ : static_cast<std::int64_t>(mapped_bytes_);
    if (file_length(fd_, cut_location()) < known) platform::fail(platform::error::device_io_error, cut_location());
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

// -------------------------------------------------------------------- files

void open_ledger_files(LedgerFiles& files, const LedgerName& name) {
    files.transaction_count = 0;
    files.short_records.clear();
    const std::string account_file = platform::resolve_name(name + ".ACC", location_open_accounts);
    files.accounts.open(account_file, account_record_length, LedgerFile::Kind::mapped_book, location_open_accounts);
    const std::string transaction_file = platform::resolve_name(name + ".TRN", location_open_transactions);
    files.transactions.open(transaction_file, transaction_record_length, LedgerFile::Kind::streamed_book,
                            location_open_transactions);
    files.scratch.open(platform::resolve_name(scratch_file_name, location_open_scratch), scratch_record_length,
                       LedgerFile::Kind::scratch, location_open_scratch, {&files.accounts, &files.transactions});
    // From the lengths measured at the openings: no further system call.
    files.transaction_count = files.transactions.records();
    const auto note_short = [&files](const LedgerFile& file, const std::string& file_name, std::size_t length) {
        const std::int64_t bytes = file.opened_length();
        const auto whole = static_cast<std::int64_t>(length);
        if (bytes % whole != 0)
            files.short_records.push_back(
                {file_name, bytes / whole + 1, static_cast<std::size_t>(whole - bytes % whole), length});
    };
    note_short(files.accounts, account_file, account_record_length);
    note_short(files.transactions, transaction_file, transaction_record_length);
}

std::string short_record_text(const ShortRecord& record) {
    return record.file + " record " + std::to_string(record.record) + " lacks " + std::to_string(record.missing) +
           " of its " + std::to_string(record.length) + " bytes: read with spaces";
}

void close_ledger_files(LedgerFiles& files) noexcept {
    files.accounts.close();
    files.transactions.close();
    files.scratch.close();
    files.transaction_count = 0;
    files.short_records.clear();
}

void check_ledger_files(const LedgerFiles& files) {
    files.accounts.check_length();
    files.transactions.check_length();
    files.scratch.check_length();
}

std::int64_t record_number(double account, int location) {
    // Not a number fails every comparison, so it fails here too.
    if (!(account >= 0.5 && account < 2147483647.5)) platform::fail(platform::error::bad_record_number, location);
    // A half away from zero: the whole part, and one more from .5 up. The
    // fraction is exact for every value in this range.
    auto rounded = static_cast<std::int64_t>(account);
    if (account - static_cast<double>(rounded) >= 0.5) ++rounded;
    return rounded;
}

AccountRecord read_account(const LedgerFiles& files, std::int64_t n) {
    char bytes[account_record_length];
    files.accounts.read(n, bytes, location_read_account);
    return parse_account_record(std::string_view(bytes, sizeof bytes));
}

TransactionRecord read_transaction(const LedgerFiles& files, std::int64_t i) {
    char bytes[transaction_record_length];
    files.transactions.read(i, bytes, location_read_transaction);
    return parse_transaction_record(std::string_view(bytes, sizeof bytes));
}

std::string read_scratch(const LedgerFiles& files, std::int64_t n) {
    // The scratch file holds no record for an account above 1000.
    if (n > account_range) return std::string(scratch_record_length, ' ');
    return files.scratch.read(n, location_read_scratch);
}

void write_scratch(LedgerFiles& files, std::int64_t n, std::string_view text) {
    if (text.size() > scratch_record_length) platform::fail(platform::error::overflow, location_scratch_text);
    char bytes[scratch_record_length];
    text.copy(bytes, text.size());
    std::fill(bytes + text.size(), bytes + scratch_record_length, ' ');
    files.scratch.write(n, std::string_view(bytes, sizeof bytes), location_write_scratch);
}

void delete_scratch_file() {
    platform::delete_file(platform::resolve_name(scratch_file_name, location_delete_name), location_delete_scratch);
}

}  // namespace engine
