/*
 * Finds and opens the two files of a month, then hands out their records parsed, numbered from 1.
 * The account file must exist, while a missing transaction file leaves its LedgerFile closed, and
 * the other methods take that state as a month with no records.
 */
#include "books/ledger_reader.h"

#include <sys/stat.h>

#include "books/journal.h"
#include "books/text_files.h"

namespace books {
namespace {

constexpr int location_open_accounts = 860;
constexpr int location_open_transactions = 861;
constexpr int location_read_accounts = 862;
constexpr int location_read_transactions = 863;

// The name on disk, after checking that it is a regular file.
bool find_regular(const std::string& name, std::string& found) {
    // False means that nothing has the name; something that is there but not a regular file throws
    // instead, so the caller cannot mistake it for a missing file.
    if (!name_taken(name, found)) return false;
    struct stat info {};
    if (::stat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw Refusal(found, 0, "is not a regular file");
    return true;
}

}  // namespace

LedgerReader::LedgerReader(const engine::LedgerName& name) {
    if (!find_regular(name + ".ACC", account_file_)) throw Refusal(name + ".ACC", 0, "no such account file");
    accounts_.open(account_file_, engine::account_record_length, engine::LedgerFile::Kind::mapped_book,
                   location_open_accounts);
    if (find_regular(name + ".TRN", transaction_file_)) {
        transactions_.open(transaction_file_, engine::transaction_record_length,
                           engine::LedgerFile::Kind::streamed_book, location_open_transactions);
    } else {
        // The name is still set, so that messages have a file to speak of.
        transaction_file_ = name + ".TRN";
    }
}

std::int64_t LedgerReader::account_records() const {
    const auto length = static_cast<std::int64_t>(engine::account_record_length);
    // Rounds up, so a short last record counts: 80 bytes at 36 each give 115 / 36 = 3.
    return (account_bytes() + length - 1) / length;
}

std::int64_t LedgerReader::transaction_records() const {
    const auto length = static_cast<std::int64_t>(engine::transaction_record_length);
    return (transaction_bytes() + length - 1) / length;
}

engine::AccountRecord LedgerReader::account(std::int64_t n) const {
    return engine::parse_account_record(accounts_.read(n, location_read_accounts));
}

engine::TransactionRecord LedgerReader::transaction(std::int64_t i) const {
    if (!transactions_.is_open()) return engine::parse_transaction_record(std::string(53, ' '));
    return engine::parse_transaction_record(transactions_.read(i, location_read_transactions));
}

void LedgerReader::transactions(std::int64_t first, std::int64_t count, std::string& bytes) const {
    // The buffer must have its full size before read_run writes into it.
    bytes.resize(static_cast<std::size_t>(count) * engine::transaction_record_length);
    transactions_.read_run(first, count, bytes.data(), location_read_transactions);
}

}  // namespace books
