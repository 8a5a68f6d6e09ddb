/*
 * Ties the account, transaction and scratch files of a run into one set that is opened, checked,
 * read and closed together. Reads go through LedgerFile into a fixed-size buffer, which the record
 * parsers turn into fields; scratch text is padded to a full record on its way out. The files must
 * be open before records are read or written, and the transaction count and short records describe
 * them as they were at the opening.
 */
#include "engine/ledger_files.h"

#include <algorithm>
#include <cstdint>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/failure.h"

namespace engine {
namespace {

// Passed down with each call, so that a failure tells which step it came from.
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

}  // namespace

// -------------------------------------------------------------------- files

void open_ledger_files(LedgerFiles& files, const LedgerName& name) {
    // Cleared first, so a failed opening leaves no figures from an earlier run. Files opened
    // before the failure stay open until close_ledger_files.
    files.transaction_count = 0;
    files.short_records.clear();
    const std::string account_file = platform::resolve_name(name + ".ACC", location_open_accounts);
    files.accounts.open(account_file, account_record_length, LedgerFile::Kind::mapped_book, location_open_accounts);
    const std::string transaction_file = platform::resolve_name(name + ".TRN", location_open_transactions);
    files.transactions.open(transaction_file, transaction_record_length, LedgerFile::Kind::streamed_book,
                            location_open_transactions);
    // Opened last: the check that the scratch file is neither of the books takes their identities
    // from the open files, and skips a closed one.
    files.scratch.open(platform::resolve_name(scratch_file_name, location_open_scratch), scratch_record_length,
                       LedgerFile::Kind::scratch, location_open_scratch, {&files.accounts, &files.transactions});
    // From the lengths measured at the openings: no further system call.
    files.transaction_count = files.transactions.records();
    // With 53-byte records, 7733 bytes are 145 whole records and 48 bytes over: record 146 lacks
    // 5.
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

// The range is tested before the conversion to an integer, which is undefined for a value that
// does not fit. 2.5 is cut to 2, leaves 0.5 and becomes 3.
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

// Streamed transactions have no mapped records, so each call costs a pread, even while map_run has
// a map in place.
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

// The size is tested before the copy because the buffer holds exactly one record.
// LedgerFile::write takes a full record whatever the view's size, hence the padding.
void write_scratch(LedgerFiles& files, std::int64_t n, std::string_view text) {
    if (text.size() > scratch_record_length) platform::fail(platform::error::overflow, location_scratch_text);
    char bytes[scratch_record_length];
    text.copy(bytes, text.size());
    std::fill(bytes + text.size(), bytes + scratch_record_length, ' ');
    files.scratch.write(n, std::string_view(bytes, sizeof bytes), location_write_scratch);
}

// Belongs before the scratch file is closed: closing gives up its lock, and another run could then
// be using the file under this name.
void delete_scratch_file() {
    platform::delete_file(platform::resolve_name(scratch_file_name, location_delete_name), location_delete_scratch);
}

}  // namespace engine
