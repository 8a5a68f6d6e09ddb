#pragma once
// What the journal and CSV targets check once a reader has taken its input:
// the readers hand on balanced transactions, and the ledger files made from
// them hold, account by account, the balances that the postings give. The
// month's records, posted by the report's sign rules, give each account its
// month movement, and the stored balance is the postings before the month
// (from the fiscal year's start for income and expenses), signed by the type
// letter. Only books::Refusal may escape.

#include <cstdint>
#include <map>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "books/chart.h"
#include "books/journal.h"
#include "books/ledger_writer.h"
#include "engine/ledger_files.h"
#include "values/number_text.h"

namespace fuzz_support {

inline void check_books(const books::Journal& journal, int line_count, unsigned char choice) {
    for (const books::Transaction& t : journal.transactions) {
        if (t.line < 1 || t.line > line_count) finding("a transaction's line is outside the file");
        books::Cents sum = 0;
        for (const books::Posting& p : t.postings) {
            if (p.line < t.line || p.line > line_count) finding("a posting's line is outside its transaction");
            if (!p.unbalanced) sum += p.cents;
        }
        if (sum != 0) finding("a transaction that does not balance was taken");
    }
    if (journal.transactions.empty()) return;
    std::vector<std::string> notes;
    books::Chart chart;
    books::MonthBooks month_books;
    const books::Month month = journal.transactions[choice % journal.transactions.size()].date.month_of();
    const int year_start = 1 + choice % 12;
    try {
        chart = books::make_chart({}, journal, "ACCOUNTS.csv", notes);
        month_books = books::make_month_books(journal, chart, {month, year_start});
    } catch (const books::Refusal&) {
        return;
    }
    // What the postings say.
    const books::Date start = books::first_day(month);
    const books::Date end = books::first_day(books::next_month(month));
    const books::Date year = books::fiscal_year_start(month, year_start);
    std::map<int, books::Cents> stored, movement;
    std::map<int, char> letter;
    for (const books::ChartAccount& a : chart.accounts) letter[a.number] = a.type_letter;
    for (const books::Transaction& t : journal.transactions)
        for (const books::Posting& p : t.postings) {
            const int n = p.account_number ? *p.account_number : chart.number_of.at(p.account);
            const char l = letter.at(n);
            const books::Cents signed_cents = l == 'A' || l == 'E' ? p.cents : -p.cents;
            if (t.date >= end) continue;
            if (t.date >= start) movement[n] += signed_cents;
            else if (l == 'A' || l == 'L' || l == 'C' || t.date >= year) stored[n] += signed_cents;
        }
    // What the files say, read back through the report's own number reading.
    std::map<int, books::Cents> from_records;
    for (const engine::TransactionRecord& r : month_books.transactions) {
        const engine::TransactionRecord back = engine::parse_transaction_record(engine::transaction_record_bytes(r));
        if (!(back == r)) finding("a transaction record does not read back");
        const auto cents = books::whole_cents(values::parse_number(r.amount));
        if (!cents || *cents <= 0) finding("a record's amount is not a positive number of cents");
        for (int side = 0; side < 2; ++side) {
            const double number = values::parse_number(side == 0 ? r.debit_account : r.credit_account);
            if (number == 0) continue;
            const int n = static_cast<int>(number);
            const char l = letter.at(n);
            const bool adds = side == 0 ? (l == 'A' || l == 'E') : (l == 'L' || l == 'C' || l == 'I');
            from_records[n] += adds ? *cents : -*cents;
        }
    }
    for (const books::ChartAccount& a : chart.accounts) {
        if (from_records[a.number] != movement[a.number]) finding("the records do not give the month's movement");
        const engine::AccountRecord& r = month_books.accounts.at(static_cast<std::size_t>(a.number - 1));
        const auto s = books::whole_cents(values::parse_number(r.stored_balance));
        if (!s || *s != stored[a.number]) finding("the stored balance is not the postings before the month");
        if (r.type_letter != a.type_letter) finding("the type letter is not the chart's");
    }
    if (books::account_file_bytes(month_books).size() != month_books.accounts.size() * engine::account_record_length)
        finding("the account file is not whole records");
}

inline int line_count(std::string_view text) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace fuzz_support
