#pragma once
// A month's books: the account file MM-YY.ACC (36-byte records) and the
// transaction file MM-YY.TRN (53-byte records), written by another ledger
// program and only ever read here, and the scratch file LEDGTEMP.DAT
// (10-byte records), which holds one computed balance per account for the
// length of one report. Record n starts at byte (n - 1) * length; no file has
// a header; every field is fixed-width code page 437 text padded with spaces.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace engine {

// The base name of the month's files, normally MM-YY (the sample ledger is 11-11).
using LedgerName = std::string;

inline constexpr std::size_t account_record_length = 36;
inline constexpr std::size_t transaction_record_length = 53;
inline constexpr std::size_t scratch_record_length = 10;
inline constexpr int account_range = 1000;  // accounts 1-1000; scratch records 1-1000
inline const std::string scratch_file_name = "LEDGTEMP.DAT";

// One account: record n of the .ACC file is account n.
struct AccountRecord {
    std::string account_name;       // bytes 0-24; all 25 printed, trailing spaces included
    char type_letter = ' ';         // byte 25; one of "ALCIEHSTG", or none of them
    std::string stored_balance;     // bytes 26-35; the ledger program's balance, decimal text
    bool operator==(const AccountRecord&) const = default;
};
AccountRecord parse_account_record(std::string_view bytes);  // 36 bytes
std::string account_record_bytes(const AccountRecord& record);  // for tests and the generator

// One transaction of the .TRN file.
struct TransactionRecord {
    std::string date;            // bytes 0-7; a space first marks an empty slot
    std::string debit_account;   // bytes 8-12; reads as 0: no debit side
    std::string credit_account;  // bytes 13-17; reads as 0: no credit side
    std::string amount;          // bytes 18-27
    std::string description;     // bytes 28-52; never read by the reports
    bool operator==(const TransactionRecord&) const = default;
};
TransactionRecord parse_transaction_record(std::string_view bytes);  // 53 bytes
std::string transaction_record_bytes(const TransactionRecord& record);

// One computed balance: number_text of the balance, or ten spaces for zero.
struct ScratchRecord {
    std::string balance_text;  // bytes 0-9
    bool operator==(const ScratchRecord&) const = default;
};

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
    std::int64_t whole_records() const { return length_bytes() / static_cast<std::int64_t>(record_length_); }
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

    // Record n in the map, or null when it does not lie wholly inside it.
    const char* mapped(std::int64_t n) const {
        return n >= 1 && n <= mapped_records_ ? map_ + static_cast<std::size_t>(n - 1) * record_length_ : nullptr;
    }
    char* mapped_for_writing(std::int64_t n) { return kind_ == Kind::scratch ? const_cast<char*>(mapped(n)) : nullptr; }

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

    int fd_ = -1;
    std::size_t record_length_ = 0;
    Kind kind_ = Kind::mapped_book;
    std::int64_t length_ = 0;  // measured at open, kept by our writes
    char* map_ = nullptr;
    std::size_t mapped_bytes_ = 0;
    std::int64_t mapped_records_ = 0;
    int guard_ = -1;  // this map's slot in the fault guard
};

// Where a file found cut shorter during the run is reported (device I/O error).
inline constexpr int location_accounts_cut = 105;
inline constexpr int location_transactions_cut = 106;
inline constexpr int location_scratch_cut = 107;

// True once a page of a mapped ledger file was found gone; the balance
// computation checks it in each update.
extern std::atomic<bool> mapped_file_cut;
inline bool ledger_file_cut() { return mapped_file_cut.load(std::memory_order_relaxed); }

// A last record that its file cuts short, as an editor that strips trailing
// spaces leaves it: the bytes that are there are the record, and it is read
// with spaces in place of the bytes it lacks, never dropped.
struct ShortRecord {
    std::string file;           // the name as found on disk
    std::int64_t record = 0;    // its number
    std::size_t missing = 0;    // the bytes it lacks
    std::size_t length = 0;     // the file's record length
    bool operator==(const ShortRecord&) const = default;
};
// "11-11.TRN record 146 lacks 5 of its 53 bytes: read with spaces"
std::string short_record_text(const ShortRecord& record);

// The three files of a report, open together from the start of a run to its end.
struct LedgerFiles {
    LedgerFile accounts;      // read only
    LedgerFile transactions;  // read only
    LedgerFile scratch;       // read and written
    // Every transaction record, a last one cut short included.
    std::int64_t transaction_count = 0;
    // The account file's and the transaction file's last records cut short,
    // as found when they were opened.
    std::vector<ShortRecord> short_records;
    bool is_open() const { return accounts.is_open() || transactions.is_open() || scratch.is_open(); }
};

// Opens the account file, the transaction file and LEDGTEMP.DAT, in that order,
// creating any that is missing, and measures transaction_count and the short
// records. The names are
// looked up without regard to case. The account and transaction files are
// opened read-only, so they work on a read-only disk and no fault can write
// them; the scratch file is opened for reading and writing, never emptied.
void open_ledger_files(LedgerFiles& files, const LedgerName& name);
void close_ledger_files(LedgerFiles& files) noexcept;

// Fails, at the file's "cut during the run" location, when one of the three
// files was cut shorter since it was opened.
void check_ledger_files(const LedgerFiles& files);

// The record number that an account number read from a file or a report means:
// rounded to the nearest whole number, a half away from zero (2.5 is record 3,
// 0.5 record 1). Not a number, or a value that rounds below 1 or above
// 2147483647, fails with bad record number at `location`.
inline constexpr int record_number_location = 130;
std::int64_t record_number(double account, int location = record_number_location);

// A read beyond the end of a file (an account file with fewer than 1000
// records, report commands that name account 1500) gives a record of spaces:
// no type letter, a name of spaces, and balances that read as 0. A record
// number below 1 fails with bad record number.

AccountRecord read_account(const LedgerFiles& files, std::int64_t n);
TransactionRecord read_transaction(const LedgerFiles& files, std::int64_t i);
std::string read_scratch(const LedgerFiles& files, std::int64_t n);
// Stores the text (a number_text, or empty for ten spaces) as scratch record n,
// filled out with spaces on the right, at once. A text longer than 10
// characters fails (overflow) rather than being cut.
void write_scratch(LedgerFiles& files, std::int64_t n, std::string_view text);
inline std::int64_t transaction_count(const LedgerFiles& files) { return files.transaction_count; }

// Removes LEDGTEMP.DAT from the current directory.
void delete_scratch_file();

}  // namespace engine
