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

using values::turns_sign;

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// A record's text as a journal can hold it: UTF-8, runs of spaces and control
// characters as one space, ";" (a comment) as ",", ":" (a sub-account) as "-".
std::string journal_text(const std::string& cp437, bool account_part) {
    std::string clean;
    for (char c : cp437) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
        if (c == ';') c = ',';
        if (account_part && c == ':') c = '-';
        if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
        clean += c;
    }
    return values::cp437_to_utf8(trimmed(clean));
}

// An amount read from a field, in the journal's plain form: two decimals for
// whole cents, else the decimals it has.
std::string amount_text(double value) {
    if (const std::optional<Cents> cents = whole_cents(value)) return plain_amount_text(*cents);
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    return out;
}

struct ExportAccount {
    std::string name;  // the journal's
    char type_letter = ' ';
};

class Exporter {
public:
    Exporter(const LedgerReader& books, Month month, const std::map<int, std::string>& journal_names, std::ostream& out,
             std::vector<std::string>& warnings)
        : books_(books), month_(month), journal_names_(journal_names), out_(out), warnings_(warnings) {}

    void run() {
        const std::int64_t last_account = std::min<std::int64_t>(books_.account_records(), 1000);
        std::set<std::int64_t> numbers;
        for (std::int64_t n = 1; n <= last_account; ++n) {
            const engine::AccountRecord r = books_.account(n);
            if (!trimmed(r.account_name).empty() ||
                (is_type_letter(r.type_letter) && values::parse_number(r.stored_balance) != 0))
                numbers.insert(n);
        }
        for (std::int64_t i = 1; i <= books_.transaction_records(); ++i) {
            const Sides s = sides(i);
            if (s.debit != 0) numbers.insert(s.debit);
            if (s.credit != 0) numbers.insert(s.credit);
        }
        name_accounts(numbers);
        write_directives(numbers);
        write_opening(last_account);
        for (std::int64_t i = 1; i <= books_.transaction_records(); ++i) write_record(i);
    }

private:
    struct Sides {
        bool skipped = true;
        std::int64_t debit = 0;
        std::int64_t credit = 0;
        double amount = 0;
        engine::TransactionRecord record;
    };

    [[noreturn]] void refuse(const std::string& file, std::int64_t record, const std::string& problem) const {
        throw Refusal(file, 0, "record " + std::to_string(record) + ": " + problem + "; see quorvel check");
    }

    // The record's sides as a report run reads them.
    Sides sides(std::int64_t i) const {
        Sides s;
        s.record = books_.transaction(i);
        if (s.record.date[0] == ' ') return s;
        s.skipped = false;
        const auto side = [&](const std::string& field, const char* what) -> std::int64_t {
            const double number = values::parse_number(field);
            if (number == 0) return 0;
            try {
                return engine::record_number(number);
            } catch (const platform::Failure&) {
                refuse(books_.transaction_file(), i,
                       std::string("the ") + what + " account '" + trimmed(field) + "' is no account number");
            }
        };
        s.debit = side(s.record.debit_account, "debit");
        s.credit = side(s.record.credit_account, "credit");
        s.amount = values::parse_number(s.record.amount);
        if (!std::isfinite(s.amount) || std::fabs(s.amount) > 1e15)
            refuse(books_.transaction_file(), i, "the amount '" + trimmed(s.record.amount) + "' is too large to store");
        return s;
    }

    void name_accounts(const std::set<std::int64_t>& numbers) {
        // The journal's own names first, so that no name made up below takes one.
        std::set<std::string> taken;
        for (const std::int64_t n : numbers) {
            const auto it = journal_names_.find(static_cast<int>(n));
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
                if (is_type_letter(a.type_letter) && !is_balance_letter(a.type_letter)) out_ << ", letter: " << a.type_letter;
            }
            out_ << "\n";
        }
        out_ << "\n";
    }

    void posting(const std::string& account, const std::string& amount, bool unbalanced) {
        std::string name = unbalanced ? "(" + account + ")" : account;
        if (name.size() < 40) name.resize(40, ' ');
        const std::string padding = amount.size() < 12 ? std::string(12 - amount.size(), ' ') : std::string();
        out_ << "    " << name << "  " << padding << amount << "\n";
    }

    void write_opening(std::int64_t last_account) {
        double real_sum = 0;
        bool any = false;
        for (std::int64_t n = 1; n <= last_account; ++n) {
            const engine::AccountRecord r = books_.account(n);
            if (!is_type_letter(r.type_letter)) continue;
            const double stored = values::parse_number(r.stored_balance);
            if (stored == 0) continue;
            if (!std::isfinite(stored) || std::fabs(stored) > 1e15)
                throw Refusal(books_.account_file(), 0, "record " + std::to_string(n) + ": the stored balance '" +
                                                            trimmed(r.stored_balance) + "' is too large to store; see quorvel check");
            if (!any) out_ << iso_text(day_before(first_day(month_))) << " Opening balances\n";
            any = true;
            const std::string& name = accounts_.at(n).name;
            const double value = turns_sign(r.type_letter) ? -stored : stored;
            const bool balanced = is_balance_letter(r.type_letter);
            if (balanced) real_sum += value;
            posting(name, amount_text(value), !balanced);
        }
        if (!any) return;
        if (const std::optional<Cents> off = whole_cents(std::round(real_sum * 100) / 100); off && *off != 0) {
            posting("Equity:Opening Difference", plain_amount_text(-*off), false);
            warnings_.push_back(books_.account_file() + ": the stored balances do not balance: " + plain_amount_text(*off) +
                                " is posted to Equity:Opening Difference");
        }
        out_ << "\n";
    }

    void write_record(std::int64_t i) {
        const Sides s = sides(i);
        if (s.skipped || (s.debit == 0 && s.credit == 0)) return;
        std::optional<Date> date = parse_record_date(s.record.date);
        if (!date) {
            date = first_day(month_);
            warnings_.push_back(books_.transaction_file() + ": record " + std::to_string(i) + ": the date '" +
                                journal_text(s.record.date, false) + "' is not MM-DD-YY; dated " + iso_text(*date));
        }
        std::string description = journal_text(s.record.description, false);
        out_ << iso_text(*date) << (description.empty() ? "" : " ") << description << "\n";
        const bool one_sided = s.debit == 0 || s.credit == 0;
        if (s.debit != 0) posting(accounts_.at(s.debit).name, amount_text(s.amount), one_sided);
        if (s.credit != 0) posting(accounts_.at(s.credit).name, amount_text(-s.amount), one_sided);
        out_ << "\n";
    }

    const LedgerReader& books_;
    Month month_;
    const std::map<int, std::string>& journal_names_;
    std::ostream& out_;
    std::vector<std::string>& warnings_;
    std::map<std::int64_t, ExportAccount> accounts_;
};

}  // namespace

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

void write_journal(const LedgerReader& books, Month month, std::ostream& out, std::vector<std::string>& warnings,
                   const std::map<int, std::string>& journal_names) {
    Exporter(books, month, journal_names, out, warnings).run();
}

}  // namespace books
