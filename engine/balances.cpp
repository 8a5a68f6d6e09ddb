#include "engine/balances.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "screen/number_text.h"

namespace engine {
namespace {

constexpr int location_clear_scratch = 201;
constexpr int location_read_transaction = 202;
// Each side of a transaction has its own five steps: debit 211-215, credit 221-225.
constexpr int location_debit = 211;
constexpr int location_credit = 221;
constexpr int step_account_number = 0;
constexpr int step_read_account = 1;
constexpr int step_read_scratch = 2;
constexpr int step_balance_text = 3;
constexpr int step_write_scratch = 4;
constexpr int location_ytd_read_account = 231;
constexpr int location_ytd_read_scratch = 232;
constexpr int location_ytd_balance_text = 233;
constexpr int location_ytd_write_scratch = 234;

// The year-to-date pass blanks what reads back as less than a cent either way,
// the cent being taken in single precision as the old program held it.
constexpr double blank_limit = static_cast<double>(0.01f);

const std::string blank_record(scratch_record_length, ' ');

// A progress counter at (row, 38): format_number of its value, rewritten for
// every record. Counting on from 1 in its own digits is cheaper than turning a
// number into text each time, and gives the same text.
class Counter {
public:
    explicit Counter(int row) : row_(row) {}
    void show(screen::Console& console) {
        // The text is " digits "; add 1 to the digits, carrying leftwards.
        char* digit = text_ + length_ - 2;
        while (digit != text_ && *digit == '9') *digit-- = '0';
        if (digit == text_) {  // all nines: one digit more
            text_[1] = '1';
            text_[length_ - 1] = '0';
            text_[length_++] = ' ';
        } else {
            ++*digit;
        }
        console.move_cursor(row_, 38);
        console.write_text(std::string_view(text_, length_));
    }

private:
    int row_;
    char text_[24] = {' ', '0', ' '};
    std::size_t length_ = 3;
};

// Posts `amount` to the account named by a debit or credit field: a debit is
// added for "E" and "A", a credit for "I", "C" and "L", and each is subtracted
// for every other letter (the other four, a space, lower case). A field that
// reads as 0 (blank or zeros) is no side at all. Any other number is an account
// by its rounded record number and must lie within 1-1000; beyond that it
// would only grow the scratch file, so it is refused.
enum class Side { debit, credit };

bool adds(Side side, char type_letter) {
    if (side == Side::debit) return type_letter == 'E' || type_letter == 'A';
    return type_letter == 'I' || type_letter == 'C' || type_letter == 'L';
}

bool is_type_letter(char c) {
    switch (c) {
    case 'A': case 'L': case 'C': case 'I': case 'E': case 'H': case 'S': case 'T': case 'G': return true;
    default: return false;
    }
}

void post(LedgerFiles& files, std::string_view account_field, double amount, Side side, int location) {
    const double account = parse_number(account_field);
    if (account == 0) return;
    const std::int64_t n = record_number(account, location + step_account_number);
    if (n > account_range) platform::fail(platform::error::bad_record_number, location + step_account_number);

    char account_bytes[account_record_length];
    files.accounts.read(n, account_bytes, location + step_read_account);
    const char type_letter = account_bytes[25];

    char scratch_bytes[scratch_record_length];
    files.scratch.read(n, scratch_bytes, location + step_read_scratch);
    double balance = parse_number(std::string_view(scratch_bytes, sizeof scratch_bytes));
    if (adds(side, type_letter))
        balance += amount;
    else
        balance -= amount;

    char out[scratch_record_length];
    const std::size_t length = screen::number_text_into(out, balance, location + step_balance_text);
    std::fill(out + length, out + sizeof out, ' ');
    files.scratch.write(n, std::string_view(out, sizeof out), location + step_write_scratch);
}

}  // namespace

void compute_balances(LedgerFiles& files, ReportMode mode, TotalsRegister& totals, screen::Console& console) {
    console.centre_text(11, "Computing balances...");

    for (int n = 1; n <= account_range; ++n) {
        files.scratch.write(n, blank_record, location_clear_scratch);
        totals.set_zero(n);
    }

    console.move_cursor(12, 30);
    console.write_text("TRANS:");
    Counter transactions(12);
    const std::int64_t count = transaction_count(files);
    char record[transaction_record_length];
    for (std::int64_t i = 1; i <= count; ++i) {
        transactions.show(console);
        files.transactions.read(i, record, location_read_transaction);
        if (record[0] == ' ') continue;  // an empty slot
        const std::string_view bytes(record, sizeof record);
        const double amount = parse_number(bytes.substr(18, 10));
        // The debit is stored before the credit reads, so a transaction whose
        // two sides name one account applies both changes in turn.
        post(files, bytes.substr(8, 5), amount, Side::debit, location_debit);
        post(files, bytes.substr(13, 5), amount, Side::credit, location_credit);
    }

    if (mode != ReportMode::year_to_date) return;

    console.move_cursor(13, 30);
    console.write_text("ACCTS: ");
    Counter accounts(13);
    char account_bytes[account_record_length];
    char scratch_bytes[scratch_record_length];
    for (int n = 1; n <= account_range; ++n) {
        accounts.show(console);
        files.accounts.read(n, account_bytes, location_ytd_read_account);
        files.scratch.read(n, scratch_bytes, location_ytd_read_scratch);
        // Accounts without one of the nine letters keep their month figure.
        if (!is_type_letter(account_bytes[25])) continue;
        const double year_to_date = parse_number(std::string_view(account_bytes + 26, 10)) +
                                    parse_number(std::string_view(scratch_bytes, sizeof scratch_bytes));
        std::string text = screen::number_text(year_to_date, location_ytd_balance_text);
        const double stored = parse_number(text);
        if (stored > -blank_limit && stored < blank_limit) text.clear();
        text.resize(scratch_record_length, ' ');
        files.scratch.write(n, text, location_ytd_write_scratch);
    }
}

}  // namespace engine
