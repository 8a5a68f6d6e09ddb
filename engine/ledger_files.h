#pragma once
// A month's books: the account file MM-YY.ACC (36-byte records) and the
// transaction file MM-YY.TRN (53-byte records), written by another ledger
// program and only ever read here, and the scratch file LEDGTEMP.DAT
// (10-byte records), which holds one computed balance per account for the
// length of one report. Record n starts at byte (n - 1) * length; no file has
// a header; every field is fixed-width code page 437 text padded with spaces.

#include <cstdint>
#include <string>
#include <string_view>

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

// The three files of a report, open together from the start of a run to its end.
struct LedgerFiles {
    platform::RecordFile accounts;      // read only
    platform::RecordFile transactions;  // read only
    platform::RecordFile scratch;       // read and written
    std::int64_t transaction_count = 0;
    bool is_open() const { return accounts.is_open() || transactions.is_open() || scratch.is_open(); }
};

// Opens the account file, the transaction file and LEDGTEMP.DAT, in that order,
// creating any that is missing, and measures transaction_count. The names are
// looked up without regard to case. The account and transaction files are
// opened read-only, so they work on a read-only disk and no fault can write
// them; the scratch file is opened for reading and writing, never emptied.
void open_ledger_files(LedgerFiles& files, const LedgerName& name);
void close_ledger_files(LedgerFiles& files) noexcept;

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

// Reads a numeric field: leading spaces, an optional sign ("+" or "-"), digits
// with at most one decimal point, an optional exponent as number_text writes
// it ("E" or "e", an optional sign, digits: 1.5E-8, 2E15); reading stops at
// the first character that cannot continue the number, so "12AB" reads 12 and
// "12E" reads 12. A text without digits (empty, spaces, "-", ".") reads as 0.
// The value is the double nearest to the decimal text; one too large for a
// double reads as an infinity, which number_text refuses.
double parse_number(std::string_view text);

}  // namespace engine
