#pragma once
// A month's books: the account file MM-YY.ACC (36-byte records) and the
// transaction file MM-YY.TRN (53-byte records), written by another ledger
// program and only ever read here, and the scratch file LEDGTEMP.DAT
// (10-byte records), which holds one computed balance per account for the
// length of one report. Record n starts at byte (n - 1) * length; no file has
// a header; every field is fixed-width code page 437 text padded with spaces.
//
// The record layouts are engine/ledger_records.h, one open file of a report
// engine/ledger_file.h; here are the three files of a run together.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ledger_file.h"
#include "engine/ledger_records.h"
#include "engine/map_guard.h"

namespace engine {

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
