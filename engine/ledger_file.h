#pragma once
// One file of a report run, open for record reads (and, for the scratch file,
// writes) by record number: the account file and the scratch file through a
// map of their first records, the transaction file streamed in runs.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ledger_records.h"
#include "platform/files.h"

namespace engine {

// One file of a report. Opening takes care that no name can make the program
// write what is not its own or wait for ever: the books are opened read-only
// and non-blocking and must be regular files (a missing transaction file is
// created empty, never through a symlink); the scratch file is opened without
// following a symlink and must be a regular file with a single link that is
// neither of the books; a leftover longer than 1000 records is cut to them.
//
// The first records (up to account_range of them) are reached through a map
// of the file, so a record read or a scratch write costs no system call and
// always sees the file as it is at that moment; records beyond the map are
// read with pread (spaces where the file has no bytes) and written with
// pwrite, so a full disk is a failure and never a fault on a mapped page. A
// file cut shorter while it is mapped does not end the program with a signal:
// the pages that are gone read as zeros and the next read or write fails with
// device I/O error at the file's own "cut during the run" location.
class LedgerFile {
public:
    enum class Kind {
        mapped_book,    // read only; its first records mapped (the account file)
        streamed_book,  // read only; read in runs, nothing mapped (the transaction file)
        scratch,        // read and written; its first records mapped
    };

    LedgerFile() = default;
    LedgerFile(const LedgerFile&) = delete;
    LedgerFile& operator=(const LedgerFile&) = delete;
    ~LedgerFile() { close(); }

    // A scratch file that is the same file (device and inode) as one of
    // `not_the_same_as` is refused too.
    void open(const std::string& name, std::size_t record_length, Kind kind, int location,
              std::initializer_list<const LedgerFile*> not_the_same_as = {});
    void close() noexcept;
    bool is_open() const { return fd_ >= 0; }
    // The open file's identity; nullopt when closed.
    std::optional<platform::FileIdentity> identity() const { return platform::regular_file_identity(fd_); }

    std::int64_t length_bytes() const;  // measured now
    // The length when it was opened (for the scratch file: kept by our
    // writes), and the records of that length, a last one cut short included.
    std::int64_t opened_length() const { return length_; }
    std::int64_t records() const {
        const auto length = static_cast<std::int64_t>(record_length_);
        return (length_ + length - 1) / length;
    }

    // Copies record n (n >= 1) into out, which holds record_length bytes; what
    // lies beyond the end of the file reads as spaces.
    void read(std::int64_t n, char* out, int location) const;
    std::string read(std::int64_t n, int location) const;
    // Stores exactly record_length bytes as record n, at once.
    void write(std::int64_t n, std::string_view bytes, int location);

    // Records first .. first + count - 1 read straight from the file into out
    // (for the one pass over the transactions); the file must still hold what
    // it held when it was opened. A last record cut short reads with spaces in
    // place of the bytes it lacks.
    void read_run(std::int64_t first, std::int64_t count, char* out, int location) const;

    // The same records of the transaction file in place, in a map that
    // lasts until run_done or close (runs are asked for in order, and the
    // pages before a run are let go of), with a page cut away reading as
    // zeros and found by is_cut. Null when they cannot be mapped (beyond what
    // the file held at its opening, or no map to be had): then read_run.
    const char* map_run(std::int64_t first, std::int64_t count);
    void run_done() noexcept { unmap(); }
    // True when a page of the map was found gone or the file is now shorter
    // than it was at its opening (or than the map).
    bool is_cut() const noexcept;

    // Record n in the map, or null when it does not lie wholly inside it.
    const char* mapped(std::int64_t n) const {
        return n >= 1 && n <= mapped_records_ ? map_ + static_cast<std::size_t>(n - 1) * record_length_ : nullptr;
    }
    char* mapped_for_writing(std::int64_t n) { return kind_ == Kind::scratch ? const_cast<char*>(mapped(n)) : nullptr; }
    // How many records the map holds (0 when nothing is mapped).
    std::int64_t mapped_records() const { return mapped_records_; }

    // Stores `count` records of spaces from record 1 with one write and maps
    // them. Returns the number of whole records stored; when the write fails,
    // `error_number` is set and the file holds what was written.
    std::int64_t write_blank_records(std::int64_t count, int& error_number);

    // Fails at the file's "cut during the run" location when a page of the
    // map was found gone.
    void check_whole() const;
    // The same, and also when the file is now shorter than what the program
    // has mapped or measured (a cut that left no page of the map missing).
    void check_length() const;

private:
    void map(int location);
    void unmap() noexcept;
    int cut_location() const;
    std::int64_t known_length() const;

    int fd_ = -1;
    std::size_t record_length_ = 0;
    Kind kind_ = Kind::mapped_book;
    std::int64_t length_ = 0;  // measured at open, kept by our writes
    char* map_ = nullptr;
    std::size_t mapped_bytes_ = 0;
    std::int64_t mapped_records_ = 0;
    int guard_ = -1;  // this map's slot in the fault guard
    std::int64_t released_ = 0;  // the transaction file's map: bytes let go of
};

// Where a file found cut shorter during the run is reported (device I/O error).
inline constexpr int location_accounts_cut = 105;
inline constexpr int location_transactions_cut = 106;
inline constexpr int location_scratch_cut = 107;

}  // namespace engine
