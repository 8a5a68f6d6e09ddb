#include "books/ledger_writer.h"

#include <algorithm>
#include <deque>
#include <map>

#include "books/account_names.h"
#include "values/cp437.h"
#include "values/type_letters.h"

namespace books {
namespace {

using values::credit_adds;
using values::debit_adds;

// A journal posting's effect on the balance as its account's type letter signs it.
Cents signed_for(char letter, Cents journal_cents) { return debit_adds(letter) ? journal_cents : -journal_cents; }

// The description as the file holds it: code page 437, control characters as
// spaces, characters without a code page 437 form as "?", cut or filled out to 25.
std::string description_field(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size() && out.size() < 25;) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::string offending;
        const std::optional<std::string> c = cp437_of(std::string_view(utf8).substr(i, length), offending);
        const bool control = lead < 0x20 || lead == 0x7F;
        out += control ? std::string(" ") : c ? *c : std::string("?");
        i += c ? length : 1;
    }
    out.resize(25, ' ');
    return out;
}

struct Side {
    int number;
    Cents cents;  // what is left to post, positive
};

std::string number_field(int number) {
    std::string text = std::to_string(number);
    return std::string(5 - text.size(), ' ') + text;
}

}  // namespace

MonthBooks make_month_books(const Journal& journal, const Chart& chart, ImportPeriod period) {
    const Date month_start = first_day(period.month);
    const Date month_end = first_day(next_month(period.month));  // the day after the month
    const Date year_start = fiscal_year_start(period.month, period.year_start);
    const auto refuse = [&](int line, const std::string& problem) { throw Refusal(journal.file_name, line, problem); };
    int last = 0;
    for (const ChartAccount& a : chart.accounts) last = std::max(last, a.number);
    std::vector<char> letter(static_cast<std::size_t>(last) + 1, ' ');
    for (const ChartAccount& a : chart.accounts) letter[static_cast<std::size_t>(a.number)] = a.type_letter;
    std::vector<Cents> stored(letter.size(), 0);

    const auto number_of = [&](const Posting& p) {
        const int n = p.account_number ? *p.account_number : chart.number_of.at(p.account);
        const char l = letter[static_cast<std::size_t>(n)];
        if (!debit_adds(l) && !credit_adds(l)) {
            const ChartAccount* a = chart.by_number(n);
            refuse(p.line, "account " + std::to_string(n) + " (" + (a ? a->account : std::string()) + ") has type letter " +
                               std::string(1, l) + ": a report would not follow its postings (debits and credits both subtract)");
        }
        return n;
    };
    const auto add = [&](Cents& balance, Cents cents, int line) {
        if (__builtin_add_overflow(balance, cents, &balance)) refuse(line, "amounts too large to add up");
    };

    // The month's transactions in date order, the file's order within a day.
    std::vector<const Transaction*> month;
    for (const Transaction& t : journal.transactions) {
        if (t.date >= month_end) continue;
        if (t.date >= month_start) {
            month.push_back(&t);
            continue;
        }
        for (const Posting& p : t.postings) {
            const int n = number_of(p);
            const char l = letter[static_cast<std::size_t>(n)];
            const bool in_balance = l == 'A' || l == 'L' || l == 'C' || t.date >= year_start;
            if (in_balance) add(stored[static_cast<std::size_t>(n)], signed_for(l, p.cents), p.line);
        }
    }
    std::stable_sort(month.begin(), month.end(), [](const Transaction* x, const Transaction* y) { return x->date < y->date; });

    MonthBooks books;
    // Records, and the balances as a report run computes them, record by record.
    std::vector<Cents> running(letter.size(), 0);
    const auto post = [&](int debit, int credit, Cents cents, const Transaction& t, int line) {
        const std::optional<std::string> amount = ledger_field_text(cents);
        if (!amount) refuse(line, "the amount " + plain_amount_text(cents) + " has no 10-character text to the cent");
        for (const bool debit_side : {true, false}) {
            const int n = debit_side ? debit : credit;
            if (n == 0) continue;
            const char l = letter[static_cast<std::size_t>(n)];
            const bool adds = debit_side ? debit_adds(l) : credit_adds(l);
            Cents& b = running[static_cast<std::size_t>(n)];
            add(b, adds ? cents : -cents, line);
            if (!fits_balance_field(b))
                refuse(line, "account " + std::to_string(n) + " reaches a balance of " + plain_amount_text(b) +
                                 ", which has no 10-character text to the cent");
        }
        engine::TransactionRecord r;
        r.date = record_date_text(t.date);
        r.debit_account = debit == 0 ? std::string(5, ' ') : number_field(debit);
        r.credit_account = credit == 0 ? std::string(5, ' ') : number_field(credit);
        r.amount = *amount;
        r.description = description_field(t.description);
        books.transactions.push_back(std::move(r));
    };
    for (const Transaction* t : month) {
        std::deque<Side> debits, credits;
        for (const Posting& p : t->postings) {
            const int n = number_of(p);
            if (p.cents == 0 || p.unbalanced) continue;
            if (p.cents > 0) {
                debits.push_back({n, p.cents});
            } else {
                credits.push_back({n, -p.cents});
            }
        }
        // Pair debits with credits in order; each record takes what is left of the smaller.
        while (!debits.empty() && !credits.empty()) {
            const Cents cents = std::min(debits.front().cents, credits.front().cents);
            post(debits.front().number, credits.front().number, cents, *t, t->line);
            if ((debits.front().cents -= cents) == 0) debits.pop_front();
            if ((credits.front().cents -= cents) == 0) credits.pop_front();
        }
        // Unbalanced virtual postings: one side each.
        for (const Posting& p : t->postings) {
            if (!p.unbalanced || p.cents == 0) continue;
            const int n = number_of(p);
            if (p.cents > 0) post(n, 0, p.cents, *t, p.line);
            else post(0, n, -p.cents, *t, p.line);
        }
    }

    books.accounts.assign(static_cast<std::size_t>(last), engine::AccountRecord{std::string(25, ' '), ' ', std::string(10, ' ')});
    for (const ChartAccount& a : chart.accounts) {
        const std::size_t n = static_cast<std::size_t>(a.number);
        const Cents before = stored[n];
        Cents year = before;
        add(year, running[n], 0);
        for (const Cents value : {before, year})
            if (!fits_balance_field(value))
                refuse(0, "account " + std::to_string(a.number) + " (" + a.account + ") has a balance of " +
                                 plain_amount_text(value) + ", which has no 10-character text to the cent");
        engine::AccountRecord& r = books.accounts[n - 1];
        r.account_name = a.name + std::string(account_name_width - a.name.size(), ' ');
        r.type_letter = a.type_letter;
        r.stored_balance = before == 0 ? std::string(10, ' ') : *ledger_field_text(before);
    }
    return books;
}

std::string account_file_bytes(const MonthBooks& books) {
    std::string out;
    out.reserve(books.accounts.size() * engine::account_record_length);
    for (const engine::AccountRecord& r : books.accounts) out += engine::account_record_bytes(r);
    return out;
}

std::string transaction_file_bytes(const MonthBooks& books) {
    std::string out;
    out.reserve(books.transactions.size() * engine::transaction_record_length);
    for (const engine::TransactionRecord& r : books.transactions) out += engine::transaction_record_bytes(r);
    return out;
}

}  // namespace books
