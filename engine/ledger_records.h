#pragma once
// The three record layouts of a month's books and the scratch file: the
// account record (36 bytes), the transaction record (53 bytes) and the scratch
// record (10 bytes). Every field is fixed-width code page 437 text padded with
// spaces; record n starts at byte (n - 1) * length and no file has a header.

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace engine
