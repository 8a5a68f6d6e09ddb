#pragma once
// The month's ledger files opened for export and check: read only, found
// without regard to case as the reports find them, and never created (a
// report run creates a missing transaction file; these commands take it as a
// month without transactions). A name that is not a regular file is refused
// before it is opened, so a FIFO never blocks; the files are opened as a
// report opens them (engine::LedgerFile), so one cut while it is read fails
// with a message and never ends the program with a signal.

#include <cstdint>
#include <string>

#include "engine/ledger_files.h"

namespace books {

class LedgerReader {
public:
    // Throws Refusal when the account file is missing or either file is not a
    // regular file; platform::Failure when a read fails.
    explicit LedgerReader(const engine::LedgerName& name);

    const std::string& account_file() const { return account_file_; }
    const std::string& transaction_file() const { return transaction_file_; }
    bool has_transaction_file() const { return transactions_.is_open(); }

    std::int64_t account_bytes() const { return accounts_.length_bytes(); }
    std::int64_t transaction_bytes() const { return transactions_.is_open() ? transactions_.length_bytes() : 0; }
    // Records; a last record cut short still counts, as a report reads it
    // (with spaces in place of what it lacks).
    std::int64_t account_records() const;
    std::int64_t transaction_records() const;

    // Record n; beyond the end of the file, a record of spaces.
    engine::AccountRecord account(std::int64_t n) const;
    engine::TransactionRecord transaction(std::int64_t i) const;
    // The bytes of records first .. first + count - 1, which the file holds, in one read.
    void transactions(std::int64_t first, std::int64_t count, std::string& bytes) const;

private:
    std::string account_file_;
    std::string transaction_file_;
    engine::LedgerFile accounts_;
    engine::LedgerFile transactions_;
};

}  // namespace books
