/*
 * Goes through the records of a month's two ledger files and collects findings, changing nothing
 * and carrying on past a problem it finds. A Checker run takes the accounts first, then the
 * transactions, and both append to one shared list. Numeric fields pass through one routine that
 * reports a bad field and still hands back the value a report would use, so the later tests judge
 * that value. Accounts without a type letter are gathered while the transactions are read and told
 * afterwards, which is why the transaction findings are sorted by record at the end.
 */
#include "books/ledger_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "books/account_names.h"
#include "books/amounts.h"
#include "books/number_fields.h"
#include "engine/ledger_files.h"
#include "platform/failure.h"
#include "values/cp437.h"
#include "values/number_text.h"

namespace books {
namespace {


// The padding spaces at both ends are dropped before the text is quoted, so a field of spaces
// shows as an empty pair of quotes.
std::string shown(const std::string& field) {
    std::string text = field;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    std::string out(1, '\'');
    out.append(values::cp437_to_utf8(text)).push_back('\'');
    return out;
}

std::string number_shown(double value) {
    // Only a finite value of whole cents below 1e15 is written as an amount. The rest fall through
    // to %.10g, so 12.5 takes the first way and 0.125 is shown as 0.125 with its fraction kept.
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        if (const auto cents = whole_cents(value)) return plain_amount_text(*cents);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A value that is no whole number of cents: the totals of a report round
// it, and a journal holds it only rounded.
bool below_the_cent(double value) { return std::isfinite(value) && std::fabs(value) < 1e15 && !whole_cents(value); }
constexpr const char* below_the_cent_reason = "a report's totals take it to the nearest cent, and export rounds it so";

// Turns the exception for a value with no text into an answer, so that one bad field becomes a
// finding and the check goes on to the next record.
bool has_number_text(double value) {
    try {
        values::number_text(value);
        return true;
    } catch (const platform::Failure&) {
        return false;
    }
}

class Checker {
public:
    explicit Checker(const LedgerReader& books) : books_(books) {}

    // The findings are moved out, so a Checker serves for one run.
    std::vector<Finding> run() {
        check_accounts();
        check_transactions();
        return std::move(findings_);
    }

private:
    void find(const std::string& file, std::int64_t record, std::string problem) {
        findings_.push_back({file, record, std::move(problem)});
    }

    // A numeric field: a finding when it reads only in part or not at all;
    // the value a report reads, whatever it is.
    double number(const std::string& file, std::int64_t record, const std::string& what, const std::string& field) {
        const NumberField f = read_number_field(field);
        if (!f.complete) {
            // The digit test chooses the wording alone: "abc" is called no number, while "12x4.5"
            // is said to read as 12. The value returned comes from read_number_field in both
            // cases.
            if (field.find_first_of("0123456789") == std::string::npos)
                find(file, record, what + " " + shown(field) + " is no number: a report reads 0");
            else
                find(file, record, what + " " + shown(field) + " reads only in part: a report reads " + number_shown(f.value));
        }
        return f.value;
    }

    void check_accounts() {
        const std::string& file = books_.account_file();
        const std::int64_t bytes = books_.account_bytes();
        const auto length = static_cast<std::int64_t>(engine::account_record_length);
        // With 80 bytes, 80 / 36 gives 2 whole records and 8 bytes over, so record 3 is named as
        // cut short. Record 0 files the finding under the whole file.
        if (bytes % length != 0)
            find(file, 0, "its " + std::to_string(bytes) + " bytes are not whole 36-byte records: record " +
                              std::to_string(bytes / length + 1) + " is cut short");
        const std::int64_t records = books_.account_records();
        if (records > engine::account_range)
            find(file, 0, "records 1001 to " + std::to_string(records) + " are never read: accounts are 1-1000");
        // Records past the range have had one finding for them all, so the loop stops at the range
        // and does not judge their contents.
        for (std::int64_t n = 1; n <= std::min<std::int64_t>(records, engine::account_range); ++n) {
            const engine::AccountRecord r = books_.account(n);
            // Without this test each free slot would be reported for having a space as its type
            // letter.
            if (engine::account_record_bytes(r) == std::string(engine::account_record_length, ' ')) continue;
            if (!is_type_letter(r.type_letter)) {
                const std::string letter = r.type_letter == ' ' ? std::string("a space")
                                                                : shown(std::string(1, r.type_letter));
                find(file, n, "the type letter is " + letter + ", none of A L C I E H S T G: debits and credits both subtract and the year to date leaves it out");
            }
            // A balance that reads only in part can get a second finding below, because the value
            // that was read is tested like any other.
            const double stored = number(file, n, "the stored balance", r.stored_balance);
            if (!has_number_text(stored))
                find(file, n, "the stored balance " + shown(r.stored_balance) +
                                  " has no 10-character text to the cent: a year-to-date report fails on it");
            else if (below_the_cent(stored))
                find(file, n, "the stored balance " + shown(r.stored_balance) + " is below the cent: " + below_the_cent_reason);
        }
    }

    void side(std::int64_t i, const char* what, const std::string& field) {
        const std::string& file = books_.transaction_file();
        const double value = number(file, i, std::string("the ") + what + " account", field);
        // Zero means that this side names no account, as in a one-sided record. A field that reads
        // as 0 because it is no number has had its finding from number().
        if (value == 0) return;
        // This must come before the cast below: 1001 fails the range, 12.5 fails the floor test,
        // and a value that is not finite never reaches the conversion to an integer.
        if (!std::isfinite(value) || value < 1 || value > engine::account_range || value != std::floor(value)) {
            find(file, i, std::string("the ") + what + " account " + shown(field) + " is not an account number 1-1000");
            return;
        }
        const auto n = static_cast<std::int64_t>(value);
        // A number past the end of the account file is not looked up at all and counts as an
        // account without a type letter.
        if (n <= books_.account_records() && is_type_letter(books_.account(n).type_letter)) return;
        // One finding for each such account, however many records name it.
        Unlettered& use = unlettered_[n];
        // The count is still 0 only at the first use, so the record and the side are set once. If
        // records 3, 7 and 9 name account 40, first stays 3 and the count ends at 3.
        if (use.records++ == 0) {
            use.first = i;
            use.side = what;
        }
    }

    // The accounts without a type letter that transactions name, each told
    // once at the first record that names it, with the count of records.
    void tell_unlettered() {
        const std::string& file = books_.transaction_file();
        for (const auto& [n, use] : unlettered_) {
            std::string problem = std::string("the ") + use.side + " account " + std::to_string(n);
            problem += n > books_.account_records() ? " is beyond the account file's " +
                                                          std::to_string(books_.account_records()) +
                                                          " records: it has no type letter"
                                                    : " has no type letter";
            if (use.records > 1) problem += " (named by " + std::to_string(use.records) + " records from this one on)";
            find(file, use.first, std::move(problem));
        }
    }

    void check_transactions() {
        const std::string& file = books_.transaction_file();
        // Marks where the account findings end. Their record numbers belong to another file, so
        // the sort below must not mix them with the transactions.
        const std::size_t first_finding = findings_.size();
        const std::int64_t bytes = books_.transaction_bytes();
        const auto length = static_cast<std::int64_t>(engine::transaction_record_length);
        if (bytes % length != 0)
            find(file, 0, "its " + std::to_string(bytes) + " bytes are not whole 53-byte records: record " +
                              std::to_string(bytes / length + 1) + " is cut short");
        for (std::int64_t i = 1; i <= books_.transaction_records(); ++i) {
            const engine::TransactionRecord r = books_.transaction(i);
            if (r.date[0] == ' ') {
                // A report passes it over as an empty slot, whatever else it holds.
                if (engine::transaction_record_bytes(r) != std::string(engine::transaction_record_length, ' '))
                    find(file, i, "the date '" + values::cp437_to_utf8(r.date) + "' begins with a space: a report passes the record "
                                  "over as an empty slot, with its amount " + shown(r.amount));
                continue;
            }
            // Debit, credit, amount is also the order in which one record's findings are told, as
            // the stable sort keeps it.
            side(i, "debit", r.debit_account);
            side(i, "credit", r.credit_account);
            const double amount = number(file, i, "the amount", r.amount);
            if (!has_number_text(amount))
                find(file, i, "the amount " + shown(r.amount) + " has no 10-character text to the cent: a report fails on it");
            else if (below_the_cent(amount))
                find(file, i, "the amount " + shown(r.amount) + " is below the cent: " + below_the_cent_reason);
        }
        // Has to run after the loop, when the counts are final, and before the sort. A finding for
        // record 3 is appended here behind one for record 90 and the sort brings it forward; a
        // finding for the whole file, with record 0, stays in front.
        tell_unlettered();
        // In record order, the accounts' findings among the others.
        std::stable_sort(findings_.begin() + static_cast<std::ptrdiff_t>(first_finding), findings_.end(),
                         [](const Finding& a, const Finding& b) { return a.record < b.record; });
    }

    struct Unlettered {
        std::int64_t first = 0;   // the first record that names the account
        std::int64_t records = 0; // how many do
        const char* side = "";    // "debit" or "credit", in the first
    };
    // Keyed by account number, and emptied by nothing, so the counts cover the whole transaction
    // file.
    std::map<std::int64_t, Unlettered> unlettered_;

    const LedgerReader& books_;
    std::vector<Finding> findings_;
};

}  // namespace

std::string Finding::text() const {
    return record > 0 ? file + " record " + std::to_string(record) + ": " + problem : file + ": " + problem;
}

std::vector<Finding> check_ledger(const LedgerReader& books) { return Checker(books).run(); }

}  // namespace books
