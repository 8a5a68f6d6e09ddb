/*
 * Turns a month's account table and transaction records into a plain-text journal. write_journal
 * builds one Exporter and calls run, which reads the records twice: first to collect the account
 * numbers they use, then to write one transaction per record. Between the two passes it names the
 * accounts, builds the opening transaction in memory and writes the account directives. The order
 * matters, because the name table and the difference account are filled by one step and read by
 * the next. Problems that can be worked around become warnings, and the others throw Refusal.
 */
#include "books/journal_writer.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "books/account_names.h"
#include "books/amounts.h"
#include "books/journal.h"
#include "platform/failure.h"
#include "values/cp437.h"
#include "values/number_text.h"
#include "values/type_letters.h"

namespace books {
namespace {

using values::debit_adds;

// Leading spaces stay, unlike in trimmed, so a printed name that starts with a blank still differs
// from what import would give and gets its own name tag.
std::string trailing_trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The printed name that import makes of a journal name.
std::string name_import_gives(const std::string& journal_name) {
    // Both outputs are dropped: only the resulting name is wanted, to compare with the printed
    // one.
    int replaced = 0;
    bool cut = false;
    return imported_account_name(journal_name, replaced, cut);
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// A record's text as a journal can hold it: UTF-8, runs of spaces and control
// characters as one space, ";" (a comment) as ",", ":" (a sub-account) as "-".
std::string journal_text(std::string_view cp437, bool account_part) {
    std::string clean;
    for (char c : cp437) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
        if (c == ';') c = ',';
        if (account_part && c == ':') c = '-';
        // Dropping a space at the start or after another space trims the front and folds runs in
        // one pass. Control characters have become spaces by now, so they fold too.
        if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
        clean += c;
    }
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    // Conversion is needed only if some byte is 128 or above.
    for (const char c : clean)
        if (static_cast<unsigned char>(c) >= 0x80) return values::cp437_to_utf8(clean);
    return clean;  // code page 437 below 128 is ASCII
}

// An amount read from a field, in the journal's plain form: two decimals for
// whole cents, else the decimals it has.
std::string amount_text(double value) {
    // Whole cents take the short path. Otherwise ten decimals are printed and the trailing zeros
    // cut, so 0.125 becomes "0.1250000000" and then "0.125".
    if (const std::optional<Cents> cents = whole_cents(value)) return plain_amount_text(*cents);
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    return out;
}

// The name is the full one with its top level. The letter stays blank for numbers above 1000,
// whatever the record holds.
struct ExportAccount {
    std::string name;  // the journal's
    char type_letter = ' ';
};

class Exporter {
public:
    Exporter(const LedgerReader& books, Month month, const std::map<int, std::string>& journal_names, std::ostream& out,
             std::vector<std::string>& warnings)
        : books_(books), month_(month), journal_names_(journal_names), out_(out), warnings_(warnings) {}

    // name_accounts must come before anything that looks a name up. opening_transaction must come
    // before write_directives, since it decides whether a difference account exists, yet its text
    // belongs after the directives, so it is held in a string until they are out.
    void run() {
        const std::int64_t last_account = std::min<std::int64_t>(books_.account_records(), 1000);
        std::set<std::int64_t> numbers;
        for (std::int64_t n = 1; n <= last_account; ++n) {
            const engine::AccountRecord r = books_.account(n);
            // An account with no name still counts if it has a type letter and a balance that is
            // not zero. opening_transaction relies on this: it looks up the name of each such
            // account with at().
            if (!trimmed(r.account_name).empty() ||
                (is_type_letter(r.type_letter) && values::parse_number(r.stored_balance) != 0))
                numbers.insert(n);
        }
        // The accounts the records name: 1-1000 marked in a table, the rare
        // ones beyond in the set.
        std::vector<char> named(1001, 0);
        // The first pass needs only the account numbers, so amounts are not parsed. A bad account
        // number is therefore refused before anything reaches the output.
        for_each_record([&](std::int64_t i, std::string_view r) {
            const Sides s = sides(i, r, false);
            for (const std::int64_t n : {s.debit, s.credit}) {
                if (n == 0) continue;
                if (n <= 1000) named[static_cast<std::size_t>(n)] = 1;
                else numbers.insert(n);
            }
        });
        for (std::int64_t n = 1; n <= 1000; ++n)
            if (named[static_cast<std::size_t>(n)] != 0) numbers.insert(n);
        name_accounts(numbers);
        // The pointers lead into map nodes, which do not move, and no account is added after this
        // point.
        for (const auto& [n, a] : accounts_)
            if (n <= 1000) names_by_number_[static_cast<std::size_t>(n)] = &a.name;
        const std::string opening = opening_transaction(last_account);
        write_directives(numbers);
        out_ << opening;
        for_each_record([&](std::int64_t i, std::string_view r) { write_record(i, r); });
        if (outside_month_ > 0)
            warnings_.push_back(books_.transaction_file() + ": " + std::to_string(outside_month_) + " records dated outside " +
                                iso_text(month_) + " (first: record " + std::to_string(first_outside_) +
                                "): in the journal they fall outside the month, and a report counts them in it");
    }

private:
    struct Sides {
        bool skipped = true;
        std::int64_t debit = 0;
        std::int64_t credit = 0;
        double amount = 0;
        std::string_view date, description;  // the record's fields, as they stand
    };

    [[noreturn]] void refuse(const std::string& file, std::int64_t record, const std::string& problem) const {
        throw Refusal(file, 0, "record " + std::to_string(record) + ": " + problem + "; see quorvel check");
    }

    // Every record in turn, read from the file in runs; its bytes hold until the next.
    template <typename Body>
    void for_each_record(Body body) const {
        const std::int64_t count = books_.transaction_records();
        constexpr std::int64_t run = 4096;
        std::string bytes;
        for (std::int64_t first = 1; first <= count; first += run) {
            // The last run may be short: with 5000 records the first run takes 4096 and the
            // second, starting at 4097, takes 904.
            const std::int64_t n = std::min(run, count - first + 1);
            // This refills the same buffer, so a view given to the body must not be kept after the
            // body returns.
            books_.transactions(first, n, bytes);
            for (std::int64_t k = 0; k < n; ++k)
                body(first + k, std::string_view(bytes).substr(static_cast<std::size_t>(k) * engine::transaction_record_length,
                                                               engine::transaction_record_length));
        }
    }

    // The record's sides as a report run reads them, from its bytes (the
    // fields of engine::TransactionRecord, read in place: this runs twice for
    // every record).
    Sides sides(std::int64_t i, std::string_view bytes, bool with_amount) const {
        // The layout is date 0-7, debit 8-12, credit 13-17, amount 18-27 and description 28-52.
        // The two text views point into the caller's bytes and live no longer than they do.
        Sides s;
        s.date = bytes.substr(0, 8);
        s.description = bytes.substr(28, 25);
        // A blank first character in the date marks a record to pass over, and its other fields
        // are not parsed.
        if (s.date[0] == ' ') return s;
        s.skipped = false;
        const auto side = [&](std::string_view field, const char* what) -> std::int64_t {
            const double number = values::parse_number(field);
            // Zero means that the side names no account. It is settled here, before record_number
            // can object to it.
            if (number == 0) return 0;
            try {
                return engine::record_number(number);
            } catch (const platform::Failure&) {
                refuse(books_.transaction_file(), i,
                       std::string("the ") + what + " account '" + trimmed(std::string(field)) + "' is no account number");
            }
        };
        s.debit = side(bytes.substr(8, 5), "debit");
        s.credit = side(bytes.substr(13, 5), "credit");
        if (!with_amount) return s;
        const std::string_view amount = bytes.substr(18, 10);
        s.amount = values::parse_number(amount);
        // Finiteness is tested first because a NaN would pass the comparison. The limit also keeps
        // the later multiplication by 100 at 1e17, within 64 bits.
        if (!std::isfinite(s.amount) || std::fabs(s.amount) > 1e15)
            refuse(books_.transaction_file(), i, "the amount '" + trimmed(std::string(amount)) + "' is too large to store");
        return s;
    }

    // A value below the cent, as a journal both tools take whole: to the
    // nearest cent, with a warning (quorvel check names it too).
    Cents to_cents(double value, const std::string& file, std::int64_t record, const char* what) {
        if (const std::optional<Cents> cents = whole_cents(value)) return *cents;
        // Halves round away from zero: 0.125 gives 13 cents and -0.125 gives -13.
        const Cents rounded = static_cast<Cents>(std::llround(value * 100));
        warnings_.push_back(file + ": record " + std::to_string(record) + ": " + what + " " + amount_text(value) +
                            " is below the cent; exported as " + plain_amount_text(rounded));
        return rounded;
    }

    void name_accounts(const std::set<std::int64_t>& numbers) {
        // The journal's own names first, so that no name made up below takes one.
        std::set<std::string>& taken = taken_;
        for (const std::int64_t n : numbers) {
            const auto it = journal_names_.find(static_cast<int>(n));
            // A journal name is used only for numbers up to 1000 whose letter is a balance letter.
            // The others fall through to the second loop and get a name built from their record.
            if (it == journal_names_.end() || n > 1000 || !is_balance_letter(books_.account(n).type_letter)) continue;
            accounts_[n] = {it->second, books_.account(n).type_letter};
            taken.insert(it->second);
        }
        for (const std::int64_t n : numbers) {
            if (accounts_.count(n) != 0) continue;
            const engine::AccountRecord r = books_.account(n);
            ExportAccount a;
            a.type_letter = n <= 1000 ? r.type_letter : ' ';
            std::string name = journal_text(r.account_name, true);
            if (name.empty()) name = "ACCOUNT " + std::to_string(n);
            std::string full = top_level_for(a.type_letter) + ":" + name;
            // The set runs in ascending order, so among made-up names the lowest number keeps the
            // plain one. If accounts 3 and 7 are both "CASH" with letter A, they become
            // "Assets:CASH" and "Assets:CASH #7".
            if (!taken.insert(full).second) {
                full += " #" + std::to_string(n);
                taken.insert(full);
                warnings_.push_back(books_.account_file() + ": account " + std::to_string(n) + " has the name of another; exported as " + full);
            }
            a.name = full;
            if (!is_balance_letter(a.type_letter)) {
                const std::string letter = is_type_letter(a.type_letter) ? std::string("type letter ") + a.type_letter
                                                                          : std::string("no type letter");
                warnings_.push_back(books_.account_file() + ": account " + std::to_string(n) + " (" + full + ") has " +
                                    letter + ": no double-entry tool reproduces its balance");
            }
            accounts_[n] = a;
        }
    }

    void write_directives(const std::set<std::int64_t>& numbers) {
        out_ << "; The books " << books_.account_file() << " and " << books_.transaction_file() << ", "
             << iso_text(month_) << ", as a journal.\n\n";
        for (const std::int64_t n : numbers) {
            const ExportAccount& a = accounts_.at(n);
            out_ << "account " << a.name;
            if (n <= 1000) {
                out_ << "  ; number: " << n;
                // The letter is written only where a balance letter does not apply.
                if (is_type_letter(a.type_letter) && !is_balance_letter(a.type_letter)) out_ << ", letter: " << a.type_letter;
                const std::string printed = trailing_trimmed(books_.account(n).account_name);
                // The name tag appears only if importing the journal name would not give back the
                // printed name, for example after ";" became ",".
                if (printed != name_import_gives(a.name)) out_ << ", name: \"" << values::cp437_to_utf8(printed) << "\"";
            }
            out_ << "\n";
        }
        if (!difference_account_.empty()) out_ << "account " << difference_account_ << "  ; number: none\n";
        out_ << "\n";
    }

    // The stored balances as a transaction on the day before the month. Its
    // "opening:" tag tells import that all of it belongs to the year to date.
    // What the balance-sheet letters miss to balance goes to an account that
    // the books have no record for ("number: none"), so that books with all
    // 1000 accounts in use come back whole.
    std::string opening_transaction(std::int64_t last_account) {
        // The text stays empty until a balance survives rounding, so books without stored balances
        // get no opening transaction at all.
        std::string text;
        Cents real_sum = 0;
        bool any = false;
        for (std::int64_t n = 1; n <= last_account; ++n) {
            const engine::AccountRecord r = books_.account(n);
            if (!is_type_letter(r.type_letter)) continue;
            const double stored = values::parse_number(r.stored_balance);
            if (stored == 0) continue;
            if (!std::isfinite(stored) || std::fabs(stored) > 1e15)
                throw Refusal(books_.account_file(), 0, "record " + std::to_string(n) + ": the stored balance '" +
                                                            trimmed(r.stored_balance) + "' is too large to store; see quorvel check");
            const Cents cents = to_cents(stored, books_.account_file(), n, "the stored balance");
            // A value under half a cent rounds to zero here. It has had its warning but makes no
            // posting.
            if (cents == 0) continue;
            if (!any) text += iso_text(day_before(first_day(month_))) + " Opening balances  ; opening: the stored balances\n";
            any = true;
            // A report adds the stored balance to its own sum: in the journal
            // that is a debit for A and E, a credit for every other letter.
            const Cents value = debit_adds(r.type_letter) ? cents : -cents;
            // Accounts without a balance letter are posted in parentheses, which a journal leaves
            // out of the balancing, so they must stay out of the sum as well.
            const bool balanced = is_balance_letter(r.type_letter);
            if (balanced) real_sum += value;
            append_posting(text, accounts_.at(n).name, value, !balanced);
        }
        if (!any) return {};
        // If the balanced postings add up to 10.00, the difference account gets -10.00 and the
        // transaction sums to zero.
        if (real_sum != 0) {
            difference_account_ = "Equity:Opening Difference";
            // Numbering starts at 2 and goes on until the name is not among the exported accounts.
            for (int k = 2; taken_.count(difference_account_) != 0; ++k) difference_account_ = "Equity:Opening Difference " + std::to_string(k);
            append_posting(text, difference_account_, -real_sum, false);
            warnings_.push_back(books_.account_file() + ": the stored balances do not balance: " + plain_amount_text(real_sum) +
                                " is posted to " + difference_account_);
        }
        // The blank line ends the transaction.
        text += '\n';
        return text;
    }

    void write_record(std::int64_t i, std::string_view record) {
        const Sides s = sides(i, record, true);
        // A record that names no account on either side has nothing to post and leaves no trace.
        if (s.skipped || (s.debit == 0 && s.credit == 0)) return;
        std::optional<Date> date = parse_record_date(s.date);
        if (!date) {
            // A record with an unreadable date keeps its amounts and is placed in the month, so it
            // is not counted among those outside it.
            date = first_day(month_);
            warnings_.push_back(books_.transaction_file() + ": record " + std::to_string(i) + ": the date '" +
                                journal_text(s.date, false) + "' is not MM-DD-YY; dated " + iso_text(*date));
        } else if (date->month_of() != month_ && outside_month_++ == 0) {
            // The condition counts each record outside the month, but its post-increment compares
            // equal to zero just once, so only the first such record is kept for the warning.
            first_outside_ = i;
        }
        const Cents cents = to_cents(s.amount, books_.transaction_file(), i, "the amount");
        // One line buffer a record, written by hand: this runs for every record.
        std::string& line = line_;
        line.clear();
        // Writes the last two digits of a number with a leading zero. The year takes two calls:
        // 2011 gives "20" from 2011 / 100, then "11".
        const auto two = [&line](int v) {
            line += static_cast<char>('0' + v / 10 % 10);
            line += static_cast<char>('0' + v % 10);
        };
        two(date->year / 100);
        two(date->year);
        line += '-';
        two(date->month);
        line += '-';
        two(date->day);
        const std::string description = journal_text(s.description, false);
        if (!description.empty()) line.append(1, ' ').append(description);
        line += '\n';
        // With only one account the transaction cannot sum to zero, so its posting goes in
        // parentheses.
        const bool one_sided = s.debit == 0 || s.credit == 0;
        // The debit takes the amount as it stands and the credit its negative, so two postings
        // cancel exactly in cents. A negative amount simply swaps the signs.
        if (s.debit != 0) append_posting(line, name_of(s.debit), cents, one_sided);
        if (s.credit != 0) append_posting(line, name_of(s.credit), -cents, one_sided);
        line += '\n';
        out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    }

    const std::string& name_of(std::int64_t n) const {
        // Numbers up to 1000 are answered from the table without a map search, and larger ones go
        // to the map.
        if (n <= 1000 && names_by_number_[static_cast<std::size_t>(n)] != nullptr) return *names_by_number_[static_cast<std::size_t>(n)];
        return accounts_.at(n).name;
    }

    // "    Assets:Bank                                    12.50", the account in parentheses when unbalanced:
    // the account filled out to 44, the amount (plain_amount_text's) right-aligned in 12 after two spaces.
    // Written by hand, without a format call: this runs for every record.
    static void append_posting(std::string& line, const std::string& account, Cents cents, bool unbalanced) {
        // The buffer may already hold the header and an earlier posting, so the width is measured
        // from here.
        const std::size_t start = line.size();
        line += "    ";
        if (unbalanced) line += '(';
        line += account;
        if (unbalanced) line += ')';
        // The 44 columns include the indent and the parentheses. A longer name is not cut, and the
        // two spaces added next still separate it from the amount.
        if (line.size() - start < 44) line.resize(start + 44, ' ');
        line += "  ";
        char digits[32];
        char* end = digits + sizeof digits;
        char* p = end;
        // Adding one before negating and one after avoids overflow for the most negative value,
        // whose positive counterpart does not fit in the signed type.
        std::uint64_t magnitude = cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
        // Digits are filled in from the right, at least three of them, so that small amounts keep
        // their zeros: 5 cents gives "5", "0", the point, then "0", which reads "0.05".
        for (int place = 0; place < 3 || magnitude != 0; ++place) {
            if (place == 2) *--p = '.';
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        }
        if (cents < 0) *--p = '-';
        const std::size_t length = static_cast<std::size_t>(end - p);
        if (length < 12) line.append(12 - length, ' ');
        line.append(p, length);
        line += '\n';
    }

    const LedgerReader& books_;
    Month month_;
    const std::map<int, std::string>& journal_names_;
    std::ostream& out_;
    std::vector<std::string>& warnings_;
    std::map<std::int64_t, ExportAccount> accounts_;
    // Full names in use, from the journal and made up. The difference account is checked against
    // them.
    std::set<std::string> taken_;
    // Indexed by account number, with slot 0 unused. Null means that the number was not exported.
    std::vector<const std::string*> names_by_number_ = std::vector<const std::string*>(1001, nullptr);
    std::string line_;
    // Empty unless the opening balances miss zero, and write_directives takes that as the sign to
    // leave the account out.
    std::string difference_account_;
    std::int64_t outside_month_ = 0;
    std::int64_t first_outside_ = 0;
};

}  // namespace

// The top level of a made-up name. Letters H, S, T and G keep their letter in it, as in "Type H",
// so accounts of different types do not share a parent.
std::string top_level_for(char type_letter) {
    switch (type_letter) {
    case 'A': return "Assets";
    case 'L': return "Liabilities";
    case 'C': return "Equity";
    case 'I': return "Income";
    case 'E': return "Expenses";
    case 'H': case 'S': case 'T': case 'G': return std::string("Type ") + type_letter;
    default: return "Untyped";
    }
}

// The warnings are appended to what the caller already has. An amount too large to store is found
// only in the second pass, so a Refusal can leave part of the journal already written to the
// stream.
void write_journal(const LedgerReader& books, Month month, std::ostream& out, std::vector<std::string>& warnings,
                   const std::map<int, std::string>& journal_names) {
    Exporter(books, month, journal_names, out, warnings).run();
}

}  // namespace books
